#pragma once
// The garage's car browser: every car stands in the showroom as its own object, one shown at a
// time. It shows the chosen car with its name, class, price, lock state and rising statistic
// bars, and unlocks a locked car for diamonds or after a number of rewarded videos.
// "PlayerVehicleID" is the car the player drives (only ever an unlocked one), "CurrentVehicleID"
// the car on show (possibly locked).
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {
class SceneObject;
class Slider;
class Text;
}  // namespace engine

namespace backlot {

struct GarageData;
struct VehicleData;
class VehicleDataManager;

class VehicleSelection : public engine::Component {
 public:
  static constexpr float kToastSeconds = 3.0f;  // "Ad Is Not Available", at the top
  static constexpr const char* kNoVideo = "Ad Is Not Available";
  static constexpr float kBarRate = 3.0f;       // the bars close this fraction of the gap per second
  static constexpr float kBarSnap = 0.01f;      // a bar this close to its value shows the value

  static engine::Ref<VehicleSelection> instance;  // published when enabled

  std::shared_ptr<VehicleData> vehicleData;  // record of the car on show
  std::shared_ptr<GarageData> garageData;    // the catalogue
  std::vector<engine::Ref<engine::SceneObject>> Vehicles;  // the showroom's cars, by car index
  engine::Ref<engine::SceneObject> CurrentActiveVehicle;
  engine::Ref<engine::Slider> Speed, Acceleration, Handling;  // range 0..100
  engine::Ref<engine::Text> speedValue_Txt, AccelerationValue_Txt, HandlingValue_Txt;
  engine::Ref<engine::Text> NameText, ClassText, StatusText;
  engine::Ref<engine::SceneObject> PriceText, OwnedText;  // each carries its text
  engine::Ref<engine::SceneObject> TuneButton;
  engine::Ref<engine::SceneObject> buyBtn;
  engine::Ref<engine::SceneObject> CarUnlockReward_btn;
  int carindex = 0;
  bool IsUnlocked = true;
  int PreviousCarIndex = 0;
  int adsToWatch = 0;
  int watchedAds = 0;
  std::vector<int> rewardedCarsIndex;  // cars that open after as many videos as their index
  engine::Ref<engine::Text> adsToWatchText;
  bool CanShowStats = false;  // the bars rise only while set (the menu's statistics delay)

  void SpawnVehicle();
  void SelectVehicle(int index);
  void UnlockVehicle();
  void WatchVideosUnlockCar();
  void RewardedCar();
  void VideoNotAvailable();
  void PlayUnlockVehicleAnimation();
  void ReadVehicleData();
  void StartFunctionCall();

  // The bars and their texts at `value` (the statistics delay drops them to 0).
  void SetBars(float value);

  void OnEnable() override;
  void OnStart() override;
  void OnFrame() override;
  void BindHandlers(engine::HandlerTable& table) override;
  void ListReferences(engine::ReferenceList& refs) override;

 private:
  void CompleteUnlock();
  // Shows car `index` (hiding `previous` when it is another car) and makes it the scene's
  // current vehicle; its record loads as it activates. False, logged, for an index with no car.
  bool ShowCar(int index, int previous);
  VehicleDataManager* CurrentManager() const;
  // The class name, the icon and the class star of the car on show.
  void PresentClassAndIcon(int iconIndex);
  void ShowVideoProgress();
  void PlayTuneButtonShow();
  int CarCount() const { return static_cast<int>(Vehicles.size()); }
};

// "Type: Class A" for the class member name; empty for a class outside the members.
std::string ClassLine(const VehicleData& record);

}  // namespace backlot
