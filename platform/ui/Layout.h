#pragma once
// Layout that gives way: the parts of the screen the adverts take, rectangles that keep clear of
// them, and rows and columns that place their children one after another and size to them.
//
// Reserved areas are the banners on screen (AdNetwork::VisibleBanners), placed exactly as the
// window draws them (AdvertBox). A standard banner reserves its whole strip: the rows it covers,
// across the full width, at the top or bottom edge. A medium rectangle reserves its own box.
//
// Both rules work inside UIRect::FrameIn, so hit tests, the draw list and WorldRect all see the
// rectangles where they end up.
#include "platform/core/Component.h"
#include "platform/math/Math.h"

#include <optional>
#include <string>
#include <vector>

namespace engine {

class Canvas;
class Engine;
class SceneObject;
struct UIFrame;

namespace ads {
struct BannerModel;
}

// One part of the screen the interface leaves free.
struct ReservedArea {
  std::string name;  // what takes it: "banner", "medium rectangle"
  Rect box;          // where it is drawn (pixels, or canvas units once converted)
  bool strip;        // true: the box's rows are reserved across the whole width
  // The part of the screen that is reserved: the box, or its rows across `width`.
  Rect Reserved(float width) const { return strip ? Rect{0.0f, box.y, width, box.height} : box; }
};

// A 1080-line phone in landscape is about 411 dp tall: one dp is this many reference-canvas units
// (at 1920 x 1080, width and height matched half and half).
inline constexpr float kCanvasUnitsPerDp = 2.625f;

// Pixels per reference-canvas unit on a screen of this size (width and height matched half and half).
float AdvertScale(Vec2 screen);
// An advert's box in pixels (origin bottom-left) on a screen of `screen` pixels: its dp size turned
// into pixels as the interface scales, never larger than the screen, at its edge or corner.
Rect AdvertBox(const ads::BannerModel& banner, Vec2 screen);

// The adverts on screen now, in pixels (none when the engine has no ad network).
std::vector<ReservedArea> ReservedAreas(Engine& engine, Vec2 screen);
// The same in the canvas units of `canvas`.
std::vector<ReservedArea> ReservedAreas(Engine& engine, const Canvas& canvas, Vec2 screen);

enum class SafeAreaFit {
  Shrink,  // the rectangle gives up the rows of the strips it reaches into (for full-screen holders)
  Move,    // the rectangle keeps its size and moves the shortest way out of every reserved area,
           // staying on the canvas clear of the strips (for blocks of content)
};

// Keeps its object's rectangle clear of the reserved areas shown now.
class SafeArea : public Component {
 public:
  SafeAreaFit fit = SafeAreaFit::Shrink;
  float margin = 0.0f;  // canvas units kept between the rectangle and an area it gave way to
  bool moveSideways = true;  // Move: the directions it may take (a corner gauge moves along its edge)
  bool moveUpDown = true;

  // The frame `laidOut` (the object's frame before the rule) after the rule, for the reserved
  // areas given in canvas units on a canvas of `canvasSize`.
  UIFrame Apply(const UIFrame& laidOut, const std::vector<ReservedArea>& areas, Vec2 canvasSize) const;
};

enum class LayoutAxis { Horizontal, Vertical };

// A row (left to right) or column (top to bottom) of the object's shown children that carry a
// UIRect, each at its own size, centred across the axis, `spacing` apart; a hidden child leaves
// no gap. With fitToContent the object itself takes the size of its children plus the padding
// (its anchors then act as a point). A child's transform offset and scale still apply (tweens).
class LayoutGroup : public Component {
 public:
  LayoutAxis axis = LayoutAxis::Vertical;
  float spacing = 0.0f;  // canvas units between neighbours
  float paddingLeft = 0.0f, paddingRight = 0.0f, paddingTop = 0.0f, paddingBottom = 0.0f;
  bool fitToContent = true;

  // Width and height of the children laid out with spacing and padding.
  Vec2 ContentSize(const SceneObject& object) const;
  // Where the centre of `child` goes, in the frame of the group's rectangle `local`.
  Vec2 SlotCentre(const SceneObject& object, const Rect& local, const SceneObject& child) const;
};

// Size an object takes in a layout group: its group's content size when it fits to its content,
// else its own rectangle's sizeDelta (children of groups are sized, not stretched).
Vec2 PreferredSize(const SceneObject& object);
// Whether `child` is placed by the live layout group on its parent.
bool PlacedByGroup(const SceneObject& child);

// What `expect layout-clean` looks for on the screen as it is now: shown texts and controls that
// overlap (one inside another in the hierarchy does not count), that leave the screen, or that lie
// under a reserved area. Widgets wholly behind an opaque image drawn after them, or behind a veil
// drawn after them (an image over the whole screen that takes taps), are not shown.
// The screen is the event system's (EventSystem::ScreenSize). Returns the first fault found,
// naming the widgets (or the advert), or nothing.
std::optional<std::string> FindLayoutFault(Engine& engine);

}  // namespace engine
