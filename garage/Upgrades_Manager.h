#pragma once
// The garage's upgrade screen: speed, acceleration and handling in five stages each, paid with
// diamonds. Shows the stage reached, the bonus so far and the next stage's price as three tabs,
// and carries out an upgrade: the diamonds go, the stage and the statistic rise (speed also
// raises the top speed the city and the stunts drive with), the record is saved.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/math/Math.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class AudioSource;
class Button;
class Image;
class SceneObject;
class Text;
class TweenAnimation;
}  // namespace engine

namespace backlot {

struct VehicleData;

class Upgrades_Manager : public engine::Component {
 public:
  static constexpr int kMinStage = 1;
  static constexpr int kMaxStage = 5;
  static constexpr float kStatPerStage = 2.0f;   // percent of the bar
  static constexpr int kTopSpeedPerStage = 2;    // km/h, speed stages only
  static constexpr float kBonusTextsDelay = 0.6f;  // after the screen opens

  static engine::Ref<Upgrades_Manager> instance;  // published when enabled

  std::shared_ptr<VehicleData> vehicleData;  // the current car's record, taken as the screen opens
  engine::Ref<engine::AudioSource> UpgradeSuccessAudio;
  std::vector<int> SpeedPrices, AccelerationPrices, HandlingPrices;  // diamonds, stage L -> L+1 at L-1
  engine::Ref<engine::SceneObject> UpgradesMiddleScreen;
  engine::Ref<engine::SceneObject> UpgradeInfo_Bg;
  engine::Ref<engine::Image> Upgrades_iconHandler;
  engine::Ref<engine::Text> VehiclePrice_Text;
  engine::Ref<engine::Text> UpgradesInfo_Text;
  engine::Ref<engine::Text> UpgradingPrice;
  engine::Ref<engine::Text> UpgradeBtninfo_Text;
  engine::Ref<engine::SceneObject> UpgradedToMax, NotMaxedYet;
  engine::Ref<engine::Button> UpgradeVehicleBtn;
  engine::Ref<engine::Text> CurrentUpgradeStageValue_Text;
  std::string SpeedUpgrade_icon, AccelerationUpgrade_icon, HandlingUpgrade_icon;  // sprites
  engine::Ref<engine::Button> SpeedUpgrade_Btn, AccelerationUpgrade_Btn, HandlingUpgrade_Btn;
  engine::Ref<engine::Text> SpeedUpgradedValue_Text, AccelerationUpgradedValue_Text, HandlingUpgradedValue_Text;
  engine::Color enabledClr, disabledClr;
  int upgradeType = 0;  // 0 speed, 1 acceleration, 2 handling
  engine::Ref<engine::TweenAnimation> StageHeading;

  void ApplyOnScreenEnableSettings();
  void ApplyOnScreenDisableSettings();
  void SelectSpeedUpgrade();
  void SelectAccelerationUpgrade();
  void SelectHandlingUpgrade();
  void UpgradeVehicle_Btn();

  // The stage of kind `kind` in the record; a stage outside 1..5 (a damaged save file) is taken
  // as the nearest one, written back to the record and logged.
  int Stage(int kind);

  void OnEnable() override;
  void BindHandlers(engine::HandlerTable& table) override;
  void ListReferences(engine::ReferenceList& refs) override;

 private:
  void SelectKind(int kind);
  void ShowMaxed(bool maxed);
  void ShowNextStage(int kind, int stage);  // price and label of stage -> stage + 1
  void SetBonusTexts();
  void PlayShine();
  engine::Button* Tab(int kind) const;
  engine::Text* BonusText(int kind) const;
  const std::vector<int>& Prices(int kind) const;
  uint64_t bonusTexts_ = 0;  // the delayed showing of the bonus texts, if waiting
};

// "0" + stage ("01" .. "05"); "+" + 2 x stage ("+2" .. "+10").
std::string StageText(int stage);
std::string BonusText(int stage);

}  // namespace backlot
