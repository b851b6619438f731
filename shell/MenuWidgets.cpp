/*
 * Drives the menu's small interface components, which work side by side without calling one
 * another. Frame hooks refresh the wallet texts and keep a button over a 3D point, trigger zones
 * show or hide a part button, and animation, toggle and drag events switch panels and pages. What
 * they share comes from the garage and menu singletons, looked up at each use and skipped when
 * absent. The page swiper alone carries state from event to event: its page number and resting
 * place change together, and its drag calls must come as begin, drag, end.
 */
#include "shell/MenuWidgets.h"

#include "garage/Garage_Customization.h"
#include "garage/VehicleParts.h"
#include "garage/VehicleSelection.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/Randomness.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Time.h"
#include "platform/physics/Collider.h"
#include "platform/render/Camera.h"
#include "platform/storage/Prefs.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/UIRect.h"
#include "shell/Manu_Handler.h"
#include "shell/PrefKeys.h"

#include <cmath>
#include <string>

namespace backlot {

namespace {

// The wallet's display rule, applied to a cached balance: a "0" in front while the stored
// balance is 9 or less.
std::string Shown(int cached, int stored) { return (stored <= 9 ? "0" : "") + std::to_string(cached); }

}  // namespace

// --- ShowCash --------------------------------------------------------------------------------------

void ShowCash::OnFrame() {
  const Garage_Customization* garage = Garage_Customization::instance.Get();
  // Without the garage singleton the texts keep what they last showed.
  if (!garage) return;
  engine::PrefStore& store = engine::Prefs();
  // The digits come from the cached balance and the leading zero from the stored one: with 7 in
  // both the text reads 07, with 10 in both it reads 10.
  if (engine::Text* t = cash_txt.Get()) t->text = Shown(garage->TotalCash, store.Get(keys::TotalCash));
  if (engine::Text* t = diamond_txt.Get()) t->text = Shown(garage->TotalDiamond, store.Get(keys::TotalDiamond));
}

void ShowCash::ListReferences(engine::ReferenceList& refs) {
  refs.Add("cash_txt", cash_txt);
  refs.Add("diamond_txt", diamond_txt);
}

// --- DisbaleEnableImg ----------------------------------------------------------------------------------

void DisbaleEnableImg::EnableImage() {
  if (engine::Image* i = img.Get()) i->SetEnabled(true);
  // Each sound needs both its source and its clip; a missing half silences that sound and not the
  // other.
  if (engine::AudioSource* s = ReverseAnim_0.Get(); s && reverseAnim_Clip_0) s->PlayOnce(reverseAnim_Clip_0);
  if (engine::AudioSource* s = ReverseAnim_1.Get(); s && reverseAnim_Clip_1) s->PlayOnce(reverseAnim_Clip_1);
}

void DisbaleEnableImg::DisAbleImg() {
  if (engine::Image* i = img.Get()) i->SetEnabled(false);
  if (engine::SceneObject* o = ObjectToEnable.Get()) o->Show();
  engine::SceneObject* toHide = ObjectToDisbale.Get();
  // Everything below depends on ObjectToDisbale, so an exit or settings panel needs it set too,
  // although the panel hidden there comes from the menu.
  if (!toHide) return;
  Manu_Handler* menu = Manu_Handler::instance.Get();
  if (menu && (isExitPanel || isSettingsPanel)) {
    if (engine::SceneObject* o = menu->Scroller_Garage_Panel.Get()) o->Show();
    if (engine::SceneObject* o = menu->MainTopBar_Panel.Get()) o->Show();
    // With both flags set, the exit panel is the one hidden.
    engine::SceneObject* panel = isExitPanel ? menu->Exit_Panel.Get() : menu->Settings_Panel.Get();
    if (panel) panel->Hide();
  }
  toHide->Hide();
}

void DisbaleEnableImg::BindHandlers(engine::HandlerTable& table) {
  table.Add("EnableImage", &DisbaleEnableImg::EnableImage);
  table.Add("DisAbleImg", &DisbaleEnableImg::DisAbleImg);
}

void DisbaleEnableImg::ListReferences(engine::ReferenceList& refs) {
  refs.Add("img", img);
  refs.Add("ObjectToEnable", ObjectToEnable);
  refs.Add("ObjectToDisbale", ObjectToDisbale);
  refs.Add("ReverseAnim_0", ReverseAnim_0);
  refs.Add("ReverseAnim_1", ReverseAnim_1);
}

// --- CanvasGarage_3D -----------------------------------------------------------------------------------

void CanvasGarage_3D::OnStart() { rect_ = Owner()->Get<engine::UIRect>(); }

void CanvasGarage_3D::OnFrame() {
  engine::SceneObject* t = target.Get();
  engine::Camera* cam = camera.Get();
  engine::UIRect* rect = rect_.Get();
  // Its camera switched off (the garage closed while the button was up): the button has no place
  // on screen; its zone shows it again when the camera comes back inside.
  if (cam && !cam->IsLive()) {
    Owner()->Hide();
    return;
  }
  if (!t || !cam || !rect) return;
  engine::Canvas* canvas = rect->GetCanvas();
  if (!canvas) return;
  // The point goes from the world to screen pixels and from there to canvas units. Both
  // conversions need the same screen size, or the button would drift away from its target.
  const engine::Vec2 screen = engine::Eng().GetService<engine::EventSystem>().ScreenSize();
  const engine::Vec3 p = cam->WorldToScreen(t->GetTransform().Position(), screen);
  rect->SetCanvasPosition(canvas->ScreenToCanvas(engine::Vec2(p.x, p.y), screen));
}

void CanvasGarage_3D::ListReferences(engine::ReferenceList& refs) {
  refs.Add("camera", camera);
  refs.Add("target", target);
}

// --- Canvas3D_Trigger ---------------------------------------------------------------------------------

void Canvas3D_Trigger::CameraAt(engine::Collider& other, bool inside) {
  // Other bodies that cross the zone are ignored; only the tagged camera may change the button.
  if (!other.Owner()->CompareTag(kCameraTag)) return;
  engine::SceneObject* shown = button.Get();
  const VehicleSelection* browser = vehicleSelection.Get();
  if (!shown || !browser || browser->carindex < 0 || static_cast<size_t>(browser->carindex) >= browser->Vehicles.size()) return;
  const engine::SceneObject* car = browser->Vehicles[static_cast<size_t>(browser->carindex)].Get();
  const VehicleParts* parts = car ? car->Get<VehicleParts>() : nullptr;
  if (!parts) return;
  // The first flag that is set and whose part the car has decides. With leftdoor and hood both
  // set, a car without a left door is judged by its hood. When nothing matches, the button stays
  // as it is.
  const std::pair<bool, const engine::Ref<engine::SceneObject>*> served[] = {
      {leftdoor, &parts->leftDoor}, {rightdoor, &parts->rightDoor}, {hood, &parts->hood}, {trunk, &parts->trunk}};
  for (auto [flag, part] : served)
    if (flag && *part) {
      shown->SetActive(inside);
      return;
    }
}

void Canvas3D_Trigger::OnTriggerEnter(engine::Collider& other) { CameraAt(other, true); }
void Canvas3D_Trigger::OnTriggerLeave(engine::Collider& other) { CameraAt(other, false); }

void Canvas3D_Trigger::ListReferences(engine::ReferenceList& refs) {
  refs.Add("button", button);
  refs.Add("vehicleSelection", vehicleSelection);
}

// --- Music_Handler ------------------------------------------------------------------------------------

void Music_Handler::PlayMusic() {
  engine::AudioSource* music = Music.Get();
  // An empty list has to be turned away before the draw, as it offers no index to pick.
  if (!music || Music_Clips.empty()) return;
  const int pick = engine::Rng().Range(0, static_cast<int>(Music_Clips.size()));
  music->clip = Music_Clips[static_cast<size_t>(pick)];
  music->Play();
}

void Music_Handler::BindHandlers(engine::HandlerTable& table) { table.Add("PlayMusic", &Music_Handler::PlayMusic); }

void Music_Handler::ListReferences(engine::ReferenceList& refs) { refs.Add("Music", Music); }

// --- Anim_Blackout, OnFillAmountComplete -------------------------------------------------------------

void Anim_Blackout::DisableObject() { Owner()->Hide(); }

void Anim_Blackout::BindHandlers(engine::HandlerTable& table) { table.Add("DisableObject", &Anim_Blackout::DisableObject); }

void OnFillAmountComplete::OnFillAmountComplete_Function() {
  if (engine::SceneObject* o = TargetObject.Get()) o->Show();
}

void OnFillAmountComplete::OnFillAmountStart_Function() {
  if (engine::SceneObject* o = TargetObject.Get()) o->Hide();
}

void OnFillAmountComplete::BindHandlers(engine::HandlerTable& table) {
  table.Add("OnFillAmountComplete_Function", &OnFillAmountComplete::OnFillAmountComplete_Function);
  table.Add("OnFillAmountStart_Function", &OnFillAmountComplete::OnFillAmountStart_Function);
}

void OnFillAmountComplete::ListReferences(engine::ReferenceList& refs) { refs.Add("TargetObject", TargetObject); }

// --- Page_Swiper --------------------------------------------------------------------------------------

void Page_Swiper::OnStart() {
  // The place given by the layout becomes the resting place of page 0, so the panel has to start
  // with its first page in view.
  if (auto* rect = Owner()->Get<engine::UIRect>()) panelLocation = rect->anchoredPosition;
  page_ = 0;
  ShowPages(false);
}

// Without a canvas the width falls back to screen pixels, which agrees with UnitsPerPixel giving 1
// in that case.
float Page_Swiper::PageWidth() const {
  auto* rect = Owner()->Get<engine::UIRect>();
  engine::Canvas* canvas = rect ? rect->GetCanvas() : nullptr;
  return canvas ? canvas->Size().x : engine::Eng().GetService<engine::EventSystem>().ScreenSize().x;
}

// With a scale factor of 2 a pixel is worth 0.5 units, so a drag of 100 pixels moves the panel by
// 50. A scale of zero or less counts as 1, which avoids the division by zero.
float Page_Swiper::UnitsPerPixel(engine::Vec2 screen) const {
  auto* rect = Owner()->Get<engine::UIRect>();
  engine::Canvas* canvas = rect ? rect->GetCanvas() : nullptr;
  const float scale = canvas ? canvas->ScaleFactor(screen) : 1.0f;
  return scale > 0.0f ? 1.0f / scale : 1.0f;
}

void Page_Swiper::Place(engine::Vec2 at) {
  if (auto* rect = Owner()->Get<engine::UIRect>()) rect->anchoredPosition = at;
}

void Page_Swiper::ShowPages(bool neighbours) {
  for (size_t i = 0; i < pages.size(); ++i)
    if (engine::SceneObject* p = pages[i].Get()) {
      // The index is made signed before the subtraction so that pages to the left give a proper
      // distance. With page 1 of four in view, pages 0 to 2 are shown during a move and page 1
      // alone at rest.
      const int away = std::abs(static_cast<int>(i) - page_);
      p->SetActive(away == 0 || (neighbours && away == 1));
    }
}

void Page_Swiper::OnBeginDrag(const engine::PointerData&) {
  // A glide still running would go on placing the panel each frame, against the finger.
  if (moving_) StopSequence(moving_);
  moving_ = 0;
  ShowPages(true);
}

void Page_Swiper::OnDrag(const engine::PointerData& data) {
  // Positive when the finger has gone left. The distance is counted from the press and applied to
  // the resting place, so successive drag events do not add up.
  const float d = data.pressPosition.x - data.position.x;
  Place(panelLocation - engine::Vec2(d * UnitsPerPixel(data.screenSize), 0.0f));
}

void Page_Swiper::OnEndDrag(const engine::PointerData& data) {
  const float d = data.pressPosition.x - data.position.x;
  // The swipe as a part of the screen's width, signed: 300 pixels to the left on a screen of 1000
  // give 0.3, which passes a threshold of 0.2 and leads to the next page.
  const float p = data.screenSize.x > 0.0f ? d / data.screenSize.x : 0.0f;
  engine::Vec2 from = panelLocation;
  if (auto* rect = Owner()->Get<engine::UIRect>()) from = rect->anchoredPosition;
  if (std::fabs(p) >= percentThreshold) {
    const int next = page_ + (p > 0.0f ? 1 : -1);
    // The first and last pages hold: a swipe past them springs back like a short one.
    if (next >= 0 && next < pageCount) {
      // Page number and resting place have to change together, since later drags and glides start
      // from both. The panel shifts left, by a negative width, to bring in the page on the right.
      page_ = next;
      panelLocation += engine::Vec2(p > 0.0f ? -PageWidth() : PageWidth(), 0.0f);
    }
  }
  // Started even when the page stays the same: the glide brings the panel back from the finger's
  // last position, and its end hides the neighbours that OnBeginDrag showed.
  moving_ = StartSequence(SmoothMove(this, from, panelLocation));
}

// Takes a reference and resolves it again after each wait, because the swiper may go away between
// frames. The test stands before the step, so the panel is placed once with t past 1: with an
// easing of 0.5 and frames of 0.2 seconds, t runs 0.4, 0.8, 1.2 and the next pass leaves the loop.
engine::Sequence Page_Swiper::SmoothMove(engine::Ref<Page_Swiper> self, engine::Vec2 from, engine::Vec2 to) {
  float t = 0.0f;
  for (;;) {
    Page_Swiper* swiper = self.Get();
    if (!swiper) co_return;
    if (t > 1.0f) break;
    // An easing of zero or less becomes a tiny duration, which avoids a division by zero and ends
    // the move almost at once.
    const float seconds = swiper->easing > 0.0f ? swiper->easing : 1e-6f;
    t += engine::GameClock().Delta() / seconds;
    swiper->Place(from + (to - from) * engine::Clamp01(engine::SmoothStep(0.0f, 1.0f, t)));
    co_await engine::NextFrame();
  }
  if (Page_Swiper* swiper = self.Get()) swiper->ShowPages(false);
}

void Page_Swiper::ListReferences(engine::ReferenceList& refs) { refs.Add("pages", pages); }

// --- SwitchPanels --------------------------------------------------------------------------------------

void SwitchPanels::OnWake() {
  if (auto* toggle = Owner()->Get<engine::Toggle>()) {
    // The listener holds a reference instead of a bare pointer, since the toggle may still report
    // a change after this component has gone. The panels are first set by a change of the toggle,
    // not here.
    engine::Ref<SwitchPanels> self(this);
    toggle->onValueChanged.AddListener([self](bool on) {
      if (SwitchPanels* s = self.Get()) s->OnToggleClick(on);
    });
  }
}

void SwitchPanels::OnToggleClick(bool isActive) {
  if (engine::SceneObject* m = Menu.Get()) m->SetActive(isActive);
  if (engine::SceneObject* p = Panel.Get()) p->SetActive(!isActive);
}

void SwitchPanels::ListReferences(engine::ReferenceList& refs) {
  refs.Add("Menu", Menu);
  refs.Add("Panel", Panel);
}

}  // namespace backlot
