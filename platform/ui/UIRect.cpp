/*
 * Computes where interface objects lie, as frames that map an object's own units to canvas units.
 * FrameOf climbs to the nearest Canvas, whose RootFrame starts the chain, and applies FrameIn
 * level by level on the way back down. WorldRect, Size and SetCanvasPosition work from those
 * frames, which are computed afresh on each call. The CanvasGroup queries climb the parents too,
 * combining fades and locks.
 */
#include "platform/ui/UIRect.h"

#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/log/Log.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Layout.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Layout root for rectangles that have no canvas above them.
UIFrame DefaultFrame() {
  UIFrame f;
  f.local = Rect{0.0f, 0.0f, 1920.0f, 1080.0f};
  return f;
}

}  // namespace

Vec2 UIFrame::FromCanvas(Vec2 p) const {
  Vec2 out = p - offset;
  // An axis scaled to zero has no inverse, so its points all map to 0 instead of infinity or NaN.
  out.x = scale.x != 0.0f ? out.x / scale.x : 0.0f;
  out.y = scale.y != 0.0f ? out.y / scale.y : 0.0f;
  return out;
}

Rect UIFrame::CanvasRect() const {
  Vec2 a = ToCanvas(Vec2(local.x, local.y));
  Vec2 b = ToCanvas(Vec2(local.XMax(), local.YMax()));
  // A negative scale swaps the corners: x from -50 to 50 at scale -1 gives a.x = 50 and b.x = -50.
  Vec2 lo = glm::min(a, b), hi = glm::max(a, b);
  return Rect{lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

// ---- UIRect -----------------------------------------------------------------------------------

void UIRect::Stretch() {
  anchorMin = Vec2(0.0f, 0.0f);
  anchorMax = Vec2(1.0f, 1.0f);
  sizeDelta = Vec2(0.0f, 0.0f);
  anchoredPosition = Vec2(0.0f, 0.0f);
}

Vec2 UIRect::LocalScale() const {
  Vec3 s = GetTransform().LocalScale();
  return Vec2(s.x, s.y);
}

UIFrame UIRect::FrameIn(const SceneObject& object, const UIFrame& parent) {
  const UIRect* r = object.Get<UIRect>();
  if (!r) return parent;  // plain objects pass their parent's rectangle through
  const Rect& p = parent.local;
  Vec3 lp = object.GetTransform().LocalPosition();
  Vec2 size, pivotPos;
  if (PlacedByGroup(object)) {
    // The parent's row or column places it at its own size; its anchors do not count.
    size = PreferredSize(object);
    Vec2 centre = object.Parent()->Get<LayoutGroup>()->SlotCentre(*object.Parent(), p, object);
    // The slot gives the centre but a frame hangs from its pivot: with pivot x 0 and width 100,
    // the pivot goes 50 units left of the centre.
    pivotPos = centre + (r->pivot - Vec2(0.5f)) * size + Vec2(lp.x, lp.y);
  } else {
    Vec2 lo(p.x + p.width * r->anchorMin.x, p.y + p.height * r->anchorMin.y);
    Vec2 hi(p.x + p.width * r->anchorMax.x, p.y + p.height * r->anchorMax.y);
    const LayoutGroup* group = object.Get<LayoutGroup>();
    // Anchors 0 to 1 in a 1920-wide parent with sizeDelta.x -40 give a width of 1880.
    size = group && group->Enabled() && group->fitToContent ? group->ContentSize(object) : (hi - lo) + r->sizeDelta;
    pivotPos = lo + (hi - lo) * r->pivot + r->anchoredPosition + Vec2(lp.x, lp.y);
  }
  Vec3 ls = object.GetTransform().LocalScale();

  UIFrame f;
  f.scale = parent.scale * Vec2(ls.x, ls.y);
  f.offset = parent.ToCanvas(pivotPos);
  // Puts the pivot at the origin, so scaling leaves it in place: width 200 with pivot x 0.25 spans
  // -50 to 150.
  f.local = Rect{-size.x * r->pivot.x, -size.y * r->pivot.y, size.x, size.y};
  f.canvas = parent.canvas;
  f.screen = parent.screen;
  // Runs last because the rule adjusts a finished frame. Without a canvas there are no units to
  // convert the adverts into, so it is skipped.
  if (const SafeArea* safe = object.Get<SafeArea>(); safe && safe->Enabled() && f.canvas) {
    std::vector<ReservedArea> areas = ReservedAreas(Eng(), *f.canvas, f.screen);
    if (!areas.empty()) f = safe->Apply(f, areas, f.canvas->Size(f.screen));
  }
  return f;
}

UIFrame UIRect::FrameOf(const SceneObject& object, Vec2 screen) {
  // The climb ends here, so parents above a canvas do not affect its layout.
  if (const Canvas* c = object.Get<Canvas>()) return c->RootFrame(screen);
  const SceneObject* parent = object.Parent();
  UIFrame above = parent ? FrameOf(*parent, screen) : DefaultFrame();
  return FrameIn(object, above);
}

Rect UIRect::WorldRect() const {
  Vec2 screen = Eng().GetService<EventSystem>().ScreenSize();
  return FrameOf(*Owner(), screen).CanvasRect();
}

Vec2 UIRect::Size() const {
  Vec2 screen = Eng().GetService<EventSystem>().ScreenSize();
  const Rect& r = FrameOf(*Owner(), screen).local;
  return Vec2(r.width, r.height);
}

Canvas* UIRect::GetCanvas() const { return Owner()->GetInParents<Canvas>(true); }

void UIRect::SetCanvasPosition(Vec2 canvasPoint) {
  Vec2 screen = Eng().GetService<EventSystem>().ScreenSize();
  const SceneObject* parent = Owner()->Parent();
  UIFrame above = parent ? FrameOf(*parent, screen) : DefaultFrame();
  Vec2 now = FrameIn(*Owner(), above).offset;  // the pivot in canvas units
  Vec2 wanted = above.FromCanvas(canvasPoint);
  Vec2 current = above.FromCanvas(now);
  // The difference is taken in the parent's units, which anchoredPosition uses: under a parent
  // scaled by 2, a move of 100 canvas units adds 50.
  anchoredPosition += wanted - current;
}

// ---- Canvas -----------------------------------------------------------------------------------

float Canvas::ScaleFactor(Vec2 screen) const {
  if (!(screen.x > 0.0f && screen.y > 0.0f) || !(referenceResolution.x > 0.0f && referenceResolution.y > 0.0f)) {
    log::Error("Canvas {}: screen {}x{} or reference resolution {}x{} is not positive; using scale 1",
               Owner() ? Owner()->Name() : std::string("?"), screen.x, screen.y, referenceResolution.x,
               referenceResolution.y);
    return 1.0f;
  }
  // Blend in log space, so halfway between a 2x wider and a 2x taller screen is exactly 1.
  float match = Clamp01(matchWidthOrHeight);
  // A 3840x1080 screen against 1920x1080 gives logs 1 and 0; a match of 0.5 blends them to 0.5, a
  // scale of about 1.414.
  float logW = std::log2(screen.x / referenceResolution.x);
  float logH = std::log2(screen.y / referenceResolution.y);
  return std::exp2(logW + (logH - logW) * match);
}

Vec2 Canvas::Size(Vec2 screen) const {
  float s = ScaleFactor(screen);
  // ScaleFactor has fallen back to 1 here, and dividing would pass on the bad screen size.
  if (!(screen.x > 0.0f && screen.y > 0.0f)) return referenceResolution;
  return screen / s;
}

Vec2 Canvas::Size() const { return Size(Eng().GetService<EventSystem>().ScreenSize()); }

UIFrame Canvas::RootFrame(Vec2 screen) const {
  UIFrame f;
  Vec2 size = Size(screen);
  f.local = Rect{0.0f, 0.0f, size.x, size.y};
  f.canvas = this;
  f.screen = screen;
  return f;
}

// ---- CanvasGroup ------------------------------------------------------------------------------

float CanvasGroup::AlphaAt(const SceneObject& object) {
  // Each alpha is clamped before multiplying, so a group set to 2 cannot undo a parent's 0.5; two
  // groups at 0.5 give 0.25.
  float a = 1.0f;
  for (const SceneObject* o = &object; o; o = o->Parent())
    for (auto* g : o->GetAll<CanvasGroup>())
      if (g->Enabled()) a *= Clamp01(g->alpha);
  return a;
}

bool CanvasGroup::InteractableAt(const SceneObject& object) {
  // Starts at the object itself, so its own groups count as well.
  for (const SceneObject* o = &object; o; o = o->Parent())
    for (auto* g : o->GetAll<CanvasGroup>())
      if (g->Enabled() && !g->interactable) return false;
  return true;
}

bool CanvasGroup::RaycastsAt(const SceneObject& object) {
  for (const SceneObject* o = &object; o; o = o->Parent())
    for (auto* g : o->GetAll<CanvasGroup>())
      if (g->Enabled() && !g->blocksRaycasts) return false;
  return true;
}

}  // namespace engine
