/*
 * Feeds key, pointer and touch events into the engine's input between frames and checks what a
 * component sees during them. A probe component records its view of each frame as a short string,
 * so a test raises events, runs frames and compares the whole list. Events raised before a frame
 * are seen in that frame, and the one-frame flags are cleared when it ends.
 */
#include "MediaTestUtil.h"

#include "platform/core/SceneObject.h"
#include "platform/input/Input.h"

#include <string>
#include <vector>

using namespace engine;

namespace {

// Writes what a component sees of one key, the pointer and the touches in each frame step:
// "HDU" for held / down / up ('-' where false), then pointer the same way, then touch phases.
class InputProbe : public Component {
 public:
  Key key = Key::Space;
  std::vector<std::string> frames;
  void OnFrame() override {
    auto& in = Eng().GetService<Input>();
    std::string s;
    s += in.Held(key) ? 'H' : '-';
    s += in.Down(key) ? 'D' : '-';
    s += in.Up(key) ? 'U' : '-';
    s += ' ';
    s += in.PointerHeld() ? 'H' : '-';
    s += in.PointerDown() ? 'D' : '-';
    s += in.PointerUp() ? 'U' : '-';
    s += ' ';
    // Uses the phase's number as an index, so the letters must stay in the order of the enum's
    // values.
    for (const Touch& t : in.Touches()) s += "BMSEC"[static_cast<int>(t.phase)];
    frames.push_back(s);
    mouseX.push_back(in.Axis("Mouse X"));
    scroll.push_back(in.Axis("Mouse ScrollWheel"));
  }
  // Filled together with frames, so one index means the same frame in all three.
  std::vector<float> mouseX, scroll;
};

class InputTest : public media_test::EngineTest {
 protected:
  Input& in = e.GetService<Input>();
  InputProbe* probe = e.CreateObject("probe")->Add<InputProbe>();
};

TEST_F(InputTest, KeyFlagsLastOneFrame) {
  in.PressKey(Key::Space);
  Frames(2);
  in.PressKey(Key::Space);  // a repeat while held is not a new press
  Frames(1);
  in.ReleaseKey(Key::Space);
  Frames(2);
  EXPECT_EQ(probe->frames, (std::vector<std::string>{"HD- --- ", "H-- --- ", "H-- --- ", "--U --- ", "--- --- "}));
  EXPECT_FALSE(in.Down(Key::Space)) << "cleared at the end of the frame";
}

TEST_F(InputTest, TapBetweenFramesReportsDownAndUpInTheSameFrame) {
  // Both events arrive before any frame runs, so the key is no longer held when the probe looks,
  // yet Down and Up are both still reported.
  in.PressKey(Key::Space);
  in.ReleaseKey(Key::Space);
  in.PressPointer();
  in.ReleasePointer();
  Frames(2);
  EXPECT_EQ(probe->frames, (std::vector<std::string>{"-DU -DU ", "--- --- "}));
}

TEST_F(InputTest, AnyKeyDownCoversKeysAndButtons) {
  struct AnyProbe : Component {
    std::vector<bool> seen;
    void OnFrame() override { seen.push_back(Eng().GetService<Input>().AnyKeyDown()); }
  };
  auto* any = e.CreateObject("any")->Add<AnyProbe>();
  in.PressKey(Key::F5);
  Frames(2);
  in.PressPointer(1);
  Frames(1);
  EXPECT_EQ(any->seen, (std::vector<bool>{true, false, true}));
}

TEST_F(InputTest, TouchPhasesAndThePointerTheyDrive) {
  in.BeginTouch(7, {100, 100});
  in.EndTouch(7);  // a quick tap between two frames
  // Finger 7's end is already known in frame 1 but held back to frame 2, so that its Began is seen
  // first.
  in.BeginTouch(8, {300, 300});
  Frames(1);
  in.MoveTouch(8, {350, 300});
  Frames(1);
  Frames(1);
  in.EndTouch(8);
  Frames(2);
  // Finger 7 gets its Began frame, then Ended; finger 8 began, moved, stood still, ended. The
  // pointer follows the first finger down: 7 pressed and let go, then 8 took it over.
  EXPECT_EQ(probe->frames, (std::vector<std::string>{"--- HDU BB", "--- H-- EM", "--- H-- S", "--- --U E", "--- --- "}));
  EXPECT_FLOAT_EQ(probe->mouseX[1], 5.0f) << "50 px of drag";
  EXPECT_FLOAT_EQ(probe->mouseX[2], 0.0f);
  EXPECT_FLOAT_EQ(probe->mouseX[0], 0.0f) << "a finger landing is not a drag";
  EXPECT_EQ(in.TouchCount(), 0);
}

TEST_F(InputTest, PointerDeltaAndWheelAreOneFrameAxes) {
  in.MovePointer({100, 100});
  Frames(1);
  // 30 px to the right give 3.0 and two wheel steps give 0.2, a factor of 0.1 for both.
  in.MovePointer({130, 80});
  in.Scroll(2);
  Frames(2);
  EXPECT_FLOAT_EQ(probe->mouseX[1], 3.0f);
  EXPECT_FLOAT_EQ(probe->scroll[1], 0.2f);
  EXPECT_FLOAT_EQ(probe->mouseX[2], 0.0f);
  EXPECT_FLOAT_EQ(probe->scroll[2], 0.0f);
  EXPECT_EQ(in.PointerPosition(), Vec2(130, 80));
}

TEST_F(InputTest, DrivingAxesMoveTowardsTheTargetAndSnapOnReversal) {
  const float dt = 0.1f;
  auto step = [&](int n) {
    for (int i = 0; i < n; ++i) e.Frame(dt);
    return in.Axis("Horizontal");
  };
  in.PressKey(Key::Right);
  // The axis moves 3 units a second, 0.3 a frame: 0.3, then 0.9 after two more, and the fourth
  // frame stops at 1 instead of 1.2.
  EXPECT_NEAR(step(1), 0.3f, 1e-5);
  EXPECT_EQ(in.AxisRaw("Horizontal"), 1.0f);
  EXPECT_NEAR(step(2), 0.9f, 1e-5);
  EXPECT_EQ(step(1), 1.0f) << "never past the target";
  in.ReleaseKey(Key::Right);
  EXPECT_NEAR(step(1), 0.7f, 1e-5) << "gravity brings it back";
  in.PressKey(Key::A);
  // Without the snap, 0.7 would only fall to 0.4; starting from 0 gives -0.3 in the same frame.
  EXPECT_NEAR(step(1), -0.3f, 1e-5) << "reversing snaps to 0 first";
  in.PressKey(Key::D);
  EXPECT_EQ(in.AxisRaw("Horizontal"), 0.0f) << "both directions cancel";
  in.ReleaseKey(Key::A);
  in.ReleaseKey(Key::D);

  GameClock().SetTimeScale(0.0);
  in.PressKey(Key::W);
  step(1);
  EXPECT_NEAR(in.Axis("Vertical"), 0.3f, 1e-5) << "input runs on real time, also when paused";
  EXPECT_EQ(in.Axis("Throttle"), 0.0f);
  EXPECT_TRUE(log::Contains("no axis named 'Throttle'"));
}

TEST(KeyNames, LookupByName) {
  const struct {
    const char* name;
    Key key;
  } cases[] = {{"escape", Key::Escape}, {"F5", Key::F5},       {"space", Key::Space}, {"left", Key::Left},
               {"a", Key::A},           {"Return", Key::Enter}, {"7", Key::Digit7},    {"left shift", Key::LeftShift},
               {"f12", Key::F12},       {"bogus", Key::None},  {"", Key::None}};
  for (const auto& c : cases) EXPECT_EQ(KeyFromName(c.name), c.key) << c.name;
  // Each key's own name must lead back to it, so a key added without a name, or with one already
  // taken, fails here.
  for (int k = 1; k < static_cast<int>(Key::Count); ++k)
    EXPECT_EQ(KeyFromName(KeyName(static_cast<Key>(k))), static_cast<Key>(k)) << KeyName(static_cast<Key>(k));
}

}  // namespace
