#include "tests/platform/ui/UITestUtil.h"

#include "platform/core/SceneObject.h"
#include "platform/sdk/AdNetwork.h"
#include "platform/ui/Layout.h"

#include <memory>
#include <optional>
#include <string>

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


// ---- rows, columns and the adverts' reserved areas ----------------------------------------------

TEST_F(Layout, ColumnsAndRowsStackTheirShownChildrenAndSizeToThem) {
  SceneObject* canvas = MakeCanvas();
  SceneObject* panel = Box("Panel", canvas, 500, 300, 1, 1);  // its size comes from the column
  auto* column = panel->Add<LayoutGroup>();
  column->spacing = 10;
  column->paddingLeft = column->paddingRight = 20;
  column->paddingTop = 30;
  column->paddingBottom = 40;
  SceneObject* title = Box("Title", panel, 999, 999, 300, 50);  // a child's own place is ignored
  SceneObject* row = Box("Row", panel, 0, 0, 0, 0);
  auto* across = row->Add<LayoutGroup>();
  across->axis = LayoutAxis::Horizontal;
  across->spacing = 5;
  SceneObject* a = Box("A", row, 0, 0, 100, 60);
  SceneObject* b = Box("B", row, 0, 0, 120, 40);
  SceneObject* c = Box("C", row, 0, 0, 100, 60);

  // 370 wide (the row 100 + 5 + 120 + 5 + 100, padded 20 each side), 50 + 10 + 60 + 30 + 40 tall.
  ExpectRect(panel->Get<UIRect>()->WorldRect(), 500, 300, 370, 190);
  ExpectRect(title->Get<UIRect>()->WorldRect(), 535, 410, 300, 50);
  ExpectRect(a->Get<UIRect>()->WorldRect(), 520, 340, 100, 60);
  ExpectRect(b->Get<UIRect>()->WorldRect(), 625, 350, 120, 40);  // centred across the row
  ExpectRect(c->Get<UIRect>()->WorldRect(), 750, 340, 100, 60);

  // A hidden child leaves no gap, and the groups shrink around what is left.
  b->Hide();
  ExpectRect(panel->Get<UIRect>()->WorldRect(), 500, 300, 340, 190);
  ExpectRect(c->Get<UIRect>()->WorldRect(), 672.5f, 340, 100, 60);
  title->Hide();
  ExpectRect(panel->Get<UIRect>()->WorldRect(), 500, 300, 245, 130);
  // A tween's offset still moves a placed child.
  c->GetTransform().SetLocalPosition(Vec3(0, 7, 0));
  ExpectRect(c->Get<UIRect>()->WorldRect(), 625, 347, 100, 60);
}

class ReservedLayout : public UIFixture {
 protected:
  ReservedLayout() {
    Net().SetLatency(0.0);
    Events().SetScreenSize(Vec2(1920, 1080));
  }
  ads::AdNetwork& Net() { return e.GetService<ads::AdNetwork>(); }
  std::shared_ptr<ads::BannerView> Show(ads::AdSize size, ads::AdPosition position) {
    auto view = ads::BannerView::Create(std::string(ads::test_units::Banner), size, position);
    view->LoadAd({});
    view->Show();
    Frames(2);
    EXPECT_TRUE(view->OnScreen());
    return view;
  }
  SceneObject* Fill(const char* name, SceneObject* parent) {
    SceneObject* o = e.CreateObject(name, parent);
    o->Add<UIRect>()->Stretch();
    return o;
  }
  SceneObject* Widget(const char* name, SceneObject* parent, float x, float y, float w, float h) {
    SceneObject* o = Box(name, parent, x, y, w, h);
    o->Add<Image>();
    o->Add<Button>();
    return o;
  }
};

TEST_F(ReservedLayout, AdvertBoxesScaleWithTheScreenAndStayOnIt) {
  struct Case {
    ads::AdSize size;
    ads::AdPosition position;
    Vec2 screen;
    Rect box;
  };
  const Case cases[] = {
      // 320 x 50 dp at 2.625 units a dp, at the reference size: 840 x 131 pixels.
      {ads::AdSize::Banner(), ads::AdPosition::Top, {1920, 1080}, {540, 949, 840, 131}},
      {ads::AdSize::Banner(), ads::AdPosition::Bottom, {960, 540}, {270, 0, 420, 66}},
      {ads::AdSize::MediumRectangle(), ads::AdPosition::TopLeft, {1920, 1080}, {0, 424, 788, 656}},
      // A flat screen: the medium rectangle shrinks to its height.
      {ads::AdSize::MediumRectangle(), ads::AdPosition::Center, {800, 120}, {328, 0, 144, 120}},
  };
  for (const Case& c : cases) {
    Rect box = AdvertBox(ads::BannerModel{ads::AdFormat::Banner, "", c.size, c.position}, c.screen);
    ExpectRect(box, c.box.x, c.box.y, c.box.width, c.box.height, 0.5f);
  }
}

TEST_F(ReservedLayout, SafeAreasGiveUpBannerStripsAndBlocksMoveOutOfTheMediumRectangle) {
  SceneObject* canvas = MakeCanvas();
  canvas->Get<Canvas>()->matchWidthOrHeight = 0.5f;
  SceneObject* safe = Fill("Safe", canvas);
  safe->Add<SafeArea>()->fit = SafeAreaFit::Shrink;
  SceneObject* block = Box("Block", safe, 400, 500, 600, 200);
  auto* move = block->Add<SafeArea>();
  move->fit = SafeAreaFit::Move;
  move->margin = 10;
  ExpectRect(safe->Get<UIRect>()->WorldRect(), 0, 0, 1920, 1080);

  // A banner at the bottom takes its strip across the whole width.
  auto banner = Show(ads::AdSize::Banner(), ads::AdPosition::Bottom);
  ExpectRect(safe->Get<UIRect>()->WorldRect(), 0, 131, 1920, 949, 0.5f);
  ExpectRect(block->Get<UIRect>()->WorldRect(), 400, 631, 600, 200, 0.5f);
  banner->SetPosition(ads::AdPosition::Top);
  ExpectRect(safe->Get<UIRect>()->WorldRect(), 0, 0, 1920, 949, 0.5f);
  banner->Hide();

  // The medium rectangle (x < 788, y > 424) pushes the block the shortest way out, with its margin:
  // down by 286 rather than right by 398.
  auto medium = Show(ads::AdSize::MediumRectangle(), ads::AdPosition::TopLeft);
  ExpectRect(block->Get<UIRect>()->WorldRect(), 400, 214, 600, 200, 0.5f);
  // Held to its row, it goes right.
  move->moveUpDown = false;
  ExpectRect(block->Get<UIRect>()->WorldRect(), 798, 500, 600, 200, 0.5f);
  medium->Hide();
  ExpectRect(block->Get<UIRect>()->WorldRect(), 400, 500, 600, 200);
}

TEST_F(ReservedLayout, TheLayoutCheckNamesOverlapsWidgetsOffScreenAndUnderAdverts) {
  SceneObject* canvas = MakeCanvas();
  SceneObject* a = Widget("A", canvas, 100, 100, 200, 100);
  SceneObject* caption = Box("Caption", a, 0, 0, 200, 100);
  caption->Add<Text>("PLAY");
  SceneObject* b = Widget("B", canvas, 600, 100, 200, 100);
  EXPECT_EQ(FindLayoutFault(e), std::nullopt) << "a caption on its button is not an overlap";

  b->Get<UIRect>()->anchoredPosition = Vec2(250, 150);
  EXPECT_EQ(FindLayoutFault(e), std::optional<std::string>("Canvas/A overlaps Canvas/B"));
  // Wholly behind an opaque card drawn after it, B is not shown; a see-through card hides nothing.
  SceneObject* card = Box("Card", canvas, 240, 140, 300, 200);
  auto* face = card->Add<Image>(Color{0.1f, 0.1f, 0.1f, 1.0f});
  EXPECT_EQ(FindLayoutFault(e), std::nullopt);
  face->color.a = 0.5f;
  EXPECT_TRUE(FindLayoutFault(e));
  card->Hide();
  // A dimmed veil over the whole screen that takes taps puts what lies behind out of play; the
  // modal's own widgets on it are still checked. A veil that lets taps through hides nothing.
  SceneObject* veil = Box("Veil", canvas, 0, 0, 1920, 1080);
  auto* dim = veil->Add<Image>(Color{0.0f, 0.0f, 0.0f, 0.6f});
  EXPECT_EQ(FindLayoutFault(e), std::nullopt);
  Widget("Claim", veil, 900, 500, 200, 100);
  SceneObject* close = Widget("Close", veil, 1000, 520, 200, 100);
  EXPECT_EQ(FindLayoutFault(e), std::optional<std::string>("Canvas/Veil/Claim overlaps Canvas/Veil/Close"));
  close->Hide();
  dim->raycastTarget = false;
  EXPECT_EQ(FindLayoutFault(e), std::optional<std::string>("Canvas/A overlaps Canvas/B"));
  veil->Hide();

  b->Get<UIRect>()->anchoredPosition = Vec2(1800, 100);
  EXPECT_EQ(FindLayoutFault(e), std::optional<std::string>("Canvas/B leaves the 1920x1080 screen (at 1800,100, 200x100 pixels)"));
  b->Get<UIRect>()->anchoredPosition = Vec2(900, 20);
  // An empty text is not shown; the banner's box (not its whole strip) is what a widget must not be under.
  caption->Get<Text>()->text = "";
  auto banner = Show(ads::AdSize::Banner(), ads::AdPosition::Bottom);
  EXPECT_EQ(FindLayoutFault(e), std::optional<std::string>("Canvas/B lies under the banner"));
  b->Hide();
  EXPECT_EQ(FindLayoutFault(e), std::nullopt) << "A is beside the banner, in its strip but not under it";
}

}  // namespace
}  // namespace engine::testing
