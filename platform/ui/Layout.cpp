/*
 * Works out which parts of the screen adverts cover, how a safe area shrinks or moves away from
 * them, and where rows and columns put their children. FindLayoutFault then checks the outcome,
 * comparing the draw list with the screen, the advert boxes and itself. Rectangles start at their
 * lower left corner and y grows upwards. Advert boxes are computed in screen pixels while SafeArea
 * works in canvas units, so the ReservedAreas overload that takes a canvas divides by its scale
 * factor.
 */
#include "platform/ui/Layout.h"

#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/sdk/AdNetwork.h"
#include "platform/ui/Controls.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/UIRect.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Pixels of slack in the layout check: the window rounds rectangles to whole pixels.
constexpr float kSlackPixels = 0.5f;

// The overlap must exceed `slack` on both axes, so rectangles that merely touch do not intersect.
// Example: x spans 0..10 and 9.7..20 share 0.3, which a slack of 0.5 ignores.
bool Intersects(const Rect& a, const Rect& b, float slack = 0.0f) {
  float w = std::min(a.XMax(), b.XMax()) - std::max(a.x, b.x);
  float h = std::min(a.YMax(), b.YMax()) - std::max(a.y, b.y);
  return w > slack && h > slack;
}

bool Inside(const Rect& inner, const Rect& outer, float slack) {
  return inner.x >= outer.x - slack && inner.y >= outer.y - slack && inner.XMax() <= outer.XMax() + slack &&
         inner.YMax() <= outer.YMax() + slack;
}

Rect Grown(const Rect& r, float by) { return Rect{r.x - by, r.y - by, r.width + 2.0f * by, r.height + 2.0f * by}; }

Rect Shifted(const Rect& r, Vec2 by) { return Rect{r.x + by.x, r.y + by.y, r.width, r.height}; }

// Asks for the child's own active flag, not its parents', so a group measures the same while it is
// hidden as when it is shown.
bool Participates(const SceneObject& child) { return child.ActiveSelf() && child.Get<UIRect>() != nullptr; }

// An object counts as being under itself.
bool IsUnder(const SceneObject* o, const SceneObject* ancestor) {
  for (; o; o = o->Parent())
    if (o == ancestor) return true;
  return false;
}

}  // namespace

// ---- adverts --------------------------------------------------------------------------------------

float AdvertScale(Vec2 screen) {
  // Averaging the logarithms gives the geometric mean of the two ratios: 3840x1080 yields 1 and 0,
  // so the scale is 2^0.5, about 1.41. The lower bound of 1 pixel keeps the logarithm finite.
  float w = std::log2(std::max(screen.x, 1.0f) / 1920.0f);
  float h = std::log2(std::max(screen.y, 1.0f) / 1080.0f);
  return std::exp2(0.5f * (w + h));
}

Rect AdvertBox(const ads::BannerModel& banner, Vec2 screen) {
  const float fw = screen.x, fh = screen.y;
  // At least 1, as both sides are divisors below.
  const float dw = static_cast<float>(std::max(banner.size.width, 1));
  const float dh = static_cast<float>(std::max(banner.size.height, 1));
  // Never larger than the screen: a medium rectangle on a flat window shrinks to fit.
  const float perDp = std::min({kCanvasUnitsPerDp * AdvertScale(screen), fw / dw, fh / dh});
  // Example of the cap: a 300x250 advert on a 1200x200 screen has fh / dh = 0.8, so the box is at
  // most 240x200.
  const float w = std::round(dw * perDp), h = std::round(dh * perDp);
  const float left = 0.0f, centre = std::round((fw - w) * 0.5f), right = fw - w;
  const float bottom = 0.0f, middle = std::round((fh - h) * 0.5f), top = fh - h;
  switch (banner.position) {
    case ads::AdPosition::Top: return Rect{centre, top, w, h};
    case ads::AdPosition::Bottom: return Rect{centre, bottom, w, h};
    case ads::AdPosition::TopLeft: return Rect{left, top, w, h};
    case ads::AdPosition::TopRight: return Rect{right, top, w, h};
    case ads::AdPosition::BottomLeft: return Rect{left, bottom, w, h};
    case ads::AdPosition::BottomRight: return Rect{right, bottom, w, h};
    // Center leaves the switch for the return below, which also serves any value without a case.
    case ads::AdPosition::Center: break;
  }
  return Rect{centre, middle, w, h};
}

std::vector<ReservedArea> ReservedAreas(Engine& engine, Vec2 screen) {
  std::vector<ReservedArea> areas;
  const auto* network = engine.FindService<ads::AdNetwork>();
  if (!network) return areas;
  for (const ads::BannerModel& banner : network->VisibleBanners()) {
    // The last field is the strip flag. SafeAreaFit::Shrink gives way to strips alone, while
    // moving avoids medium rectangles as well.
    bool medium = banner.format == ads::AdFormat::MediumRectangle;
    areas.push_back(ReservedArea{medium ? "medium rectangle" : "banner", AdvertBox(banner, screen), !medium});
  }
  return areas;
}

std::vector<ReservedArea> ReservedAreas(Engine& engine, const Canvas& canvas, Vec2 screen) {
  std::vector<ReservedArea> areas = ReservedAreas(engine, screen);
  const float s = canvas.ScaleFactor(screen);
  for (ReservedArea& a : areas) a.box = Rect{a.box.x / s, a.box.y / s, a.box.width / s, a.box.height / s};
  return areas;
}

// ---- safe area -------------------------------------------------------------------------------------

UIFrame SafeArea::Apply(const UIFrame& laidOut, const std::vector<ReservedArea>& areas, Vec2 canvasSize) const {
  UIFrame f = laidOut;
  const Rect r = laidOut.CanvasRect();
  // A negative margin counts as none.
  const float m = std::max(margin, 0.0f);
  if (fit == SafeAreaFit::Shrink) {
    float bottom = r.y, top = r.YMax();
    for (const ReservedArea& a : areas) {
      // An area that does not touch the rectangle as laid out changes nothing, not even by the
      // margin.
      if (!a.strip || !Intersects(r, a.Reserved(canvasSize.x))) continue;
      // The half in which the advert's centre lies decides which edge gives way. Example: a
      // rectangle with y 0..1000, an advert at 0..100 and a margin of 10: the centre 50 lies below
      // 500, so bottom becomes 110.
      if (a.box.Center().y >= r.Center().y)
        top = std::min(top, a.box.y - m);
      else
        bottom = std::max(bottom, a.box.YMax() + m);
    }
    // Strips at both ends can push the edges past each other. The height then becomes zero;
    // without this line the abs below would turn the negative height into a positive one.
    if (top < bottom) top = bottom;
    Vec2 lo = laidOut.FromCanvas(Vec2(r.x, bottom)), hi = laidOut.FromCanvas(Vec2(r.XMax(), top));
    f.local = Rect{std::min(lo.x, hi.x), std::min(lo.y, hi.y), std::abs(hi.x - lo.x), std::abs(hi.y - lo.y)};
    return f;
  }

  // Move: the shortest shift, out of one area and then, if need be, out of a second, that leaves
  // the rectangle clear of every area and on the canvas.
  std::vector<Rect> blocked;
  // Growing the areas by the margin builds the distance into the plain intersection test.
  for (const ReservedArea& a : areas) blocked.push_back(Grown(a.Reserved(canvasSize.x), m));
  const Rect canvasRect{0.0f, 0.0f, canvasSize.x, canvasSize.y};
  auto clear = [&](Vec2 shift) {
    Rect moved = Shifted(r, shift);
    // The small tolerance absorbs rounding when a shift lines the rectangle up with the canvas
    // edge.
    if (!Inside(moved, canvasRect, 0.01f)) return false;
    for (const Rect& b : blocked)
      if (Intersects(moved, b)) return false;
    return true;
  };
  if (clear(Vec2(0.0f))) return f;
  std::vector<Vec2> candidates{Vec2(0.0f)};
  std::optional<Vec2> best;
  // Round one tries single pushes. Those that are not clear become the starting points of round
  // two, which runs only if round one found nothing. Within a round the shortest total shift wins.
  for (int round = 0; round < 2; ++round) {
    std::vector<Vec2> next;
    for (Vec2 c : candidates) {
      Rect moved = Shifted(r, c);
      for (const Rect& b : blocked) {
        if (!Intersects(moved, b)) continue;
        // The four shifts that just bring the rectangle past one side of the area. Example: x
        // 100..300 against an area at 250..400 gives 300 to the right or -50, that is 50 to the
        // left.
        const Vec2 pushes[] = {Vec2(b.XMax() - moved.x, 0.0f), Vec2(b.x - moved.XMax(), 0.0f),
                               Vec2(0.0f, b.YMax() - moved.y), Vec2(0.0f, b.y - moved.YMax())};
        for (int k = 0; k < 4; ++k) {
          // Pushes 0 and 1 are sideways, 2 and 3 vertical; the order of the array matters here.
          if (k < 2 ? !moveSideways : !moveUpDown) continue;
          Vec2 s = c + pushes[k];
          if (clear(s)) {
            if (!best || glm::length(s) < glm::length(*best)) best = s;
          } else {
            next.push_back(s);
          }
        }
      }
    }
    if (best) break;
    candidates = std::move(next);
  }
  // If no shift works, the frame stays where it was laid out.
  if (best) f.offset += *best;
  return f;
}

// ---- rows and columns ------------------------------------------------------------------------------

Vec2 PreferredSize(const SceneObject& object) {
  // ContentSize calls back here for the children, so nested fitting groups are measured from the
  // innermost outwards.
  if (const LayoutGroup* g = object.Get<LayoutGroup>(); g && g->Enabled() && g->fitToContent) return g->ContentSize(object);
  if (const UIRect* r = object.Get<UIRect>()) return r->sizeDelta;
  return Vec2(0.0f);
}

// Does not ask whether the child is active: a hidden child still belongs to the group, and
// SlotCentre has an answer for it.
bool PlacedByGroup(const SceneObject& child) {
  const SceneObject* parent = child.Parent();
  if (!parent || !child.Get<UIRect>()) return false;
  const LayoutGroup* g = parent->Get<LayoutGroup>();
  return g && g->Enabled();
}

Vec2 LayoutGroup::ContentSize(const SceneObject& object) const {
  const bool row = axis == LayoutAxis::Horizontal;
  float along = 0.0f, across = 0.0f;
  int n = 0;
  for (size_t i = 0; i < object.ChildCount(); ++i) {
    const SceneObject& c = *object.Child(i);
    if (!Participates(c)) continue;
    Vec2 s = PreferredSize(c);
    along += row ? s.x : s.y;
    across = std::max(across, row ? s.y : s.x);
    ++n;
  }
  // Spacing goes between children, and without the test an empty group would come out one spacing
  // too small. Example: a row of 100x40 and 60x50 with spacing 10 and paddings of 5 is 100 + 60 +
  // 10 = 170 by 50, so 180x60 in all.
  if (n > 1) along += spacing * static_cast<float>(n - 1);
  Vec2 size = row ? Vec2(along, across) : Vec2(across, along);
  return size + Vec2(paddingLeft + paddingRight, paddingTop + paddingBottom);
}

Vec2 LayoutGroup::SlotCentre(const SceneObject& object, const Rect& local, const SceneObject& child) const {
  const bool row = axis == LayoutAxis::Horizontal;
  const float midX = local.x + paddingLeft + (local.width - paddingLeft - paddingRight) * 0.5f;
  const float midY = local.y + paddingBottom + (local.height - paddingTop - paddingBottom) * 0.5f;
  // Rows run from the left edge, columns from the top edge.
  float at = row ? local.x + paddingLeft : local.YMax() - paddingTop;
  // Must skip the same children and use the same sizes as ContentSize, or the slots of a fitted
  // group would not fill it. Example: a row from x 0 without padding, spacing 10, widths 100 and
  // 60: the second child starts at 110 and its centre is 140.
  for (size_t i = 0; i < object.ChildCount(); ++i) {
    const SceneObject& c = *object.Child(i);
    if (!Participates(c)) continue;
    Vec2 s = PreferredSize(c);
    if (&c == &child) return row ? Vec2(at + s.x * 0.5f, midY) : Vec2(midX, at - s.y * 0.5f);
    // Columns go down, so y falls by the child's height plus the spacing.
    at += row ? s.x + spacing : -(s.y + spacing);
  }
  return Vec2(midX, midY);  // a hidden child: where it would go alone
}

// ---- the layout check -------------------------------------------------------------------------------

std::optional<std::string> FindLayoutFault(Engine& engine) {
  // All comparisons below are made in screen pixels, since canvases may differ in scale. The first
  // fault found is returned and the rest go unreported.
  EventSystem& events = engine.GetService<EventSystem>();
  const Vec2 screen = events.ScreenSize();
  const std::vector<UIDrawItem> items = events.DrawList();

  struct Widget {
    SceneObject* object;
    Rect pixels;
    size_t last;  // the last draw item of the object
  };
  std::vector<Widget> widgets;
  auto pixelsOf = [](const UIDrawItem& item) {
    const float s = item.scaleFactor;
    return Rect{item.rect.x * s, item.rect.y * s, item.rect.width * s, item.rect.height * s};
  };
  for (size_t i = 0; i < items.size(); ++i) {
    const UIDrawItem& item = items[i];
    // The graphics of one object share its rectangle, so the object is entered once and later
    // graphics just advance `last`.
    auto known = std::find_if(widgets.begin(), widgets.end(), [&](const Widget& w) { return w.object == item.object; });
    if (known != widgets.end()) {
      known->last = i;
      continue;
    }
    // Text that can be read and objects with a live control count as widgets. An image alone does
    // not, so it may overlap others or leave the screen.
    bool shown = false;
    if (const auto* text = dynamic_cast<const Text*>(item.graphic))
      shown = !text->text.empty() && item.color.a > 0.01f;
    // Uses the alpha of the groups without the graphic's own, so a control whose graphic is
    // transparent still counts.
    for (const Selectable* s : item.object->GetAll<Selectable>()) shown = shown || (s->IsLive() && item.alpha > 0.01f);
    if (shown) widgets.push_back(Widget{item.object, pixelsOf(item), i});
  }

  // Wholly behind an opaque image drawn later (not one of its own parts), or behind a veil drawn
  // later (an image over the whole screen that takes taps: a modal's dimmed backdrop, behind which
  // the screen is out of play): not shown.
  const Rect screenRect{0.0f, 0.0f, screen.x, screen.y};
  std::erase_if(widgets, [&](const Widget& w) {
    for (size_t k = w.last + 1; k < items.size(); ++k) {
      const UIDrawItem& cover = items[k];
      const auto* image = dynamic_cast<const Image*>(cover.graphic);
      if (!image || IsUnder(cover.object, w.object)) continue;
      const Rect over = pixelsOf(cover);
      const bool veil = image->raycastTarget && cover.color.a > 0.01f && Inside(screenRect, over, kSlackPixels);
      // An ordinary image hides from alpha 0.99 up, a veil from just above 0.01. Either must
      // contain the whole widget: one that is partly covered stays in the list and is checked
      // below.
      if (cover.color.a < 0.99f && !veil) continue;
      if (Inside(w.pixels, over, kSlackPixels)) return true;
    }
    return false;
  });

  const std::vector<ReservedArea> areas = ReservedAreas(engine, screen);
  for (size_t i = 0; i < widgets.size(); ++i) {
    const Widget& w = widgets[i];
    if (!Inside(w.pixels, screenRect, kSlackPixels))
      return fmt::format("{} leaves the {}x{} screen (at {:.0f},{:.0f}, {:.0f}x{:.0f} pixels)", w.object->Path(), screen.x,
                         screen.y, w.pixels.x, w.pixels.y, w.pixels.width, w.pixels.height);
    for (const ReservedArea& a : areas)
      if (Intersects(w.pixels, a.box, kSlackPixels))
        return fmt::format("{} lies under the {}", w.object->Path(), a.name);
    // Visits each pair once, and `v` is the one drawn earlier. Widgets on one branch of the
    // hierarchy may overlap, as a caption does with its button.
    for (size_t j = 0; j < i; ++j) {
      const Widget& v = widgets[j];
      if (IsUnder(w.object, v.object) || IsUnder(v.object, w.object)) continue;
      if (Intersects(w.pixels, v.pixels, kSlackPixels)) return fmt::format("{} overlaps {}", v.object->Path(), w.object->Path());
    }
  }
  return std::nullopt;
}

}  // namespace engine
