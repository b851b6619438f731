/*
 * Checks sliders, buttons, toggles, toggle groups, filled images and the toast, by calling the
 * widgets directly instead of sending pointer events. Listeners append what they receive to local
 * vectors, so one comparison covers both the number and the order of notifications. Frames are
 * stepped only where time matters, which is for the deferred destruction of an object and for the
 * toast's countdown. Refused input has two sides here: the widget keeps its state, and the log
 * tells of the refusal.
 */
#include "platform/ui/Toast.h"
#include "tests/platform/ui/UITestUtil.h"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace engine::testing {
namespace {

using Widgets = UIFixture;

// ---- slider -------------------------------------------------------------------------------------

TEST_F(Widgets, SliderValueStaysInItsRangeAndRoundsWhenWhole) {
  struct Case {
    float lo, hi;
    bool whole;
    float input, expected;
  };
  // Reversed ends act as the same range, so for 5 and -5 an input of 9 clamps to 5. In the last
  // row 0.7 would round to 1, which lies outside 0.2 to 0.8, so the clamped 0.7 is kept.
  const Case cases[] = {
      {0, 1, false, 0.25f, 0.25f},
      {0, 1, false, 1.5f, 1.0f},
      {0, 1, false, -3.0f, 0.0f},
      {0.0001f, 1, false, 0.0f, 0.0001f},  // the volume sliders' floor
      {0, 3, true, 1.4f, 1.0f},
      {0, 3, true, 1.6f, 2.0f},
      {0, 3, true, 7.0f, 3.0f},
      {5, -5, false, 9.0f, 5.0f},  // ends given in either order
      {5, -5, false, -9.0f, -5.0f},
      {0.2f, 0.8f, true, 0.7f, 0.7f},  // no whole number inside: the clamped value stays
  };
  Slider* s = e.CreateObject("Slider")->Add<Slider>();
  for (const Case& k : cases) {
    // One slider serves all rows and still holds the previous row's settings. Range and rounding
    // therefore have to be set before the value, which is judged against them.
    s->SetRange(k.lo, k.hi);
    s->SetWholeNumbers(k.whole);
    s->SetValue(k.input);
    EXPECT_FLOAT_EQ(s->Value(), k.expected) << k.lo << ".." << k.hi << (k.whole ? " whole " : " ") << k.input;
  }
}

TEST_F(Widgets, SliderNotifiesOnlyRealChanges) {
  Slider* s = e.CreateObject("Slider")->Add<Slider>();
  std::vector<float> seen;
  s->onValueChanged.AddListener([&](float v) { seen.push_back(v); });

  s->SetValue(0.5f);
  s->SetValue(0.5f);                // same value: silent
  s->SetValue(2.0f);                // clamps to 1: a change
  s->SetValue(3.0f);                // still 1: silent
  s->SetValueWithoutNotify(0.25f);  // silent by request
  s->SetValue(std::numeric_limits<float>::quiet_NaN());  // refused
  // Clamping comes before the comparison with the current value: 2.0 becomes 1 and is reported,
  // then 3.0 also becomes 1 and is no change.
  EXPECT_EQ(seen, (std::vector<float>{0.5f, 1.0f}));
  // The silent 0.25 is still there, so the NaN neither replaced it nor reset the slider.
  EXPECT_FLOAT_EQ(s->Value(), 0.25f);
  EXPECT_TRUE(log::Contains("NaN refused"));

  s->SetRange(0.5f, 2.0f);  // re-clamps 0.25 -> 0.5 and says so
  EXPECT_EQ(seen.back(), 0.5f);
  s->SetValue(1.25f);
  // The position within the range counts, not the value itself: (1.25 - 0.5) / (2.0 - 0.5) = 0.5.
  EXPECT_FLOAT_EQ(s->NormalizedValue(), 0.5f);
  s->SetWholeNumbers(true);  // 1.25 -> 1
  EXPECT_EQ(seen.back(), 1.0f);
}

TEST_F(Widgets, SliderPlacesItsFillAndHandle) {
  SceneObject* canvas = MakeCanvas();
  SceneObject* bar = Box("Bar", canvas, 0, 0, 400, 20);
  auto* s = bar->Add<Slider>();
  auto* fill = e.CreateObject("Fill", bar)->Add<UIRect>();
  auto* handle = e.CreateObject("Handle", bar)->Add<UIRect>();
  s->fillRect = Ref<UIRect>(fill);
  s->handleRect = Ref<UIRect>(handle);
  s->SetRange(0, 10);
  // 2.5 in a range of 0 to 10 is a quarter of the way. The anchors are read without a frame in
  // between, so setting the value must move them at once.
  s->SetValue(2.5f);
  EXPECT_FLOAT_EQ(fill->anchorMin.x, 0.0f);
  EXPECT_FLOAT_EQ(fill->anchorMax.x, 0.25f);
  EXPECT_FLOAT_EQ(handle->anchorMin.x, 0.25f);
  s->direction = SliderDirection::RightToLeft;
  // The direction is a plain field and assigning it moves nothing, hence the explicit call.
  // Running from the right, the same quarter covers 1 - 0.25 = 0.75 up to 1.
  s->UpdateVisuals();
  EXPECT_FLOAT_EQ(fill->anchorMin.x, 0.75f);
  EXPECT_FLOAT_EQ(fill->anchorMax.x, 1.0f);
}

// ---- button and listeners -----------------------------------------------------------------------

TEST_F(Widgets, ButtonPressRunsListenersInOrderPastOneThatThrows) {
  SceneObject* canvas = MakeCanvas();
  Button* b = Box("Btn", canvas, 0, 0, 10, 10)->Add<Button>();
  std::vector<int> calls;
  b->onClick.AddListener([&] { calls.push_back(1); });
  b->onClick.AddListener([] { throw std::runtime_error("boom"); });
  // The returned id is the only way here to remove this one listener later, as a lambda cannot be
  // compared.
  uint64_t third = b->onClick.AddListener([&] { calls.push_back(3); });
  b->onClick.AddListener([&] { calls.push_back(4); });

  EXPECT_TRUE(b->Press());
  // The exception of the second listener is caught and logged for that listener alone, so 3 and 4
  // still run.
  EXPECT_EQ(calls, (std::vector<int>{1, 3, 4}));
  EXPECT_TRUE(log::Contains("boom"));

  b->onClick.RemoveListener(third);
  calls.clear();
  b->Press();
  EXPECT_EQ(calls, (std::vector<int>{1, 4}));
  b->onClick.RemoveAllListeners();
  EXPECT_EQ(b->onClick.Count(), 0u);
}

TEST_F(Widgets, ButtonPressDoesNothingWhenLockedOrHidden) {
  SceneObject* canvas = MakeCanvas();
  SceneObject* o = Box("Btn", canvas, 0, 0, 10, 10);
  Button* b = o->Add<Button>();
  int clicks = 0;
  b->onClick.AddListener([&] { ++clicks; });

  b->interactable = false;
  EXPECT_FALSE(b->Press());
  EXPECT_EQ(b->CurrentColor(), b->disabledColor);
  b->interactable = true;
  // The group sits on the canvas, not on the button, so the button has to look at its ancestors to
  // know that it is locked.
  canvas->Add<CanvasGroup>()->interactable = false;  // a locking group above
  EXPECT_FALSE(b->IsInteractable());
  EXPECT_FALSE(b->Press());
  canvas->Get<CanvasGroup>()->interactable = true;
  o->Hide();
  EXPECT_FALSE(b->Press());
  o->Show();
  EXPECT_TRUE(b->Press());
  // Of the four presses only the last one found the button both unlocked and visible.
  EXPECT_EQ(clicks, 1);
}

// A component whose listener captures `this`.
struct Counter : Component {
  int hits = 0;
};

TEST_F(Widgets, ListenerOfADestroyedComponentIsDropped) {
  SceneObject* canvas = MakeCanvas();
  Button* b = Box("Btn", canvas, 0, 0, 10, 10)->Add<Button>();
  SceneObject* holder = e.CreateObject("Holder");
  Counter* c = holder->Add<Counter>();
  // Passing the component as first argument ties the listener to its lifetime. The lambda alone
  // holds a raw pointer and could not tell that the component is gone.
  b->onClick.AddListener(c, [c] { ++c->hits; });
  b->Press();
  EXPECT_EQ(c->hits, 1);
  e.Destroy(holder);
  // Destruction waits for the end of a frame, so without this step the component would still exist
  // at the next press.
  Frames(1);
  b->Press();  // would touch freed memory if it ran
  EXPECT_EQ(b->onClick.Count(), 0u);
}

// ---- toggle -------------------------------------------------------------------------------------

TEST_F(Widgets, ToggleNotifiesChangesAndShowsItsCheckMark) {
  SceneObject* canvas = MakeCanvas();
  SceneObject* o = Box("Toggle", canvas, 0, 0, 10, 10);
  Toggle* t = o->Add<Toggle>();
  Image* check = e.CreateObject("Check", o)->Add<Image>();
  t->graphic = Ref<Graphic>(check);
  std::vector<bool> seen;
  t->onValueChanged.AddListener([&](bool on) { seen.push_back(on); });

  t->SetIsOn(true);
  t->SetIsOn(true);
  EXPECT_TRUE(check->Enabled());
  EXPECT_TRUE(t->Tap());
  EXPECT_FALSE(check->Enabled());
  t->SetIsOnWithoutNotify(true);
  // The repeated SetIsOn and the silent setter leave no entry; the tap that switched the toggle
  // off does.
  EXPECT_EQ(seen, (std::vector<bool>{true, false}));
  t->interactable = false;
  EXPECT_FALSE(t->Tap());
  EXPECT_TRUE(t->IsOn());
}

TEST_F(Widgets, ToggleGroupKeepsOneOn) {
  SceneObject* canvas = MakeCanvas();
  auto* group = canvas->Add<ToggleGroup>();
  Toggle* t[3];
  std::vector<std::string> log;
  for (int i = 0; i < 3; ++i) {
    t[i] = Box(("T" + std::to_string(i)).c_str(), canvas, 20.0f * i, 0, 10, 10)->Add<Toggle>();
    t[i]->SetGroup(group);
    // The index is captured by value because the loop variable is gone when the listeners run; the
    // log is shared by reference.
    t[i]->onValueChanged.AddListener([&log, i](bool on) { log.push_back(std::to_string(i) + (on ? "+" : "-")); });
  }
  t[0]->SetIsOn(true);
  t[2]->SetIsOn(true);  // turns 0 off first, then reports 2
  EXPECT_EQ(log, (std::vector<std::string>{"0+", "0-", "2+"}));
  EXPECT_EQ(group->FirstOn(), t[2]);

  // The only one on cannot be switched off...
  EXPECT_FALSE(t[2]->Tap());
  // The rule holds for calls from code as well as for taps.
  t[2]->SetIsOn(false);
  EXPECT_TRUE(t[2]->IsOn());
  // ...unless the group allows it.
  group->allowSwitchOff = true;
  EXPECT_TRUE(t[2]->Tap());
  EXPECT_EQ(group->FirstOn(), nullptr);
}

// ---- image --------------------------------------------------------------------------------------

TEST_F(Widgets, ImageFillAmountStaysWithinZeroAndOne) {
  Image* img = e.CreateObject("Fill")->Add<Image>();
  img->type = ImageType::Filled;
  for (auto [in, out] : std::vector<std::pair<float, float>>{{0.3f, 0.3f}, {1.2f, 1.0f}, {-0.5f, 0.0f}}) {
    img->SetFillAmount(in);
    EXPECT_FLOAT_EQ(img->FillAmount(), out) << in;
  }
  // The parking fill: add frame time x 0.3 until full.
  img->SetFillAmount(0);
  // Each frame adds 1/60 x 0.3 = 0.005, so about 200 frames fill the image. The tolerance of one
  // frame absorbs float rounding, and the cap of 1000 ends the loop if the fill stalls.
  int frames = 0;
  while (img->FillAmount() < 1.0f && frames < 1000) img->SetFillAmount(img->FillAmount() + kFrame * 0.3f), ++frames;
  EXPECT_FLOAT_EQ(img->FillAmount(), 1.0f);
  EXPECT_NEAR(frames, 200, 1);
}

// ---- toast --------------------------------------------------------------------------------------

TEST_F(Widgets, ToastCountsDownOnRealTimeEvenWhenPaused) {
  Toast& toast = e.GetService<Toast>();
  e.GetTime().SetTimeScale(0);  // the game is paused; the toast still goes away
  toast.Show("Ad Is Not Available", 3.0f, ToastPosition::Top);
  ASSERT_TRUE(toast.Showing());
  EXPECT_EQ(toast.Current()->position, ToastPosition::Top);
  // Three seconds are 180 frames of 1/60 s, so one frame's worth of time is left after 179.
  Frames(179);
  EXPECT_TRUE(toast.Showing());
  EXPECT_NEAR(toast.Remaining(), 1.0f / 60.0f, 1e-4f);
  Frames(1);
  EXPECT_FALSE(toast.Showing());
}

TEST_F(Widgets, ToastHistoryIsReadFromMarks) {
  Toast& toast = e.GetService<Toast>();
  toast.Show("first", 3.0f);
  // A mark is a position in the history: texts shown before it are left out, even one still on
  // screen.
  size_t mark = toast.Mark();
  EXPECT_TRUE(toast.ShownSince(mark).empty());
  toast.Show("Ad Is Not Available", 3.0f);
  toast.Show("", 3.0f);       // refused
  toast.Show("late", 0.0f);   // refused
  toast.Show("second", 1.0f);  // replaces the one showing
  EXPECT_EQ(toast.ShownSince(mark), (std::vector<std::string>{"Ad Is Not Available", "second"}));
  EXPECT_TRUE(toast.WasShownSince(mark, "Ad Is Not Available"));
  EXPECT_FALSE(toast.WasShownSince(mark, "first"));
  // Refused calls neither enter the history nor disturb the toast on screen; they only log one
  // error each, which gives the count of 2 below.
  EXPECT_EQ(toast.Current()->text, "second");
  EXPECT_EQ(toast.Current()->position, ToastPosition::Bottom);
  EXPECT_EQ(log::ErrorCount(), 2u);
}

}  // namespace
}  // namespace engine::testing
