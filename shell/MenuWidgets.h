#pragma once
// Small components the menu attaches to its interface objects: the wallet widget, the closing
// hook of animated panels, a button that follows a 3D point on screen, the menu music, the
// blackout fade, fill-animation hooks, a horizontal page swiper and a toggle that swaps two panels.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Sequence.h"
#include "platform/math/Math.h"
#include "platform/ui/EventSystem.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace engine {
class AudioClip;
class AudioSource;
class Camera;
class Collider;
class Image;
class SceneObject;
class Text;
class UIRect;
}  // namespace engine

namespace backlot {

class VehicleSelection;

// The wallet, shown from the garage singleton's copies (so only in the menu scene).
class ShowCash : public engine::Component {
 public:
  engine::Ref<engine::Text> cash_txt;
  engine::Ref<engine::Text> diamond_txt;

  void ListReferences(engine::ReferenceList& refs) override;
  void OnFrame() override;
};

// Called by the animations of panels that open and close: EnableImage as one opens, DisAbleImg as
// one has closed (the exit and settings panels bring the main screen back there).
class DisbaleEnableImg : public engine::Component {
 public:
  engine::Ref<engine::Image> img;                   // may be empty
  bool isExitPanel = false;
  bool isSettingsPanel = false;
  engine::Ref<engine::SceneObject> ObjectToEnable;  // may be empty
  engine::Ref<engine::SceneObject> ObjectToDisbale; // may be empty
  std::shared_ptr<engine::AudioClip> reverseAnim_Clip_0, reverseAnim_Clip_1;
  engine::Ref<engine::AudioSource> ReverseAnim_0, ReverseAnim_1;

  void EnableImage();
  void DisAbleImg();

  void ListReferences(engine::ReferenceList& refs) override;
  void BindHandlers(engine::HandlerTable& table) override;
};

// Keeps its own rectangle on the screen point of `target` as `camera` sees it; hides its object
// while that camera is off.
class CanvasGarage_3D : public engine::Component {
 public:
  engine::Ref<engine::Camera> camera;
  engine::Ref<engine::SceneObject> target;  // set by the car's parts; nothing moves while empty

  void ListReferences(engine::ReferenceList& refs) override;
  void OnStart() override;
  void OnFrame() override;

 private:
  engine::Ref<engine::UIRect> rect_;
};

// A zone on the garage camera's orbit: while the camera (its body tagged "GarageCam") is inside,
// the zone shows its part button, when the car on show has the part the zone serves.
class Canvas3D_Trigger : public engine::Component {
 public:
  static constexpr const char* kCameraTag = "GarageCam";

  engine::Ref<engine::SceneObject> button;         // the part button shown and hidden
  engine::Ref<VehicleSelection> vehicleSelection;  // the car browser; nothing happens while empty
  // Which part the zone serves; the first set, in this order, counts.
  bool leftdoor = false, rightdoor = false, hood = false, trunk = false;

  void ListReferences(engine::ReferenceList& refs) override;
  void OnTriggerEnter(engine::Collider& other) override;
  void OnTriggerLeave(engine::Collider& other) override;

 private:
  // The camera came in (true) or left: show or hide the button when the car has the part.
  void CameraAt(engine::Collider& other, bool inside);
};

// Plays one of its tunes, picked at random, when its scene starts.
class Music_Handler : public engine::Component {
 public:
  engine::Ref<engine::AudioSource> Music;
  std::vector<std::shared_ptr<engine::AudioClip>> Music_Clips;

  void PlayMusic();

  void ListReferences(engine::ReferenceList& refs) override;
  void BindHandlers(engine::HandlerTable& table) override;
  void OnStart() override { PlayMusic(); }
};

// The blackout hides its own object at the end of its animation.
class Anim_Blackout : public engine::Component {
 public:
  void DisableObject();
  void BindHandlers(engine::HandlerTable& table) override;
};

class OnFillAmountComplete : public engine::Component {
 public:
  engine::Ref<engine::SceneObject> TargetObject;

  void OnFillAmountComplete_Function();  // shows TargetObject
  void OnFillAmountStart_Function();     // hides it

  void ListReferences(engine::ReferenceList& refs) override;
  void BindHandlers(engine::HandlerTable& table) override;
};

// A horizontally paged panel: a drag moves it with the finger; at the end a swipe of
// `percentThreshold` of the screen's width or more moves it one screen width the finger's way,
// a shorter one springs back, either over `easing` seconds. It stops at its first and last page
// (`pageCount`), and only the page in view (and, while moving, its neighbours) is shown.
class Page_Swiper : public engine::Component, public engine::DragReceiver {
 public:
  float percentThreshold = 0.2f;  // part of the screen's width
  float easing = 0.5f;            // seconds of a smooth move
  int pageCount = 1;              // pages side by side, each one screen width to the right of the last
  std::vector<engine::Ref<engine::SceneObject>> pages;  // page i sits i widths to the right; may be empty

  // The page at rest in view (0 for the first).
  int CurrentPage() const { return page_; }
  engine::Vec2 PanelLocation() const { return panelLocation; }
  bool Moving() const { return moving_ != 0 && IsSequenceRunning(moving_); }

  void OnStart() override;
  void OnBeginDrag(const engine::PointerData& data) override;
  void OnDrag(const engine::PointerData& data) override;
  void OnEndDrag(const engine::PointerData& data) override;

  void ListReferences(engine::ReferenceList& refs) override;

 private:
  // The canvas width in its own units (the distance between two pages).
  float PageWidth() const;
  // Canvas units per screen pixel.
  float UnitsPerPixel(engine::Vec2 screen) const;
  void Place(engine::Vec2 at);
  void ShowPages(bool neighbours);
  static engine::Sequence SmoothMove(engine::Ref<Page_Swiper> self, engine::Vec2 from, engine::Vec2 to);

  engine::Vec2 panelLocation{0.0f, 0.0f};  // the panel's resting place (anchored position, canvas units)
  int page_ = 0;
  uint64_t moving_ = 0;
};

// Swaps two panels from the toggle on the same object: `Menu` while on, `Panel` while off.
class SwitchPanels : public engine::Component {
 public:
  engine::Ref<engine::SceneObject> Menu;
  engine::Ref<engine::SceneObject> Panel;

  void OnToggleClick(bool isActive);

  void OnWake() override;
  void ListReferences(engine::ReferenceList& refs) override;
};

}  // namespace backlot
