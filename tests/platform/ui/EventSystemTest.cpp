/*
 * Drives the UI event system with synthetic pointer input and checks which control receives each
 * press, release or drag. A test builds a canvas with boxes, feeds downs, moves and ups through
 * Events(), then reads click counters, the returned UIHit, the selection or a recorded call list.
 * The later cases add finger ids, so that several presses overlap, and scripted calls that act on
 * a control directly and return a reason when they cannot. State carries over inside a test:
 * counters accumulate and flags stay changed, so the order of steps within each test matters.
 */
#include "tests/platform/ui/UITestUtil.h"

#include <string>
#include <vector>

namespace engine::testing {
namespace {

// At this size one pixel is one canvas unit, so the pointer positions below can be compared
// directly with the rectangles given to Box.
const Vec2 kScreen(1920, 1080);

class Routing : public UIFixture {
 protected:
  // Down and up at one point: a tap.
  UIHit TapAt(Vec2 p, Vec2 screen = kScreen) {
    Events().PointerDown(p, screen);
    return Events().PointerUp(p, screen);
  }
  // The listener keeps a reference to clicks, so the counter must outlive every tap sent to the
  // button. No graphic is added: the button's own rectangle is enough to take a hit.
  Button* CountingButton(const char* name, SceneObject* parent, float x, float y, float w, float h, int& clicks) {
    Button* b = Box(name, parent, x, y, w, h)->Add<Button>();
    b->onClick.AddListener([&clicks] { ++clicks; });
    return b;
  }
};

TEST_F(Routing, AButtonUnderARaycastBlockingPanelIsNotClicked) {
  SceneObject* canvas = MakeCanvas();
  int clicks = 0;
  CountingButton("Play", canvas, 100, 100, 200, 80, clicks);
  SceneObject* panel = Box("Panel", canvas, 0, 0, 800, 600);  // a later sibling: in front
  Image* cover = panel->Add<Image>();

  // The point lies inside both Play (x 100 to 300, y 100 to 180) and the panel. The hit names the
  // panel as its object, but the target stays empty because neither the panel nor the canvas above
  // it carries a control.
  UIHit hit = TapAt(Vec2(150, 120));
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(hit.object.Get(), panel);
  EXPECT_FALSE(hit.target);

  cover->raycastTarget = false;  // a see-through decoration lets taps pass
  TapAt(Vec2(150, 120));
  EXPECT_EQ(clicks, 1);

  // The image blocks again, so the group's blocksRaycasts is the only thing that can let the next
  // tap through.
  cover->raycastTarget = true;
  panel->Add<CanvasGroup>()->blocksRaycasts = false;
  TapAt(Vec2(150, 120));
  EXPECT_EQ(clicks, 2);

  // Both blocking flags end up on, which leaves hiding as the sole reason the last tap reaches
  // Play.
  panel->Hide();
  panel->Get<CanvasGroup>()->blocksRaycasts = true;
  TapAt(Vec2(150, 120));
  EXPECT_EQ(clicks, 3);
}

TEST_F(Routing, ALockedButtonSwallowsTheTapAndDoesNothing) {
  SceneObject* canvas = MakeCanvas();
  int under = 0, locked = 0;
  CountingButton("Under", canvas, 0, 0, 400, 400, under);
  Button* b = CountingButton("Locked", canvas, 100, 100, 100, 100, locked);
  b->interactable = false;

  // The point is inside both buttons. The locked one is still reported as the target, yet it
  // neither clicks nor becomes selected.
  UIHit hit = TapAt(Vec2(150, 150));
  EXPECT_EQ(locked, 0);
  EXPECT_EQ(under, 0);  // not passed on to what lies behind
  EXPECT_EQ(hit.target.Get(), b);
  EXPECT_FALSE(Events().Selected());

  // The button's own flag is on again, so the lock now comes from the group on the canvas, two
  // levels of state that must both allow the click.
  b->interactable = true;
  canvas->Add<CanvasGroup>()->interactable = false;
  TapAt(Vec2(150, 150));
  EXPECT_EQ(locked, 0);
}

TEST_F(Routing, AClickNeedsTheUpOverTheSameButton) {
  SceneObject* canvas = MakeCanvas();
  int a = 0, b = 0;
  Button* ba = CountingButton("A", canvas, 0, 0, 100, 100, a);
  CountingButton("B", canvas, 200, 0, 100, 100, b);

  Events().PointerDown(Vec2(50, 50), kScreen);
  EXPECT_TRUE(ba->IsPressed());
  EXPECT_EQ(ba->CurrentColor(), ba->pressedColor);
  EXPECT_EQ(Events().Selected().Get(), ba->Owner());
  Events().PointerMove(Vec2(250, 50), kScreen);
  Events().PointerUp(Vec2(250, 50), kScreen);  // released over B
  // The sum checks both counters at once: A lost the release, and B never had the press.
  EXPECT_EQ(a + b, 0);
  EXPECT_FALSE(ba->IsPressed());

  // Off and back on before the release still clicks.
  Events().PointerDown(Vec2(50, 50), kScreen);
  // Nothing here receives drags, so leaving the button does not cancel the press. With a
  // DragReceiver above the button, movement would, as the drag test below shows.
  Events().PointerMove(Vec2(500, 500), kScreen);
  Events().PointerUp(Vec2(60, 60), kScreen);
  EXPECT_EQ(a, 1);

  // An up with no down does nothing.
  Events().PointerUp(Vec2(50, 50), kScreen);
  EXPECT_EQ(a, 1);
}

TEST_F(Routing, SelectionFollowsPressesAndDropsWithTheObject) {
  SceneObject* canvas = MakeCanvas();
  int clicks = 0;
  Button* b = CountingButton("Garage_Btn", canvas, 0, 0, 100, 100, clicks);
  TapAt(Vec2(50, 50));
  EXPECT_EQ(Events().Selected().Get(), b->Owner());
  TapAt(Vec2(900, 900));  // empty space deselects
  EXPECT_FALSE(Events().Selected());

  // Selects the button again, since the tap on empty space left nothing for Hide to drop.
  TapAt(Vec2(50, 50));
  b->Owner()->Hide();  // the screen closed with its button
  EXPECT_FALSE(Events().Selected());
}

TEST_F(Routing, LabelsAndIconsInsideAButtonPassTheTapToIt) {
  SceneObject* canvas = MakeCanvas();
  int clicks = 0;
  Button* b = CountingButton("Buy", canvas, 0, 0, 200, 100, clicks);
  b->Owner()->Add<Image>();
  Box("Label", b->Owner(), 0, 0, 200, 100)->Add<Text>("BUY");  // a text takes no hits by default
  Box("Icon", b->Owner(), 10, 10, 30, 30)->Add<Image>();        // an image does, and bubbles up
  // The point is inside the icon (10 to 40 on both axes). The object is the frontmost thing hit,
  // while the target is the control found by walking up from it, so the two differ here.
  UIHit onIcon = TapAt(Vec2(20, 20));
  EXPECT_EQ(onIcon.object->Name(), "Icon");
  EXPECT_EQ(onIcon.target.Get(), b);
  // This point is clear of the icon but under the label. The label is skipped, so the hit lands on
  // the button's own image.
  UIHit onLabel = TapAt(Vec2(150, 50));
  EXPECT_EQ(onLabel.object->Name(), "Buy");
  EXPECT_EQ(clicks, 2);
}

TEST_F(Routing, HigherSortOrderCanvasesAreInFront) {
  SceneObject* front = MakeCanvas("Popup", 10);
  SceneObject* back = MakeCanvas("Menu", 0);  // made later, but sorted behind
  int fc = 0, bc = 0;
  CountingButton("FrontBtn", front, 0, 0, 100, 100, fc);
  CountingButton("BackBtn", back, 0, 0, 100, 100, bc);
  TapAt(Vec2(50, 50));
  EXPECT_EQ(fc, 1);
  EXPECT_EQ(bc, 0);
  front->Get<Canvas>()->SetEnabled(false);  // a switched-off canvas shows and takes nothing
  TapAt(Vec2(50, 50));
  EXPECT_EQ(bc, 1);

  // Draw order matches: back canvas first, the popup last.
  front->Get<Canvas>()->SetEnabled(true);
  // The buttons had no graphics until now. One image on each gives the draw list exactly two
  // items.
  front->Child(0)->Add<Image>();
  back->Child(0)->Add<Image>(Color{1, 1, 1, 0.5f});
  back->Add<CanvasGroup>()->alpha = 0.5f;
  Button* backBtn = back->Child(0)->Get<Button>();
  // The image was added after the button, so it is linked by hand as the graphic that shows the
  // button's state.
  backBtn->targetGraphic = Ref<Graphic>(back->Child(0)->Get<Image>());
  backBtn->interactable = false;
  std::vector<UIDrawItem> items = Events().DrawList();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].object->Name(), "BackBtn");
  EXPECT_FLOAT_EQ(items[0].alpha, 0.5f);
  EXPECT_EQ(items[0].tint, backBtn->disabledColor);  // a locked button draws in its disabled colour
  // The image's own alpha 0.5 times the group's 0.5 gives 0.25, which the disabled colour's alpha
  // then multiplies. The item's alpha field above holds the group's share alone.
  EXPECT_FLOAT_EQ(items[0].color.a, 0.5f * 0.5f * backBtn->disabledColor.a);
  EXPECT_EQ(items[1].object->Name(), "FrontBtn");
  EXPECT_EQ(items[1].color, Color::White);
}

TEST_F(Routing, PointerPixelsAreScaledToTheCanvas) {
  SceneObject* canvas = MakeCanvas();
  int clicks = 0;
  CountingButton("Corner", canvas, 1800, 1000, 120, 80, clicks);
  const Vec2 half(960, 540);  // half the reference: one pixel is two canvas units
  // Doubled, this is (1810, 1010), inside the corner button; taken unscaled it would miss.
  TapAt(Vec2(905, 505), half);
  EXPECT_EQ(clicks, 1);
  // Doubled, this is (3700, 2100), far outside. Unscaled it would land on the button, so the pair
  // of taps catches a missing conversion either way.
  TapAt(Vec2(1850, 1050), half);  // off this smaller screen's canvas
  EXPECT_EQ(clicks, 1);
}

TEST_F(Routing, SliderDragFollowsThePointerInWholeNumbers) {
  SceneObject* canvas = MakeCanvas();
  SceneObject* o = Box("TireWidth", canvas, 100, 100, 400, 40);
  auto* s = o->Add<Slider>();
  s->SetRange(0, 3);
  s->SetWholeNumbers(true);
  std::vector<float> seen;
  s->onValueChanged.AddListener([&](float v) { seen.push_back(v); });

  // The value is the share of the width times the range: 50 / 400 * 3 = 0.375, which rounds to the
  // 0 it already has.
  Events().PointerDown(Vec2(150, 120), kScreen);  // 1/8 of the way: rounds to 0, no change
  EXPECT_EQ(s->Value(), 0.0f);
  Events().PointerMove(Vec2(260, 120), kScreen);  // 0.4 -> 1
  // 170 / 400 * 3 = 1.275 rounds to 1 again, so this move adds no entry to seen.
  Events().PointerMove(Vec2(270, 300), kScreen);  // off the bar vertically: x still counts
  Events().PointerMove(Vec2(900, 120), kScreen);  // past the end -> 3
  Events().PointerMove(Vec2(0, 120), kScreen);    // before the start -> 0
  Events().PointerUp(Vec2(0, 120), kScreen);
  EXPECT_EQ(seen, (std::vector<float>{1, 3, 0}));
  EXPECT_EQ(Events().Selected().Get(), o);

  s->interactable = false;
  // The right end would give 3 if the slider were not locked.
  Events().PointerDown(Vec2(500, 120), kScreen);
  Events().PointerMove(Vec2(480, 120), kScreen);
  EXPECT_EQ(s->Value(), 0.0f);
}

// Records the order of drag callbacks. lastD is the press x minus the current x, so it is positive
// when the pointer moves left.
struct Swiper : Component, DragReceiver {
  std::vector<std::string> calls;
  float lastD = 0;
  void OnBeginDrag(const PointerData&) override { calls.push_back("begin"); }
  void OnDrag(const PointerData& d) override {
    calls.push_back("drag");
    lastD = d.pressPosition.x - d.position.x;
  }
  void OnEndDrag(const PointerData&) override { calls.push_back("end"); }
};

TEST_F(Routing, DragsReachTheReceiverAboveAndCancelTheClick) {
  SceneObject* canvas = MakeCanvas();
  SceneObject* page = Box("Pages", canvas, 0, 0, 1920, 1080);
  page->Add<Image>();
  auto* swiper = page->Add<Swiper>();
  int clicks = 0;
  CountingButton("Item", page, 100, 100, 200, 200, clicks);

  // The press lands on Item, which takes no drags, so the drag goes up to the Swiper on its
  // parent. The first move yields both begin and drag, the second only drag.
  Events().PointerDown(Vec2(200, 200), kScreen);
  Events().PointerMove(Vec2(150, 200), kScreen);
  Events().PointerMove(Vec2(120, 200), kScreen);
  // The release at x 120 is still over Item (100 to 300), so only the drag can be what cancels the
  // click.
  Events().PointerUp(Vec2(120, 200), kScreen);
  EXPECT_EQ(swiper->calls, (std::vector<std::string>{"begin", "drag", "drag", "end"}));
  EXPECT_FLOAT_EQ(swiper->lastD, 80.0f);
  EXPECT_EQ(clicks, 0);

  TapAt(Vec2(200, 200));  // no movement: a plain click
  EXPECT_EQ(clicks, 1);
  // Still the four calls from before: a tap without movement sends neither begin nor end.
  EXPECT_EQ(swiper->calls.size(), 4u);
}

TEST_F(Routing, FingersPressTheirOwnControlsAtOnce) {
  SceneObject* canvas = MakeCanvas();
  int gas = 0, pause = 0;
  Button* held = CountingButton("Gas", canvas, 0, 0, 200, 200, gas);
  CountingButton("Pause", canvas, 1600, 900, 200, 100, pause);

  // Finger 1 holds one button while finger 2 taps another: each gets its own click.
  Events().PointerDown(Vec2(100, 100), kScreen, 1);
  Events().PointerDown(Vec2(1700, 950), kScreen, 2);
  Events().PointerUp(Vec2(1700, 950), kScreen, 2);
  EXPECT_EQ(pause, 1);
  EXPECT_EQ(gas, 0);
  EXPECT_TRUE(held->IsPressed());
  EXPECT_TRUE(Events().PointerHeld(1));
  EXPECT_FALSE(Events().PointerHeld(2));
  // A second finger on the same button: it stays pressed until the last finger lifts.
  Events().PointerDown(Vec2(150, 150), kScreen, 3);
  // Finger 3 pressed and released over the button, so it clicks although finger 1 has not lifted.
  Events().PointerUp(Vec2(150, 150), kScreen, 3);
  EXPECT_EQ(gas, 1);
  EXPECT_TRUE(held->IsPressed());
  Events().PointerUp(Vec2(100, 100), kScreen, 1);
  EXPECT_EQ(gas, 2);
  EXPECT_FALSE(held->IsPressed());
  EXPECT_FALSE(Events().PointerHeld());

  // Lifted over the other finger's place: no click for either.
  Events().PointerDown(Vec2(100, 100), kScreen, 1);
  Events().PointerDown(Vec2(1700, 950), kScreen, 2);
  // Finger 2 pressed Pause but lifts over Gas. Pause lacks the up and Gas lacks this finger's
  // down; finger 1 holding Gas does not stand in for it.
  Events().PointerUp(Vec2(100, 100), kScreen, 2);
  // Finger 1 is still down on Gas, and its up below would click if the press had survived.
  Events().CancelPointers();
  Events().PointerUp(Vec2(100, 100), kScreen, 1);  // cancelled: its up clicks nothing
  EXPECT_EQ(gas, 2);
  EXPECT_EQ(pause, 1);
  EXPECT_FALSE(held->IsPressed());
}

TEST_F(Routing, ASecondFingerDoesNotTakeASliderOrADragFromTheFirst) {
  SceneObject* canvas = MakeCanvas();
  auto* s = Box("Volume", canvas, 100, 100, 400, 40)->Add<Slider>();
  s->SetRange(0, 1);
  SceneObject* page = Box("Pages", canvas, 0, 300, 1920, 700);
  page->Add<Image>();
  auto* swiper = page->Add<Swiper>();

  Events().PointerDown(Vec2(200, 120), kScreen, 1);
  EXPECT_NEAR(s->Value(), 0.25f, 1e-4f);
  // Finger 2 would set 0.75 here and 1 after its move. The value stays at finger 1's (200 - 100) /
  // 400 = 0.25.
  Events().PointerDown(Vec2(400, 120), kScreen, 2);  // lands on the same slider
  Events().PointerMove(Vec2(500, 120), kScreen, 2);
  EXPECT_NEAR(s->Value(), 0.25f, 1e-4f);
  Events().PointerMove(Vec2(300, 120), kScreen, 1);
  EXPECT_NEAR(s->Value(), 0.5f, 1e-4f);
  Events().PointerUp(Vec2(300, 120), kScreen, 1);
  Events().PointerUp(Vec2(500, 120), kScreen, 2);

  Events().PointerDown(Vec2(900, 600), kScreen, 1);
  Events().PointerDown(Vec2(1200, 600), kScreen, 2);
  // Finger 2 moves first, but finger 1 pressed first and owns the drag. The final 50 is 900 - 850;
  // finger 2's drag would have given 200.
  Events().PointerMove(Vec2(1000, 600), kScreen, 2);
  Events().PointerMove(Vec2(850, 600), kScreen, 1);
  Events().PointerUp(Vec2(1000, 600), kScreen, 2);
  Events().PointerUp(Vec2(850, 600), kScreen, 1);
  EXPECT_EQ(swiper->calls, (std::vector<std::string>{"begin", "drag", "end"}));
  EXPECT_FLOAT_EQ(swiper->lastD, 50.0f);
}

TEST_F(Routing, ScriptedTapsDoWhatAPlayerWouldOrSayWhyNot) {
  SceneObject* canvas = MakeCanvas();
  int clicks = 0;
  Button* b = CountingButton("Restart", canvas, 0, 0, 10, 10, clicks);
  // An empty string means the action was done; otherwise the text names the control by its path
  // and says what stopped it.
  EXPECT_EQ(Events().Click(*b), "");
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(Events().Selected().Get(), b->Owner());
  b->interactable = false;
  EXPECT_EQ(Events().Click(*b), "button Canvas/Restart is not interactable");
  b->interactable = true;
  // The button is inactive through its parent, not by its own flag.
  canvas->Hide();
  EXPECT_EQ(Events().Click(*b), "button Canvas/Restart is not active");
  EXPECT_EQ(clicks, 1);
  canvas->Show();

  auto* s = Box("Vol", canvas, 0, 0, 10, 10)->Add<Slider>();
  int changes = 0;
  s->onValueChanged.AddListener([&](float) { ++changes; });
  EXPECT_EQ(Events().Slide(*s, 0.5f), "");
  EXPECT_EQ(Events().Slide(*s, 0.5f), "");  // same value: no event
  EXPECT_EQ(changes, 1);

  auto* group = canvas->Add<ToggleGroup>();
  Toggle* t = Box("Arrows", canvas, 0, 0, 10, 10)->Add<Toggle>();
  t->SetGroup(group);
  // The second argument is the state wanted, not a flip, so asking for true twice succeeds and
  // leaves it on.
  EXPECT_EQ(Events().Tap(*t, true), "");
  EXPECT_TRUE(t->IsOn());
  EXPECT_EQ(Events().Tap(*t, true), "");  // already on
  // The toggle is the only one on in its group, which does not let it go off, so the wanted state
  // cannot be reached.
  EXPECT_EQ(Events().Tap(*t, false), "toggle Canvas/Arrows is held on by its group");
}

}  // namespace
}  // namespace engine::testing
