// The garage half of the menu's controller: entering and leaving the garage, the customisation
// hub and its seven screens, the inspection view, the car information, the upgrades, the main
// camera's zoom that goes with every screen change and the delay before the statistic bars rise.
#include "garage/Garage_Customization.h"
#include "garage/UltimateGarageCam.h"
#include "garage/Upgrades_Manager.h"
#include "garage/VehicleComplete_info.h"
#include "garage/VehicleData.h"
#include "garage/VehicleDataManager.h"
#include "garage/VehicleSelection.h"
#include "garage/Vehicles_Data_Container.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Sequence.h"
#include "platform/render/Camera.h"
#include "platform/storage/Prefs.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Graphics.h"
#include "shell/Manu_Handler.h"
#include "shell/PrefKeys.h"

#include <string>

namespace backlot {

namespace {

// A reference that yields no object is passed over, here and in Hide, so the other steps of a
// screen change still run.
void Show(const engine::Ref<engine::SceneObject>& o) {
  if (engine::SceneObject* p = o.Get()) p->Show();
}
void Hide(const engine::Ref<engine::SceneObject>& o) {
  if (engine::SceneObject* p = o.Get()) p->Hide();
}

// Looked up again on each use and possibly null, so the caller has to test the result.
VehicleSelection* Selection() { return VehicleSelection::instance.Get(); }

void SpawnVehicle() {
  if (VehicleSelection* s = Selection()) s->SpawnVehicle();
}

// The upgrade screen's entry button of the car browser.
void ShowTuneButton(bool shown) {
  if (VehicleSelection* s = Selection()) {
    if (shown)
      Show(s->TuneButton);
    else
      Hide(s->TuneButton);
  }
}

// The car list's tick marks, all off.
void HideVehicleButtonTicks() {
  if (auto* g = Garage_Customization::instance.Get()) g->DiableAllVehicleButtonTicks();
}

// The garage camera's glide back to its orbit.
void GlideHome() {
  if (auto* c = UltimateGarageCam::instance.Get()) c->InitialPosition();
}

// What the garage camera orbits and looks at.
void FocusOn(const engine::Ref<engine::SceneObject>& target) {
  if (auto* c = UltimateGarageCam::instance.Get()) c->MainTarget = target;
}

void AutoRotate(bool on) {
  if (auto* c = UltimateGarageCam::instance.Get()) c->isAuomated = on;
}

void StopCamAnimation() {
  if (auto* g = Garage_Customization::instance.Get()) g->StopCamAnimation();
}

void PlayCamAnimation() {
  if (auto* g = Garage_Customization::instance.Get()) g->PlayCamAnimation();
}

void PlayBackClick() {
  if (auto* g = Garage_Customization::instance.Get())
    if (auto* s = g->BtnClick_ASouce.Get()) s->PlayOnce(g->BtnClickBack_Clip);
}

void SetUnlockedCounters(const engine::Ref<engine::Text>& a, const engine::Ref<engine::Text>& b) {
  const std::string cars = std::to_string(engine::Prefs().Get(keys::TotalUnlockedCars));
  if (engine::Text* t = a.Get()) t->text = cars;
  if (engine::Text* t = b.Get()) t->text = cars;
}

// Looks the browser up only after the wait, since it may have gone by then. StatsDelay keeps the
// handle so that a newer delay can replace this one.
engine::Sequence StatsDelaySequence(float t) {
  co_await engine::Wait(t);
  if (VehicleSelection* s = Selection()) s->CanShowStats = true;
}

}  // namespace

// --- zoom and statistics ---------------------------------------------------------------------------

void Manu_Handler::ApplyFOVSettings(float fov) {
  // Only records the target; StartFOVLerp does the moving. A target given during a zoom replaces
  // the old one, so a screen change can turn the zoom round halfway.
  requiredFOV = fov;
  canStartFOV = true;
}

// Moves the main camera one step of fovSpeed per call, not scaled by time, so a zoom takes
// repeated calls and their rate sets its pace. Without a main camera canStartFOV stays up and the
// zoom waits.
void Manu_Handler::StartFOVLerp() {
  if (!canStartFOV) return;
  engine::Camera* camera = engine::Camera::Main();
  if (!camera) return;
  currentFOV = camera->fieldOfView;
  if (currentFOV < requiredFOV) {
    camera->fieldOfView += fovSpeed;
    // currentFOV is the value from before the step. With a target of 60 and a step of 0.5, a view
    // at 59 moves to 59.5 and the zoom ends there, so it rests near the target and not exactly on
    // it.
    if (currentFOV >= requiredFOV - 1.0f) canStartFOV = false;
  } else if (currentFOV > requiredFOV) {
    camera->fieldOfView -= fovSpeed;
    if (currentFOV <= requiredFOV + 1.0f) canStartFOV = false;
  }
}

// Restarts the wait from the beginning. The earlier sequence has to be stopped first: with two
// delays of 1 second begun 0.4 seconds apart, the first would otherwise set CanShowStats after 1
// second instead of 1.4.
void Manu_Handler::StatsDelay(float t) {
  if (statsDelay_) StopSequence(statsDelay_);
  if (VehicleSelection* s = Selection()) {
    s->CanShowStats = false;
    s->SetBars(0.0f);
  }
  statsDelay_ = StartSequence(StatsDelaySequence(t));
}

// Takes the manager's record as it is at this moment, or null without a manager, so readers test
// vehicleData first. Garage_Btn and Customization_Btn refresh it; the spoiler and skooper screens
// use what the latter took.
void Manu_Handler::TakeVehicleData() {
  VehicleDataManager* manager = VehicleDataManager::instance.Get();
  vehicleData = manager ? manager->data : nullptr;
}

// --- the garage ----------------------------------------------------------------------------------------

void Manu_Handler::Garage_Btn() {
  AskInterstitial();
  Show(GarageScreens);
  TakeVehicleData();
  HideVehicleButtonTicks();
  // UpGradesBack_Btn makes the same call. Together with the panel changes at the end of this
  // method, it lets the garage open on its main panel even when it was last left from the
  // upgrades.
  if (Upgrades_Manager* upgrades = Upgrades_Manager::instance.Get()) upgrades->ApplyOnScreenDisableSettings();
  if (Garage_Customization* g = Garage_Customization::instance.Get())
    if (engine::Image* icon = g->VehicleIcon.Get())
      if (Vehicles_Data_Container* container = Vehicles_Data_Container::instance.Get()) {
        const int car = engine::Prefs().Get(keys::PlayerVehicleID);
        // The stored number is checked at both ends before it serves as an index: with 5 cars, 0
        // to 4 set an icon, while -1 or 5 leave the present one in place.
        if (car >= 0 && static_cast<size_t>(car) < container->vehicle.size()) icon->sprite = container->Entry(car).icon_PNG;
      }
  StopCamAnimation();
  SetUnlockedCounters(NumberofUnlockedCars, anim);
  Show(BlackoutAnim);
  Hide(MainTopBar_Panel);
  Show(MainGarageAnim);
  Hide(Scroller_Garage_Panel);
  Hide(RendererCam);
  Show(GarageCam);
  Show(GarageMainPanel);
  Hide(UpGradesPanel);
  Show(ToBeDisableDuringUpgrades);
  StatsDelay(kStatsDelaySeconds);
}

void Manu_Handler::Garage_Back_Btn() {
  Hide(GarageScreens);
  PlayCamAnimation();
  Show(BlackoutAnim);
  Show(MainTopBar_Panel);
  Show(GarageTopBarToDisbale);
  Show(Scroller_Garage_Panel);
  Show(RendererCam);
  Hide(GarageCam);
  Hide(GarageMainPanel);
  SpawnVehicle();  // a locked car that was only browsed gives way to the player's
  SetUnlockedCounters(NumberofUnlockedCars, anim);
  if (VehicleSelection* s = Selection()) s->CanShowStats = false;
}

// The button is set before the singleton is tested because only the colours depend on it; without
// it, a part that is not offered still cannot be pressed. Button, icon and caption may each be
// null.
void Manu_Handler::ApplyPartButton(engine::SceneObject* button, engine::Image* icon, engine::Text* caption, bool offered) {
  const Garage_Customization* colours = Garage_Customization::instance.Get();
  if (button)
    if (auto* b = button->Get<engine::Button>()) b->interactable = offered;
  if (!colours) return;
  if (icon) icon->color = offered ? colours->CustomizationBtn_ImgEnabledColor : colours->CustomizationBtn_ImgDisabledColor;
  if (caption) caption->color = offered ? colours->CustomizationBtn_TxtEnabledColor : colours->CustomizationBtn_TxtDisabledColor;
}

void Manu_Handler::Customization_Btn() {
  TakeVehicleData();
  HideVehicleButtonTicks();
  Hide(MainGarageAnim);
  Hide(GarageMainPanel);
  Show(CustomizationPanel);
  ApplyFOVSettings(kHubFOV);
  // A missing record counts as a car without the part. The record has to be taken again at the top
  // of this method, or the two buttons could answer for the car of an earlier visit.
  ApplyPartButton(Spoiler_Btn.Get(), SpoilerBtn_icon.Get(), SpoilerBtn_Text.Get(), vehicleData && vehicleData->hasSpoilers);
  ApplyPartButton(Skooper_Btn.Get(), SkooperBtn_icon.Get(), SkooperBtn_Text.Get(), vehicleData && vehicleData->hasSkoopers);
}

void Manu_Handler::CustomizationBack_Btn() {
  Show(BlackoutAnim);
  SpawnVehicle();
  GlideHome();
  Hide(CustomizationPanel);
  Show(GarageMainPanel);
  ApplyFOVSettings(kGarageFOV);
  StatsDelay(kStatsDelaySeconds);
}

// The way back to the hub shared by the seven customisation screens. Pass true for
// targetBackToVehicle when the opening handler called FocusOn: tires, rims, spoiler, skooper and
// smoke do, paint and vinyls do not. With false after such a screen, the garage camera would keep
// the part as its target in the hub.
void Manu_Handler::LeaveSubScreen(engine::SceneObject* panel, bool targetBackToVehicle) {
  PlayBackClick();
  Show(BlackoutAnim);
  SpawnVehicle();  // unbought previews give way to the car's saved look
  GlideHome();
  Show(CustomizationPanel);
  if (panel) panel->Hide();
  ApplyFOVSettings(kHubFOV);
  if (targetBackToVehicle) FocusOn(vehicle);
}

// --- the customisation screens ---------------------------------------------------------------------
// The tick marks of each screen come from the record (Garage_Customization's Check* operations).

void Manu_Handler::PaintCustomization_Btn() {
  Hide(SaveColorData_Btn);
  Hide(UnlockPaintReward_btn);
  if (auto* g = Garage_Customization::instance.Get()) g->CheckColorTick();
  Hide(CustomizationPanel);
  Show(Paint_CustomizePanel);
  ApplyFOVSettings(kCloseUpFOV);
}

void Manu_Handler::PaintCustomizationBack_Btn() { LeaveSubScreen(Paint_CustomizePanel.Get(), false); }

void Manu_Handler::VinylsCustomization_Btn() {
  Hide(SaveVinylsData_Btn);
  Hide(UnlockVinylsReward_btn);
  if (auto* g = Garage_Customization::instance.Get()) g->CheckVisualsTick();
  Hide(CustomizationPanel);
  Show(Vinyl_CustomizePanel);
  ApplyFOVSettings(kCloseUpFOV);
}

void Manu_Handler::VinylsCustomizationBack_Btn() { LeaveSubScreen(Vinyl_CustomizePanel.Get(), false); }

void Manu_Handler::TiresCustomization_Btn() {
  Hide(SaveTiresData_Btn);
  Hide(UnlockTiresReward_btn);
  if (auto* g = Garage_Customization::instance.Get()) {
    g->CheckTireWidthSelection();
    g->CheckTiresTick();
  }
  // The tires have no target of their own: this screen and the rims screen both aim the camera at
  // rims and use the same zoom.
  FocusOn(rims);
  Hide(CustomizationPanel);
  Show(Tire_CustomizePanel);
  ApplyFOVSettings(kWheelsFOV);
}

void Manu_Handler::TiresCustomizationBack_Btn() { LeaveSubScreen(Tire_CustomizePanel.Get(), true); }

void Manu_Handler::RimsCustomization_Btn() {
  Hide(SaveRimsData_Btn);
  Hide(UnlockRimsReward_btn);
  if (auto* g = Garage_Customization::instance.Get()) g->CheckRimsTick();
  FocusOn(rims);
  Hide(CustomizationPanel);
  Show(Rims_CustomizePanel);
  // The screen opens on the rims, whichever half was in view when it was last left. One bottom row
  // is shown at a time, with the button that leads to the other; the two ChangeRim handlers swap
  // all four objects to keep that so.
  Show(ChangeRimColor_Btn);
  Hide(ChangeRim_Btn);
  Show(ChangeRims_Bottom);
  Hide(ChangeRimsColor_Bottom);
  ApplyFOVSettings(kWheelsFOV);
}

void Manu_Handler::RimsCustomizationBack_Btn() { LeaveSubScreen(Rims_CustomizePanel.Get(), true); }

void Manu_Handler::RimsCustomization_ChangeRimColor_Btn() {
  Show(ChangeRimsColor_Bottom);
  Hide(ChangeRims_Bottom);
  Hide(ChangeRimColor_Btn);
  Show(ChangeRim_Btn);
  if (auto* g = Garage_Customization::instance.Get()) g->CheckRimColorTick();
}

void Manu_Handler::RimsCustomization_ChangeRim_Btn() {
  Hide(ChangeRimsColor_Bottom);
  Show(ChangeRims_Bottom);
  Show(ChangeRimColor_Btn);
  Hide(ChangeRim_Btn);
}

// Needs the hub to have been opened first, since it reads the vehicleData that Customization_Btn
// took and does not refresh it. The remove button appears only for a spoiler recorded as applied;
// a null record hides it.
void Manu_Handler::SpoilerCustomization_Btn() {
  // The record taken when the hub opened.
  if (vehicleData && vehicleData->SpoilerIsApplied)
    Show(RemoveSpoilersData_Btn);
  else
    Hide(RemoveSpoilersData_Btn);
  Hide(SaveSpoilersData_Btn);
  if (auto* g = Garage_Customization::instance.Get()) g->CheckSpoilerTick();
  FocusOn(spoiler);
  Hide(CustomizationPanel);
  Show(Spoiler_CustomizePanel);
  ApplyFOVSettings(kCloseUpFOV);
}

void Manu_Handler::SpoilerCustomizationBack_Btn() { LeaveSubScreen(Spoiler_CustomizePanel.Get(), true); }

void Manu_Handler::SkooperCustomization_Btn() {
  if (vehicleData && vehicleData->SkooperIsApplied)
    Show(RemoveSkoopersData_Btn);
  else
    Hide(RemoveSkoopersData_Btn);
  Hide(SaveSkoopersData_Btn);
  if (auto* g = Garage_Customization::instance.Get()) g->CheckSkooperTick();
  FocusOn(skooper);
  Hide(CustomizationPanel);
  Show(Skooper_CustomizePanel);
  ApplyFOVSettings(kCloseUpFOV);
}

void Manu_Handler::SkooperCustomizationBack_Btn() { LeaveSubScreen(Skooper_CustomizePanel.Get(), true); }

void Manu_Handler::SmokeCustomization_Btn() {
  FocusOn(smoke);
  Hide(CustomizationPanel);
  Show(Smoke_CustomizePanel);
  ApplyFOVSettings(kCloseUpFOV);
}

void Manu_Handler::SmokeCustomizationBack_Btn() { LeaveSubScreen(Smoke_CustomizePanel.Get(), true); }

// --- inspection, information, upgrades -------------------------------------------------------------

void Manu_Handler::InspectVehicle_Btn() {
  Hide(GarageScreens);
  HideVehicleButtonTicks();
  Show(VehicleInspectPanel);
  Hide(GarageMainPanel);
  // Stays off until InspectVehicleBack_Btn switches it on again, so another way out of the
  // inspection would have to do the same.
  AutoRotate(false);
  ApplyFOVSettings(kHubFOV);
}

void Manu_Handler::InspectVehicleBack_Btn() {
  // InspectVehicle_Btn shows neither CarUnlockedCam nor VehicleUnlockedPanel. Hiding both here
  // lets this one handler leave the unlocked car's display as well, which is also why GarageCam is
  // shown again.
  Hide(CarUnlockedCam);
  Show(GarageCam);
  Show(GarageScreens);
  GlideHome();
  AutoRotate(true);
  Show(GarageMainPanel);
  Hide(VehicleInspectPanel);
  Hide(VehicleUnlockedPanel);
  ApplyFOVSettings(kGarageFOV);
  StatsDelay(kStatsDelaySeconds);
}

// Unlike the inspection, this screen and its way back leave the zoom, the camera's target and the
// statistics delay alone, so the garage view returns as it stood.
void Manu_Handler::VehicleMoreInfo_Btn() {
  Show(BlackoutAnim);
  Show(MoreInfoScreen);
  Hide(GarageMainPanel);
  if (VehicleComplete_info* info = VehicleComplete_info::instance.Get()) info->ShowCompleteVehicleInfo();
}

void Manu_Handler::VehicleMoreInfoBack_Btn() {
  Show(BlackoutAnim);
  Hide(MoreInfoScreen);
  Show(GarageMainPanel);
}

// GarageMainPanel stays up during the upgrades; only ToBeDisableDuringUpgrades gives way.
// UpGradesBack_Btn undoes each of these steps, so a step added here needs its opposite there.
void Manu_Handler::UpGrades_Btn() {
  Hide(ToBeDisableDuringUpgrades);
  Show(UpGradesPanel);
  ShowTuneButton(false);
  if (Upgrades_Manager* upgrades = Upgrades_Manager::instance.Get()) upgrades->ApplyOnScreenEnableSettings();
}

void Manu_Handler::UpGradesBack_Btn() {
  Show(ToBeDisableDuringUpgrades);
  Hide(UpGradesPanel);
  ShowTuneButton(true);
  if (Upgrades_Manager* upgrades = Upgrades_Manager::instance.Get()) upgrades->ApplyOnScreenDisableSettings();
}

// The text is the key of each entry, so it has to stay the same when a method is renamed. A new
// screen needs entries for both opening and going back.
void Manu_Handler::GarageScreensBindHandlers(engine::HandlerTable& table) {
  table.Add("Garage_Btn", &Manu_Handler::Garage_Btn);
  table.Add("Garage_Back_Btn", &Manu_Handler::Garage_Back_Btn);
  table.Add("Customization_Btn", &Manu_Handler::Customization_Btn);
  table.Add("CustomizationBack_Btn", &Manu_Handler::CustomizationBack_Btn);
  table.Add("InspectVehicle_Btn", &Manu_Handler::InspectVehicle_Btn);
  table.Add("InspectVehicleBack_Btn", &Manu_Handler::InspectVehicleBack_Btn);
  table.Add("VehicleMoreInfo_Btn", &Manu_Handler::VehicleMoreInfo_Btn);
  table.Add("VehicleMoreInfoBack_Btn", &Manu_Handler::VehicleMoreInfoBack_Btn);
  table.Add("UpGrades_Btn", &Manu_Handler::UpGrades_Btn);
  table.Add("UpGradesBack_Btn", &Manu_Handler::UpGradesBack_Btn);
  table.Add("PaintCustomization_Btn", &Manu_Handler::PaintCustomization_Btn);
  table.Add("PaintCustomizationBack_Btn", &Manu_Handler::PaintCustomizationBack_Btn);
  table.Add("VinylsCustomization_Btn", &Manu_Handler::VinylsCustomization_Btn);
  table.Add("VinylsCustomizationBack_Btn", &Manu_Handler::VinylsCustomizationBack_Btn);
  table.Add("TiresCustomization_Btn", &Manu_Handler::TiresCustomization_Btn);
  table.Add("TiresCustomizationBack_Btn", &Manu_Handler::TiresCustomizationBack_Btn);
  table.Add("RimsCustomization_Btn", &Manu_Handler::RimsCustomization_Btn);
  table.Add("RimsCustomizationBack_Btn", &Manu_Handler::RimsCustomizationBack_Btn);
  table.Add("RimsCustomization_ChangeRimColor_Btn", &Manu_Handler::RimsCustomization_ChangeRimColor_Btn);
  table.Add("RimsCustomization_ChangeRim_Btn", &Manu_Handler::RimsCustomization_ChangeRim_Btn);
  table.Add("SpoilerCustomization_Btn", &Manu_Handler::SpoilerCustomization_Btn);
  table.Add("SpoilerCustomizationBack_Btn", &Manu_Handler::SpoilerCustomizationBack_Btn);
  table.Add("SkooperCustomization_Btn", &Manu_Handler::SkooperCustomization_Btn);
  table.Add("SkooperCustomizationBack_Btn", &Manu_Handler::SkooperCustomizationBack_Btn);
  table.Add("SmokeCustomization_Btn", &Manu_Handler::SmokeCustomization_Btn);
  table.Add("SmokeCustomizationBack_Btn", &Manu_Handler::SmokeCustomizationBack_Btn);
}

}  // namespace backlot
