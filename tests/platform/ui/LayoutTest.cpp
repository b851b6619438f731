#include "tests/platform/ui/UITestUtil.h"

#include <cmath>

namespace engine::testing {
namespace {

using Layout = UIFixture;

TEST_F(Layout, CanvasScalesTheReferenceResolutionToTheScreen) {
  struct Case {
    Vec2 screen;
    float match;
    float scale;
    Vec2 size;  // canvas units
  };
  const Case cases[] = {
      {{1920, 1080}, 0.0f, 1.0f, {1920, 1080}},
      {{960, 540}, 0.0f, 0.5f, {1920, 1080}},
      {{2400, 1080}, 0.0f, 1.25f, {1920, 864}},   // wider screen, width matched
      {{2400, 1080}, 1.0f, 1.0f, {2400, 1080}},   // wider screen, height matched
      {{3840, 1080}, 0.5f, std::sqrt(2.0f), {3840 / std::sqrt(2.0f), 1080 / std::sqrt(2.0f)}},
      {{1920, 1080}, 7.0f, 1.0f, {1920, 1080}},   // match beyond 1 counts as 1
  };
  Canvas* c = MakeCanvas()->Get<Canvas>();
  for (const Case& k : cases) {
    c->matchWidthOrHeight = k.match;
    EXPECT_NEAR(c->ScaleFactor(k.screen), k.scale, 1e-4f) << k.screen.x << "x" << k.screen.y;
    Vec2 size = c->Size(k.screen);
    EXPECT_NEAR(size.x, k.size.x, 0.01f);
    EXPECT_NEAR(size.y, k.size.y, 0.01f);
    Vec2 p = c->ScreenToCanvas(Vec2(100, 50), k.screen);
    EXPECT_NEAR(c->CanvasToScreen(p, k.screen).x, 100.0f, 1e-3f);
  }
  // A degenerate screen is refused with a log line, not a division by zero.
  EXPECT_EQ(c->ScaleFactor(Vec2(0, 0)), 1.0f);
  EXPECT_TRUE(log::Contains("not positive"));
}

TEST_F(Layout, AnchorsPivotAndSizeDeltaPlaceTheRectangle) {
  struct Case {
    const char* what;
    Vec2 anchorMin, anchorMax, pivot, position, sizeDelta;
    Rect expected;
  };
  const Case cases[] = {
      {"centred default", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 100}, {910, 490, 100, 100}},
      {"stretched with margins", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -20}, {10, 10, 1900, 1060}},
      {"top-right corner, pivot there", {1, 1}, {1, 1}, {1, 1}, {-10, -10}, {100, 50}, {1810, 1020, 100, 50}},
      {"bottom strip", {0, 0}, {1, 0}, {0.5f, 0}, {0, 20}, {0, 80}, {0, 20, 1920, 80}},
  };
  SceneObject* canvas = MakeCanvas();
  SceneObject* o = e.CreateObject("Box", canvas);
  auto* r = o->Add<UIRect>();
  for (const Case& k : cases) {
    r->anchorMin = k.anchorMin;
    r->anchorMax = k.anchorMax;
    r->pivot = k.pivot;
    r->anchoredPosition = k.position;
    r->sizeDelta = k.sizeDelta;
    SCOPED_TRACE(k.what);
    ExpectRect(r->WorldRect(), k.expected.x, k.expected.y, k.expected.width, k.expected.height);
  }
}

TEST_F(Layout, ChildrenLayOutInsideTheirParentThroughPlainObjects) {
  SceneObject* canvas = MakeCanvas();
  SceneObject* panel = Box("Panel", canvas, 100, 100, 400, 200);
  SceneObject* group = e.CreateObject("Group", panel);  // no UIRect: passes the panel through
  SceneObject* child = e.CreateObject("Child", group);
  auto* r = child->Add<UIRect>();
  r->anchorMin = Vec2(0.5f, 0.0f);
  r->anchorMax = Vec2(1.0f, 1.0f);
  r->sizeDelta = Vec2(0, 0);
  ExpectRect(r->WorldRect(), 300, 100, 200, 200);
  EXPECT_EQ(r->GetCanvas(), canvas->Get<Canvas>());

  // The transform's local position adds to the anchored position.
  child->GetTransform().SetLocalPosition(Vec3(5, -5, 0));
  ExpectRect(r->WorldRect(), 305, 95, 200, 200);
}

TEST_F(Layout, LocalScaleScalesTheSubtreeAboutThePivot) {
  SceneObject* canvas = MakeCanvas();
  SceneObject* panel = e.CreateObject("Panel", canvas);
  auto* pr = panel->Add<UIRect>();  // 400x200 centred on the canvas, pivot in its middle
  pr->sizeDelta = Vec2(400, 200);
  SceneObject* child = Box("Child", panel, 0, 0, 100, 100);  // lower-left corner of the panel

  panel->GetTransform().SetLocalScale(Vec3(2, 2, 1));
  ExpectRect(pr->WorldRect(), 560, 340, 800, 400);
  ExpectRect(child->Get<UIRect>()->WorldRect(), 560, 340, 200, 200);
  EXPECT_NEAR(child->Get<UIRect>()->Size().x, 100.0f, 1e-4f);  // own units are unscaled

  // Scale 0 (the start of a "ScaleIn") leaves nothing to hit.
  panel->GetTransform().SetLocalScale(Vec3(0, 0, 1));
  Rect gone = child->Get<UIRect>()->WorldRect();
  EXPECT_FALSE(gone.Contains(gone.Center()));
}

TEST_F(Layout, LayoutFollowsTheScreenAndSetCanvasPositionLandsThePivot) {
  SceneObject* canvas = MakeCanvas();
  canvas->Get<Canvas>()->matchWidthOrHeight = 1.0f;
  SceneObject* corner = e.CreateObject("Corner", canvas);
  auto* cr = corner->Add<UIRect>();
  cr->anchorMin = cr->anchorMax = Vec2(1, 1);
  cr->pivot = Vec2(1, 1);
  cr->sizeDelta = Vec2(100, 100);

  Events().SetScreenSize(Vec2(2400, 1080));  // wider: the canvas grows to 2400 units
  ExpectRect(cr->WorldRect(), 2300, 980, 100, 100);

  SceneObject* panel = Box("Panel", canvas, 200, 100, 400, 400);
  panel->GetTransform().SetLocalScale(Vec3(0.5f, 0.5f, 1));
  SceneObject* marker = Box("Marker", panel, 0, 0, 10, 10);
  auto* mr = marker->Get<UIRect>();
  mr->pivot = Vec2(0.5f, 0.5f);
  mr->SetCanvasPosition(Vec2(300, 150));
  Rect m = mr->WorldRect();
  EXPECT_NEAR(m.Center().x, 300.0f, 1e-3f);
  EXPECT_NEAR(m.Center().y, 150.0f, 1e-3f);
}

TEST_F(Layout, CanvasGroupsCombineDownTheTree) {
  SceneObject* canvas = MakeCanvas();
  SceneObject* outer = Box("Outer", canvas, 0, 0, 100, 100);
  SceneObject* inner = Box("Inner", outer, 0, 0, 50, 50);
  auto* g1 = outer->Add<CanvasGroup>();
  auto* g2 = inner->Add<CanvasGroup>();
  g1->alpha = 0.5f;
  g2->alpha = 0.5f;
  auto* img = inner->Add<Image>(Color{1, 1, 1, 0.8f});
  EXPECT_NEAR(img->EffectiveAlpha(), 0.2f, 1e-6f);
  g1->interactable = false;
  EXPECT_FALSE(CanvasGroup::InteractableAt(*inner));
  EXPECT_TRUE(CanvasGroup::InteractableAt(*canvas));
  g1->SetEnabled(false);  // a switched-off group has no effect
  EXPECT_TRUE(CanvasGroup::InteractableAt(*inner));
  EXPECT_NEAR(img->EffectiveAlpha(), 0.4f, 1e-6f);
}

}  // namespace
}  // namespace engine::testing
