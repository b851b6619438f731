#pragma once
// Pointer routing for the interface, one per engine (a Service).
//
// Hit test: among the live canvases (higher sortOrder in front; equal orders: the later one),
// the front-most object under the point that carries a UIRect and either a live raycast-target
// graphic or a live control; later siblings and children lie in front of earlier ones and of
// their parents. Subtrees under a canvas group that does not block raycasts are skipped.
// A hit goes to the nearest control at or above the object hit; a non-interactable control
// swallows it and does nothing.
//
// Press on PointerDown, click (button) or flip (toggle) on PointerUp over the same control,
// slider value follows the pointer from PointerDown to PointerUp. Components implementing
// DragReceiver at or above the hit get begin/drag/end calls once the pointer has moved more than
// kDragThreshold pixels; a drag that began cancels the click.
//
// Several pointers at once (the mouse and each finger, told apart by the driver's pointer id, 0
// the mouse): each has its own press, slider and drag. A slider or drag receiver another pointer
// already holds is left to that pointer; a second finger on it does nothing.
//
// The driver passes the screen size with every pointer call; it also becomes ScreenSize(),
// which layout uses outside pointer calls (default 1920x1080).
#include "platform/core/Engine.h"
#include "platform/core/Ref.h"
#include "platform/math/Math.h"

#include <string>
#include <vector>

namespace engine {

class SceneObject;
class Component;
class Graphic;
class Canvas;
class Selectable;
class Button;
class Slider;
class Toggle;

struct PointerData {
  Vec2 pressPosition{0.0f, 0.0f};  // screen pixels where the pointer went down
  Vec2 position{0.0f, 0.0f};       // screen pixels now
  Vec2 delta{0.0f, 0.0f};          // movement since the previous pointer call
  Vec2 screenSize{0.0f, 0.0f};     // pixels
};

// Mix into a component to receive drags that start on it or on an object below it.
class DragReceiver {
 public:
  virtual ~DragReceiver() = default;
  virtual void OnBeginDrag(const PointerData&) {}
  virtual void OnDrag(const PointerData&) {}
  virtual void OnEndDrag(const PointerData&) {}
};

// What a pointer call found: the front-most object under the pointer, and the control (or drag
// receiver) at it; for a press, a slider being dragged or a drag that ends, the one that took the
// event. Either may be empty.
struct UIHit {
  Ref<SceneObject> object;
  Ref<Component> target;
};

// One graphic to draw, back to front.
struct UIDrawItem {
  Graphic* graphic;
  SceneObject* object;
  Rect rect;          // canvas units
  float alpha;        // canvas groups above, multiplied (the graphic's own alpha not included)
  Color tint;         // state colour of the control whose target graphic this is, else white
  Color color;        // what to draw with: graphic colour x tint, alpha x groups
  const Canvas* canvas;
  float scaleFactor;  // screen pixels per canvas unit of that canvas
};

class EventSystem : public Service {
 public:
  // Pixels a held pointer must move from where it went down before a drag begins (and the press
  // stops being a click).
  static constexpr float kDragThreshold = 10.0f;

  explicit EventSystem(Engine& engine);

  // The selected control's object; empty once it is destroyed or hidden.
  Ref<SceneObject> Selected() const;
  void SetSelected(Ref<SceneObject> object);

  Vec2 ScreenSize() const { return screenSize_; }
  void SetScreenSize(Vec2 pixels);

  // `pointer`: which pointer (0 the mouse or a script; a finger's id otherwise).
  UIHit PointerDown(Vec2 screenPos, Vec2 screenSize, int pointer = 0);
  UIHit PointerMove(Vec2 screenPos, Vec2 screenSize, int pointer = 0);
  UIHit PointerUp(Vec2 screenPos, Vec2 screenSize, int pointer = 0);
  // Any pointer held / that one.
  bool PointerHeld() const { return !pointers_.empty(); }
  bool PointerHeld(int pointer) const;
  // Lets go of every pointer without a click (something now covers the game).
  void CancelPointers();
  // What is under the point, with no side effect.
  UIHit HitTest(Vec2 screenPos, Vec2 screenSize) const;

  // What a player's tap or drag ends in, for scripts and tests. They do not look for covering
  // objects. Each returns an empty string on success, else why nothing happened.
  std::string Click(Button& button);
  std::string Slide(Slider& slider, float value);
  std::string Tap(Toggle& toggle, bool on);

  // Every live graphic of every live canvas, back to front, at the current screen size.
  std::vector<UIDrawItem> DrawList() const;

 private:
  struct Candidate {
    SceneObject* object;
    Rect rect;
    float alpha;
    bool raycasts;
    bool hittable;
  };
  // Walks the canvases back to front.
  void Collect(Vec2 screen, std::vector<UIDrawItem>* draw, std::vector<Candidate>* hits) const;
  SceneObject* HitObject(Vec2 screenPos, Vec2 screenSize) const;

  Engine& engine_;
  Vec2 screenSize_{1920.0f, 1080.0f};
  mutable Ref<SceneObject> selected_;

  // One held pointer.
  struct Held {
    int id = 0;
    PointerData data;
    Ref<Selectable> pressed;      // control that took the press
    Ref<Slider> slider;           // slider it drags
    Ref<Component> dragReceiver;  // component that gets its drag calls
    bool dragBegan = false;
  };
  Held* FindHeld(int pointer);
  const Held* FindHeld(int pointer) const;
  // Another held pointer than `self` already has this slider or receiver.
  bool TakenByOther(const Held& self, const Component* c) const;
  void Release(int pointer);

  std::vector<Held> pointers_;
};

}  // namespace engine
