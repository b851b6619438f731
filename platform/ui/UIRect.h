#pragma once
// Layout of interface objects: rectangles anchored inside their parent's rectangle, canvases that
// map a reference resolution onto the screen, and canvas groups that fade and lock a subtree.
//
// Units and axes: canvas units, origin at the bottom-left corner of the canvas, x right, y up.
// Screen positions given to the UI are pixels with the same orientation (origin bottom-left);
// a front end whose window reports y downwards flips it before calling in.
//
// A rectangle's pivot sits at  lerp(anchorMin point, anchorMax point, pivot) + anchoredPosition
// + the x, y of the transform's local position; its size is the anchor span plus sizeDelta; the
// transform's local scale (x, y) scales it, and everything below it, about the pivot. A
// LayoutGroup on the parent places the rectangle instead of its anchors, and a SafeArea moves or
// shrinks it clear of the adverts on screen (platform/ui/Layout.h). Objects
// in between without a UIRect are passed through. The root of a tree is the object carrying the
// Canvas: its rectangle is the whole canvas.
#include "platform/core/Component.h"
#include "platform/math/Math.h"

namespace engine {

class SceneObject;
class Canvas;

// A 2D mapping local -> canvas units: p' = scale * p + offset (no rotation or shear).
struct UIFrame {
  Vec2 scale{1.0f, 1.0f};
  Vec2 offset{0.0f, 0.0f};
  Rect local;  // the object's rectangle in its own frame (its pivot at the origin)
  const Canvas* canvas = nullptr;  // the canvas laying it out (none above: the default frame)
  Vec2 screen{0.0f, 0.0f};         // screen pixels that canvas is laid out for

  Vec2 ToCanvas(Vec2 p) const { return scale * p + offset; }
  Vec2 FromCanvas(Vec2 p) const;
  // The local rectangle in canvas units, with a non-negative width and height.
  Rect CanvasRect() const;
};

class UIRect : public Component {
 public:
  Vec2 anchorMin{0.5f, 0.5f};       // lower-left anchor, fractions (0..1) of the parent rectangle
  Vec2 anchorMax{0.5f, 0.5f};       // upper-right anchor, fractions of the parent rectangle
  Vec2 pivot{0.5f, 0.5f};           // point of this rectangle that is placed (fractions of its size)
  Vec2 anchoredPosition{0.0f, 0.0f};  // pivot offset from its anchor point, canvas units
  Vec2 sizeDelta{100.0f, 100.0f};   // size added to the anchor span, canvas units

  // Fills the parent: anchors 0..1, no size delta, no offset.
  void Stretch();
  void SetAnchors(Vec2 min, Vec2 max) { anchorMin = min, anchorMax = max; }
  // x, y of the object's local scale (tween scale animations change it).
  Vec2 LocalScale() const;

  // The rectangle in canvas units, through every parent, at the current screen size.
  Rect WorldRect() const;
  // Width and height in this object's own units (before any scale).
  Vec2 Size() const;
  // The canvas this rectangle lays out in (the nearest one above, itself included), or nullptr.
  Canvas* GetCanvas() const;
  // Moves the pivot onto a canvas point (adjusts anchoredPosition; the transform's offset stays).
  void SetCanvasPosition(Vec2 canvasPoint);

  // Frame of `object` laid out inside the parent frame `parent` (the traversal step of layout).
  static UIFrame FrameIn(const SceneObject& object, const UIFrame& parent);
  // Frame of any object of a UI tree, computed through its parents at screen size `screen`.
  static UIFrame FrameOf(const SceneObject& object, Vec2 screen);
};

enum class CanvasRenderMode { ScreenSpace };

class Canvas : public Component {
 public:
  Vec2 referenceResolution{1920.0f, 1080.0f};  // canvas size the interface is designed for
  float matchWidthOrHeight = 0.0f;  // 0: scale with the screen width, 1: with the height, between: blend
  int sortOrder = 0;                // higher draws on top and is hit first
  CanvasRenderMode renderMode = CanvasRenderMode::ScreenSpace;

  // Screen pixels per canvas unit for a screen of this size.
  float ScaleFactor(Vec2 screen) const;
  // Canvas size in canvas units for this screen (the reference resolution stretched to its aspect).
  Vec2 Size(Vec2 screen) const;
  Vec2 Size() const;  // at the current screen size (EventSystem::ScreenSize)
  Vec2 ScreenToCanvas(Vec2 pixels, Vec2 screen) const { return pixels / ScaleFactor(screen); }
  Vec2 CanvasToScreen(Vec2 point, Vec2 screen) const { return point * ScaleFactor(screen); }
  // The frame of the canvas itself: identity, rectangle (0, 0, Size(screen)).
  UIFrame RootFrame(Vec2 screen) const;
};

// Fades and locks everything under its object. Groups above multiply their alpha; any one that
// is not interactable or does not block raycasts switches that off for the whole subtree.
class CanvasGroup : public Component {
 public:
  float alpha = 1.0f;          // 0..1, multiplies the alpha of every graphic below
  bool interactable = true;    // false: controls below ignore taps and read as not interactable
  bool blocksRaycasts = true;  // false: pointers pass through everything below

  // The combined effect of the live groups on `object` and its parents.
  static float AlphaAt(const SceneObject& object);
  static bool InteractableAt(const SceneObject& object);
  static bool RaycastsAt(const SceneObject& object);
};

}  // namespace engine
