#pragma once
// The main menu's controller: opens and closes the menu's screens, keeps the wallet texts current,
// enters the driving modes, offers coins for a rewarded video and answers the rate prompt. The
// garage half of the menu (its screens, the customisation sub-screens, the camera zoom) reaches it
// through `instance` as well.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class Button;
class Image;
class SceneObject;
class Text;
class TweenAnimation;
}  // namespace engine

namespace backlot {

class StuntsEventsManager;
struct VehicleData;

class Manu_Handler : public engine::Component {
 public:
  static constexpr int kCoinsForVideo = 100;          // cash paid for a watched coins video
  static constexpr float kToastSeconds = 3.0f;        // "Ad Is Not Available"
  static constexpr const char* kNoVideo = "Ad Is Not Available";
  static constexpr int kRatePromptVisits = 2;         // the prompt shows once the counter passes this

  static engine::Ref<Manu_Handler> instance;  // published when enabled; empty outside the menu scene

  engine::Ref<StuntsEventsManager> stuntsEventsManager;  // the stunt list; its size gates the police chase
  engine::Ref<engine::Button> RewardCoins;               // coins for a video
  engine::Ref<engine::Text> TotalCash, TotalDiamond;     // wallet texts
  engine::Ref<engine::Text> NumberofUnlockedCars, anim;  // both show "TotalUnlockedCars"
  engine::Ref<engine::SceneObject> GarageScreens;        // garage 2D screens root
  engine::Ref<engine::SceneObject> MainTopBar_Panel;     // the main screen's top bar
  engine::Ref<engine::SceneObject> TopBarAnimation;      // the top bar's entrance
  engine::Ref<engine::SceneObject> Scroller_Garage_Panel;
  engine::Ref<engine::SceneObject> Exit_Panel, ExitPanel_TopBar_ToEnable, ExitPanel_TopBar_ToDisbale;
  engine::Ref<engine::SceneObject> GarageTopBarToDisbale;
  engine::Ref<engine::SceneObject> Settings_Panel, Settings_TopBar_ToEnable, Settings_TopBar_ToDisable;
  engine::Ref<engine::SceneObject> BlackoutAnim;         // black fade that hides itself
  engine::Ref<engine::SceneObject> CustomizationPanel, GarageMainPanel, MainGarageAnim, VehicleUnlockedPanel,
      VehicleInspectPanel;
  engine::Ref<engine::SceneObject> Paint_CustomizePanel, Tire_CustomizePanel, Vinyl_CustomizePanel, Rims_CustomizePanel,
      Spoiler_CustomizePanel, Skooper_CustomizePanel, Smoke_CustomizePanel;
  engine::Ref<engine::SceneObject> ChangeRims_Bottom, ChangeRimsColor_Bottom;
  engine::Ref<engine::SceneObject> UpGradesPanel, ToBeDisableDuringUpgrades;
  engine::Ref<engine::SceneObject> StuntsEventsPanel, ParkingEventsPanel;  // the two mission lists
  engine::Ref<engine::SceneObject> PoliceChaseWarningPanel, PoliceChase_Lockicon;
  engine::Ref<engine::SceneObject> RateUsScreen;         // the rate prompt
  engine::Ref<engine::SceneObject> SaveColorData_Btn, SaveRimsData_Btn, SaveVinylsData_Btn, SaveTiresData_Btn,
      SaveSpoilersData_Btn, RemoveSpoilersData_Btn, SaveSkoopersData_Btn, RemoveSkoopersData_Btn;
  engine::Ref<engine::SceneObject> ChangeRimColor_Btn, ChangeRim_Btn, Spoiler_Btn, Skooper_Btn;
  engine::Ref<engine::Image> SpoilerBtn_icon, SkooperBtn_icon;
  engine::Ref<engine::Text> SpoilerBtn_Text, SkooperBtn_Text;
  engine::Ref<engine::SceneObject> EventsSelectionCanvas;  // the mode selection
  engine::Ref<engine::SceneObject> MoreInfoScreen;
  engine::Ref<engine::SceneObject> DemoInfo;             // shown on the first visit of an install
  engine::Ref<engine::SceneObject> vehicle, rims, spoiler, skooper, smoke;  // garage camera focus points
  engine::Ref<engine::SceneObject> RendererCam, GarageCam, CarUnlockedCam;
  engine::Ref<engine::SceneObject> UnlockVinylsReward_btn, UnlockPaintReward_btn, UnlockRimsReward_btn,
      UnlockTiresReward_btn;
  std::vector<engine::Ref<engine::TweenAnimation>> DAnimations;  // scratch list of PlayAnimations

  // The number of stunt courses the police chase waits for (0 without a stunt list).
  int StuntsMissionCount() const;
  // The store page the rate prompt opens: the store's address, its details path and this game's id.
  static std::string ProductPage();

  void PlayAnimations(engine::SceneObject* parent);
  void GoToGameplay(const std::string& SceneName);
  void PoliceChaseMode(const std::string& SceneName);
  void GoToEventSelection();
  void EventSelectionBack_Btn();
  void StuntsEvents_Btn();
  void StuntsEventsBack_Btn();
  void ParkingEvents_Btn();
  void ParkingEventsBack_Btn();
  void Settings_Btn();
  void Settings_Back();
  void Exit_Btn();
  void Exit_Yes();
  void Exit_No();
  void RewardedCoins();
  void RateNow();
  void RateLater();

  // The garage (Manu_HandlerGarage.cpp). Field-of-view targets of the main camera, degrees.
  static constexpr float kGarageFOV = 40.0f;     // the garage's main screen
  static constexpr float kHubFOV = 30.0f;        // the customisation hub, the inspection view
  static constexpr float kWheelsFOV = 25.0f;     // tyres and rims
  static constexpr float kCloseUpFOV = 23.0f;    // paint, vinyls, spoiler, scoop, smoke
  static constexpr float kStatsDelaySeconds = 0.5f;  // before the statistic bars rise

  void Garage_Btn();
  void Garage_Back_Btn();
  void Customization_Btn();
  void CustomizationBack_Btn();
  void InspectVehicle_Btn();
  void InspectVehicleBack_Btn();
  void VehicleMoreInfo_Btn();
  void VehicleMoreInfoBack_Btn();
  void UpGrades_Btn();
  void UpGradesBack_Btn();
  void PaintCustomization_Btn();
  void PaintCustomizationBack_Btn();
  void VinylsCustomization_Btn();
  void VinylsCustomizationBack_Btn();
  void TiresCustomization_Btn();
  void TiresCustomizationBack_Btn();
  void RimsCustomization_Btn();
  void RimsCustomizationBack_Btn();
  void RimsCustomization_ChangeRimColor_Btn();
  void RimsCustomization_ChangeRim_Btn();
  void SpoilerCustomization_Btn();
  void SpoilerCustomizationBack_Btn();
  void SkooperCustomization_Btn();
  void SkooperCustomizationBack_Btn();
  void SmokeCustomization_Btn();
  void SmokeCustomizationBack_Btn();

  // The zoom's target and whether it is running (read by tests and the other garage screens).
  float RequiredFOV() const { return requiredFOV; }
  bool ZoomRunning() const { return canStartFOV; }

  void ListReferences(engine::ReferenceList& refs) override;
  void BindHandlers(engine::HandlerTable& table) override;
  void OnEnable() override;
  void OnStart() override;
  void OnFrame() override;

 private:
  void RatePromptCheck();
  void WarmUpScreens();
  void AskInterstitial();
  static void GetCoins();
  static void VideoNotAvailable();

  // The garage's zoom: a new target replaces the old one; each frame moves the main camera's
  // field of view by fovSpeed towards it, ending within a degree.
  void ApplyFOVSettings(float fov);
  void StartFOVLerp();
  // Bars to 0 now, free to rise after `t` seconds; a new delay replaces one still waiting.
  void StatsDelay(float t);
  void GarageScreensBindHandlers(engine::HandlerTable& table);
  // The record of the car on show, from its data manager.
  void TakeVehicleData();
  // Every sub-screen's way back: the click, the car's saved look back, the glide home, the hub.
  void LeaveSubScreen(engine::SceneObject* panel, bool targetBackToVehicle);
  // The hub's spoiler or scoop entry: interactable exactly when the car offers the part.
  void ApplyPartButton(engine::SceneObject* button, engine::Image* icon, engine::Text* caption, bool offered);

  std::shared_ptr<VehicleData> vehicleData;  // record of the car in the garage, taken as screens open
  float currentFOV = 0.0f;                   // the main camera's field of view when last sampled
  float requiredFOV = 0.0f;                  // the zoom's target, degrees
  bool canStartFOV = false;                  // zoom running
  float fovSpeed = 1.0f;                     // degrees per frame
  uint64_t statsDelay_ = 0;                  // the statistics delay waiting, if any

  // An interstitial asked for here may pause the audio; the pause is lifted on the first frame
  // that finds neither its overlay nor a full-screen advert up.
  bool interstitialPauseHeld_ = false;
};

}  // namespace backlot
