/*
 * Runs the garage's upgrade screen, where diamonds buy stages of speed, acceleration or handling
 * for the current car. Opening the screen takes the record from VehicleDataManager, which the
 * later steps share through vehicleData, and selects speed. SelectKind stores the chosen kind in
 * upgradeType and redraws the panel; UpgradeVehicle_Btn reads that kind, pays, changes the record,
 * refreshes the display and saves. The kinds are numbered 0 speed, 1 acceleration and 2 handling
 * throughout, and arrays, switches and tabs rely on that order. Closing the screen cancels the
 * delayed bonus texts and disables the tabs.
 */
#include "garage/Upgrades_Manager.h"

#include "garage/VehicleData.h"
#include "garage/VehicleDataManager.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Sequence.h"
#include "platform/log/Log.h"
#include "platform/tween/TweenAnimation.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Graphics.h"
#include "shell/Wallet.h"

#include <algorithm>

namespace backlot {

engine::Ref<Upgrades_Manager> Upgrades_Manager::instance;

namespace {

constexpr const char* kInfo[3] = {"Upgrade the Engine Power and Speed by 2%", "Upgrade the Horse Power and Acceleration by 2%",
                                  "Upgrade the Ruber Quality and Handling by 2%"};
// Used in log messages only, in the same order as the kinds.
constexpr const char* kKindName[3] = {"SpeedLevel", "AccelerationLevel", "HandlingLevel"};

void Show(const engine::Ref<engine::SceneObject>& o) {
  if (engine::SceneObject* p = o.Get()) p->Show();
}
void Hide(const engine::Ref<engine::SceneObject>& o) {
  if (engine::SceneObject* p = o.Get()) p->Hide();
}
void SetText(const engine::Ref<engine::Text>& t, std::string text) {
  if (engine::Text* p = t.Get()) p->text = std::move(text);
}
// Restarts every tween animation on the object of `c` (a text, an image).
void RestartTweens(const engine::Component* c) {
  if (!c) return;
  for (engine::TweenAnimation* t : c->Owner()->GetAll<engine::TweenAnimation>()) t->Restart();
}
void RestartById(const engine::Component* c, const char* id) {
  if (c) engine::TweenAnimation::RestartAllById(c->Owner(), id);
}
// Returns a pointer into the record, so callers can both read the stage and write it back. An
// unknown kind gives null, which they must test.
int32_t* StageField(VehicleData& r, int kind) {
  switch (kind) {
    case 0: return &r.SpeedLevel;
    case 1: return &r.AccelerationLevel;
    case 2: return &r.HandlingLevel;
    default: return nullptr;
  }
}

// The references are taken by value because the coroutine outlives the call that starts it. Each
// is resolved again after the wait, so a text that has gone in the meantime is skipped.
engine::Sequence ShowBonusTexts(engine::Ref<engine::Text> a, engine::Ref<engine::Text> b, engine::Ref<engine::Text> c, float delay) {
  co_await engine::Wait(delay);
  for (auto* t : {&a, &b, &c})
    if (engine::Text* p = t->Get()) p->Owner()->Show();
}

}  // namespace

// Puts a zero before the number without padding to a width: 3 gives "03", but 10 would give "010".
std::string StageText(int stage) { return "0" + std::to_string(stage); }
// Two per stage, counted from zero: stage 1 gives "+2" and stage 3 gives "+6".
std::string BonusText(int stage) { return "+" + std::to_string(2 * stage); }

void Upgrades_Manager::OnEnable() {
  instance = this;
  enabledClr = engine::Color{1.0f, 1.0f, 1.0f, 1.0f};
  // White with zero alpha, so a tab image in this colour is invisible, not greyed. Both colours
  // are set here again on each enabling, over any value they held.
  disabledClr = engine::Color{1.0f, 1.0f, 1.0f, 0.0f};
}

engine::Button* Upgrades_Manager::Tab(int kind) const {
  switch (kind) {
    case 0: return SpeedUpgrade_Btn.Get();
    case 1: return AccelerationUpgrade_Btn.Get();
    case 2: return HandlingUpgrade_Btn.Get();
    default: return nullptr;
  }
}

engine::Text* Upgrades_Manager::BonusText(int kind) const {
  switch (kind) {
    case 0: return SpeedUpgradedValue_Text.Get();
    case 1: return AccelerationUpgradedValue_Text.Get();
    case 2: return HandlingUpgradedValue_Text.Get();
    default: return nullptr;
  }
}

// Any kind other than 0 or 1 falls to the handling prices, so callers must have ruled out unknown
// kinds beforehand.
const std::vector<int>& Upgrades_Manager::Prices(int kind) const {
  return kind == 0 ? SpeedPrices : kind == 1 ? AccelerationPrices : HandlingPrices;
}

// Reads a stage and also repairs it: a value outside the range is clamped, logged and written back
// into the record, so the next read finds it valid and does not log again. The repair is not saved
// here. Without a record, or for an unknown kind, the result is kMinStage.
int Upgrades_Manager::Stage(int kind) {
  int32_t* field = vehicleData ? StageField(*vehicleData, kind) : nullptr;
  if (!field) return kMinStage;
  const int stage = std::clamp<int>(*field, kMinStage, kMaxStage);
  if (stage != *field) {
    engine::log::Error("Upgrades: {} of {} is {}, outside {}..{}; taken as {}", kKindName[kind], vehicleData->VehicleName, *field,
                       kMinStage, kMaxStage, stage);
    *field = stage;
  }
  return stage;
}

void Upgrades_Manager::SetBonusTexts() {
  // The qualified backlot::BonusText is the free function that formats a stage; inside the class
  // the plain name means the member that finds the text widget.
  for (int k = 0; k < 3; ++k)
    if (engine::Text* t = BonusText(k)) t->text = backlot::BonusText(Stage(k));
}

void Upgrades_Manager::ApplyOnScreenEnableSettings() {
  VehicleDataManager* manager = VehicleDataManager::instance.Get();
  // Must come first: the bonus texts and the selection below read their stages from this record. A
  // null record makes them all show kMinStage.
  vehicleData = manager ? manager->data : nullptr;
  RestartById(VehiclePrice_Text.Get(), "PriceAnimation");
  for (int k = 0; k < 3; ++k) RestartById(Tab(k), "UpgradesAnimation");
  SetBonusTexts();
  SelectSpeedUpgrade();
  // Stops a sequence left from an earlier opening, so two of them do not run side by side.
  if (bonusTexts_) StopSequence(bonusTexts_);
  bonusTexts_ = StartSequence(ShowBonusTexts(SpeedUpgradedValue_Text, AccelerationUpgradedValue_Text, HandlingUpgradedValue_Text,
                                             kBonusTextsDelay));
}

void Upgrades_Manager::ApplyOnScreenDisableSettings() {
  RestartById(VehiclePrice_Text.Get(), "PriceAnimation_Rewind");
  for (int k = 0; k < 3; ++k) RestartById(Tab(k), "UpgradesAnimation_Rewind");
  // A screen closed within 0.6 s of opening keeps its bonus texts hidden.
  if (bonusTexts_) StopSequence(bonusTexts_);
  // Zero stands for no sequence, so the next opening has nothing to stop.
  bonusTexts_ = 0;
  for (int k = 0; k < 3; ++k)
    if (engine::Text* t = BonusText(k)) t->Owner()->Hide();
  for (int k = 0; k < 3; ++k)
    if (engine::Button* tab = Tab(k)) {
      // Applies to all three tabs, the selected one included; the next opening restores them
      // through SelectKind.
      tab->interactable = false;
      if (auto* image = dynamic_cast<engine::Image*>(tab->targetGraphic.Get())) image->color = disabledClr;
    }
}

void Upgrades_Manager::SelectSpeedUpgrade() { SelectKind(0); }
void Upgrades_Manager::SelectAccelerationUpgrade() { SelectKind(1); }
void Upgrades_Manager::SelectHandlingUpgrade() { SelectKind(2); }

// The kind must be 0 to 2, since it indexes the icon and info arrays unchecked; the three public
// Select methods pass just these.
void Upgrades_Manager::SelectKind(int kind) {
  upgradeType = kind;
  Hide(UpgradesMiddleScreen);
  const std::string* icons[3] = {&SpeedUpgrade_icon, &AccelerationUpgrade_icon, &HandlingUpgrade_icon};
  if (engine::Image* icon = Upgrades_iconHandler.Get()) icon->sprite = *icons[kind];
  for (int k = 0; k < 3; ++k)
    if (engine::Button* tab = Tab(k)) {
      // The selected tab cannot be pressed again, while the other two can; its image is also the
      // only visible one.
      tab->interactable = k != kind;
      if (auto* image = dynamic_cast<engine::Image*>(tab->targetGraphic.Get())) image->color = k == kind ? enabledClr : disabledClr;
    }
  Show(UpgradesMiddleScreen);
  SetText(UpgradesInfo_Text, kInfo[kind]);
  // Works without a record too: Stage then gives kMinStage and the panel shows "01" and "+2".
  const int stage = Stage(kind);
  SetText(CurrentUpgradeStageValue_Text, StageText(stage));
  if (engine::Text* t = BonusText(kind)) t->text = backlot::BonusText(stage);
  if (stage >= kMaxStage) {
    ShowMaxed(true);
  } else {
    ShowMaxed(false);
    ShowNextStage(kind, stage);
  }
}

// Switches the button and the three panel parts together, so the price and the maximum notice are
// not shown at once. Both directions are needed, as selecting another kind can lead from a
// finished one to one still open.
void Upgrades_Manager::ShowMaxed(bool maxed) {
  if (engine::Button* b = UpgradeVehicleBtn.Get()) b->interactable = !maxed;
  if (maxed) {
    Hide(NotMaxedYet);
    Hide(UpgradeInfo_Bg);
    Show(UpgradedToMax);
  } else {
    Show(NotMaxedYet);
    Show(UpgradeInfo_Bg);
    Hide(UpgradedToMax);
  }
}

void Upgrades_Manager::ShowNextStage(int kind, int stage) {
  const std::vector<int>& prices = Prices(kind);
  // Prices are stored by the stage being left: at stage 1, entry 0 is the price of stage 2. An
  // entry beyond the list leaves the price text empty, and UpgradeVehicle_Btn refuses that
  // purchase.
  const size_t entry = static_cast<size_t>(stage - 1);
  SetText(UpgradingPrice, entry < prices.size() ? std::to_string(prices[entry]) : std::string());
  SetText(UpgradeBtninfo_Text, "Upgrade to Stage " + std::to_string(stage + 1));
}

// All the checks stand before the payment, so no diamonds are taken for a stage that cannot be
// granted. From there on nothing returns early: stage, stats, display and save follow in one go.
void Upgrades_Manager::UpgradeVehicle_Btn() {
  if (!vehicleData) return;
  const int kind = upgradeType;
  // This pointer stays valid across Stage(), which may correct the value it points to.
  int32_t* field = StageField(*vehicleData, kind);
  if (!field) return;
  const int stage = Stage(kind);
  if (stage < kMinStage || stage >= kMaxStage) return;
  const std::vector<int>& prices = Prices(kind);
  // Stage has already been held to at least kMinStage, and this stops a price list that is too
  // short from being read past its end.
  if (static_cast<size_t>(stage - 1) >= prices.size()) {
    engine::log::Error("Upgrades: no price for stage {} of {}", stage + 1, kKindName[kind]);
    return;
  }
  if (!wallet::TrySpendDiamonds(prices[static_cast<size_t>(stage - 1)])) return;  // too few: nothing happens
  // From stage 2 the price was entry 1, the record now gets 3, and the texts become "03" and "+6".
  const int next = stage + 1;
  *field = next;
  SetText(CurrentUpgradeStageValue_Text, StageText(next));
  // The gains are added to the stored values and not worked out from the stage, so this must run
  // exactly once per stage bought. Speed is the one kind that raises two values, the bar and the
  // top speed.
  switch (kind) {
    case 0:
      vehicleData->SpeedValue += kStatPerStage;
      vehicleData->TopSpeed += kTopSpeedPerStage;
      break;
    case 1: vehicleData->AccelerationValue += kStatPerStage; break;
    default: vehicleData->HandlingValue += kStatPerStage; break;
  }
  engine::Text* bonus = BonusText(kind);
  // RestartTweens accepts null, whereas the text assignment below needs its own test.
  RestartTweens(bonus);
  if (bonus) bonus->text = backlot::BonusText(next);
  if (next < kMaxStage) {
    ShowNextStage(kind, next);
  } else {
    // The last stage has no next price to show, so the button is switched off and the maximum
    // notice appears.
    ShowMaxed(true);
  }
  if (engine::TweenAnimation* heading = StageHeading.Get()) heading->Restart();
  RestartTweens(Upgrades_iconHandler.Get());
  RestartTweens(CurrentUpgradeStageValue_Text.Get());
  PlayShine();
  if (engine::AudioSource* audio = UpgradeSuccessAudio.Get()) audio->Play();
  // Saving comes after both the stage and the stats have changed, so the two are stored together.
  // Without a manager the upgrade stays in memory only.
  if (VehicleDataManager* manager = VehicleDataManager::instance.Get()) manager->SaveVehicleData();
}

void Upgrades_Manager::PlayShine() {
  // The icon's highlight: a bright band swept across it once.
  engine::Image* icon = Upgrades_iconHandler.Get();
  // The highlight is optional: an icon without a child named "Shine" simply plays none.
  engine::SceneObject* shine = icon ? icon->Owner()->FindChild("Shine") : nullptr;
  if (!shine) return;
  shine->Show();
  engine::TweenAnimation::RestartAllById(shine, "Shine");
}

// Binds the three selections and the purchase; the methods for opening and closing the screen are
// not in this table.
void Upgrades_Manager::BindHandlers(engine::HandlerTable& table) {
  table.Add("SelectSpeedUpgrade", &Upgrades_Manager::SelectSpeedUpgrade);
  table.Add("SelectAccelerationUpgrade", &Upgrades_Manager::SelectAccelerationUpgrade);
  table.Add("SelectHandlingUpgrade", &Upgrades_Manager::SelectHandlingUpgrade);
  table.Add("UpgradeVehicle_Btn", &Upgrades_Manager::UpgradeVehicle_Btn);
}

// As elsewhere, the names match the fields; bonusTexts_ and vehicleData are run-time state and are
// not listed.
void Upgrades_Manager::ListReferences(engine::ReferenceList& refs) {
  refs.Add("UpgradeSuccessAudio", UpgradeSuccessAudio);
  refs.Add("UpgradesMiddleScreen", UpgradesMiddleScreen);
  refs.Add("UpgradeInfo_Bg", UpgradeInfo_Bg);
  refs.Add("Upgrades_iconHandler", Upgrades_iconHandler);
  refs.Add("VehiclePrice_Text", VehiclePrice_Text);
  refs.Add("UpgradesInfo_Text", UpgradesInfo_Text);
  refs.Add("UpgradingPrice", UpgradingPrice);
  refs.Add("UpgradeBtninfo_Text", UpgradeBtninfo_Text);
  refs.Add("UpgradedToMax", UpgradedToMax);
  refs.Add("NotMaxedYet", NotMaxedYet);
  refs.Add("UpgradeVehicleBtn", UpgradeVehicleBtn);
  refs.Add("CurrentUpgradeStageValue_Text", CurrentUpgradeStageValue_Text);
  refs.Add("SpeedUpgrade_Btn", SpeedUpgrade_Btn);
  refs.Add("AccelerationUpgrade_Btn", AccelerationUpgrade_Btn);
  refs.Add("HandlingUpgrade_Btn", HandlingUpgrade_Btn);
  refs.Add("SpeedUpgradedValue_Text", SpeedUpgradedValue_Text);
  refs.Add("AccelerationUpgradedValue_Text", AccelerationUpgradedValue_Text);
  refs.Add("HandlingUpgradedValue_Text", HandlingUpgradedValue_Text);
  refs.Add("StageHeading", StageHeading);
}

}  // namespace backlot
