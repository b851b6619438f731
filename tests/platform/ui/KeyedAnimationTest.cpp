#include "platform/core/Handlers.h"
#include "platform/tween/KeyedAnimation.h"
#include "tests/platform/ui/UITestUtil.h"

#include <string>
#include <vector>

namespace engine::testing {
namespace {

// Writes down the events it receives, with the clip time they came at.
class EventLog : public Component {
 public:
  std::vector<std::string> calls;
  std::vector<float> times;
  std::function<void(const std::string&)> onCall;

  void Step() { Note("Step"); }
  void Flash() { Note("Flash"); }
  void Done() { Note("Done"); }
  void BindHandlers(HandlerTable& t) override {
    t.Add("Step", &EventLog::Step);
    t.Add("Flash", &EventLog::Flash);
    t.Add("Done", &EventLog::Done);
  }

 private:
  void Note(const std::string& name) {
    calls.push_back(name);
    times.push_back(Owner()->Get<KeyedAnimation>()->ClipTime());
    if (onCall) onCall(name);
  }
};

class KeyedAnimationTest : public UIFixture {
 protected:
  // A banner clip of 3 s: a child slides in over 1 s, a second child shows at 1 s and hides at 2 s,
  // events at 0, 1, 2 and 3 s.
  KeyedAnimation* Banner(bool loop = false) {
    SceneObject* o = e.CreateObject("Banner");
    e.CreateObject("Slide", o);
    e.CreateObject("Badge", o)->Hide();
    log = o->Add<EventLog>();
    Engine::BuildScope build(e);
    auto* a = o->Add<KeyedAnimation>();
    a->playOnEnable = false;
    KeyedClip clip;
    clip.name = "Run";
    clip.length = 3.0f;
    clip.loop = loop;
    clip.tracks.push_back({"Slide", KeyedProperty::LocalPosition, {{0.0f, Vec3(-100, 0, 0)}, {1.0f, Vec3(0, 0, 0)}}});
    clip.tracks.push_back({"Badge", KeyedProperty::Active, {{0.0f, Vec3(0)}, {1.0f, Vec3(1)}, {2.0f, Vec3(0)}}});
    clip.events = {{0.0f, "Flash"}, {1.0f, "Step"}, {2.0f, "Step"}, {3.0f, "Done"}};
    a->clips.push_back(clip);
    return a;
  }
  SceneObject* Child(const char* path) { return e.Find("Banner")->FindChild(path); }

  EventLog* log = nullptr;
};

TEST_F(KeyedAnimationTest, TracksFollowTheirKeysAndEventsFireOnceAtTheirMoment) {
  KeyedAnimation* a = Banner();
  int ends = 0;
  a->onEnd.AddListener([&] { ++ends; });
  a->Play("Run");
  EXPECT_EQ(log->calls, std::vector<std::string>{"Flash"});  // the event at 0 comes with the start
  EXPECT_EQ(Child("Slide")->GetTransform().LocalPosition(), Vec3(-100, 0, 0));

  Frames(30, 1.0 / 60.0);  // 0.5 s
  EXPECT_NEAR(Child("Slide")->GetTransform().LocalPosition().x, -50.0f, 1e-3f);
  EXPECT_FALSE(Child("Badge")->ActiveSelf());
  Frames(36, 1.0 / 60.0);  // 1.1 s
  EXPECT_EQ(Child("Slide")->GetTransform().LocalPosition(), Vec3(0));  // held after its last key
  EXPECT_TRUE(Child("Badge")->ActiveSelf());                           // stepped on at 1 s, never half
  EXPECT_EQ(log->calls, (std::vector<std::string>{"Flash", "Step"}));

  Frames(60, 1.0 / 60.0);  // 2.1 s
  EXPECT_EQ(log->calls, (std::vector<std::string>{"Flash", "Step", "Step"}));
  EXPECT_GE(log->times[2], 2.0f);  // in the frame that passed 2 s
  EXPECT_LT(log->times[2], 2.02f);
  // A long frame past the end: the last values, the remaining events in order, then the end.
  Frames(1, 0.25);
  Frames(1, 0.25);
  Frames(1, 0.25);
  Frames(1, 0.25);  // 3.1 s
  EXPECT_FALSE(a->IsPlaying());
  EXPECT_EQ(log->calls, (std::vector<std::string>{"Flash", "Step", "Step", "Done"}));
  EXPECT_FLOAT_EQ(log->times[3], 3.0f);  // the end is applied at the clip's length
  EXPECT_FALSE(Child("Badge")->ActiveSelf());
  EXPECT_EQ(ends, 1);
  Frames(60);
  EXPECT_EQ(log->calls.size(), 4u);  // nothing after the end
  EXPECT_EQ(ends, 1);
}

TEST_F(KeyedAnimationTest, UnscaledClipsRunThroughAFreezeScaledOnesHold) {
  KeyedAnimation* scaled = Banner();
  scaled->Play();
  e.GetTime().SetTimeScale(0.0);
  Frames(120);
  EXPECT_EQ(scaled->ClipTime(), 0.0f);
  EXPECT_EQ(log->calls.size(), 1u);

  scaled->unscaledTime = true;
  Frames(126);  // 2.1 s of real time
  EXPECT_NEAR(scaled->ClipTime(), 2.1f, 1e-3f);
  EXPECT_EQ(log->calls, (std::vector<std::string>{"Flash", "Step", "Step"}));
}

TEST_F(KeyedAnimationTest, AHandlerThatStopsHidesOrReplacesEndsTheOldRun) {
  KeyedAnimation* a = Banner();
  log->onCall = [&](const std::string& name) {
    if (name == "Step") a->Owner()->Hide();  // hiding stops the clip where it is
  };
  a->Play();
  Frames(1, 0.3);
  Frames(1, 0.3);
  Frames(1, 0.3);
  Frames(1, 0.3);  // 1.2 s: the first Step hides the banner
  EXPECT_FALSE(a->IsPlaying());
  EXPECT_EQ(log->calls, (std::vector<std::string>{"Flash", "Step"}));

  // Shown again with play-on-enable, it starts over; a handler that plays the clip again restarts it.
  a->playOnEnable = true;
  log->calls.clear();
  log->onCall = [&](const std::string& name) {
    if (name == "Step") a->Play("Run");
  };
  a->Owner()->Show();
  EXPECT_TRUE(a->IsPlaying());
  Frames(66, 1.0 / 60.0);  // 1.1 s: Step at 1 s restarts, so the second Step never comes in this run
  EXPECT_EQ(log->calls, (std::vector<std::string>{"Flash", "Step", "Flash"}));
  EXPECT_LT(a->ClipTime(), 0.2f);

  // An unknown clip stops what was playing and says so.
  a->Play("Missing");
  EXPECT_FALSE(a->IsPlaying());
  EXPECT_TRUE(testsupport::LoggedError("no clip \"Missing\""));
}

TEST_F(KeyedAnimationTest, ALoopingClipFiresItsEventsEveryLap) {
  KeyedAnimation* a = Banner(true);
  a->Play();
  Frames(426, 1.0 / 60.0);  // 7.1 s: laps at 3 and 6 s
  EXPECT_TRUE(a->IsPlaying());
  EXPECT_NEAR(a->ClipTime(), 1.1f, 1e-3f);
  const std::vector<std::string> lap{"Flash", "Step", "Step", "Done"};
  std::vector<std::string> expected;
  for (int i = 0; i < 2; ++i) expected.insert(expected.end(), lap.begin(), lap.end());
  expected.insert(expected.end(), {"Flash", "Step"});
  EXPECT_EQ(log->calls, expected);
}

}  // namespace
}  // namespace engine::testing
