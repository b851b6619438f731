/*
 * Drives the garage showroom: shows one car at a time, presents its record and unlocks it for
 * diamonds or rewarded videos. Start and `SpawnVehicle` bring back the player's stored car, while
 * `SelectVehicle` moves to another one; both go through `ShowCar`, which must run first because it
 * sets `vehicleData`, the record that the texts, bars and unlock steps read. Both ways of
 * unlocking end in `CompleteUnlock`, which stores the result and presents the car again.
 * `carindex`, `IsUnlocked` and the two preference keys carry the state between these steps.
 */
#include "garage/VehicleSelection.h"

#include "garage/Data_Info_Handler.h"
#include "garage/GarageData.h"
#include "garage/Garage_Customization.h"
#include "garage/VehicleData.h"
#include "garage/VehicleDataManager.h"
#include "garage/Vehicles_Data_Container.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/log/Log.h"
#include "platform/storage/Prefs.h"
#include "platform/tween/TweenAnimation.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/Toast.h"
#include "platform/vehicle/CarController.h"
#include "platform/vehicle/VehicleSceneManager.h"
#include "services/AdsManager.h"
#include "services/RewardedAdLoader.h"
#include "shell/Manu_Handler.h"
#include "shell/PrefKeys.h"
#include "shell/Wallet.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace backlot {

engine::Ref<VehicleSelection> VehicleSelection::instance;

namespace {

// These helpers skip an empty reference, so a scene may leave out any of the widgets they are
// given.
void Show(const engine::Ref<engine::SceneObject>& o) {
  if (engine::SceneObject* p = o.Get()) p->Show();
}
void Hide(const engine::Ref<engine::SceneObject>& o) {
  if (engine::SceneObject* p = o.Get()) p->Hide();
}
void SetText(const engine::Ref<engine::Text>& t, std::string text) {
  if (engine::Text* p = t.Get()) p->text = std::move(text);
}
// The text on an object that carries one (PriceText, OwnedText).
void SetObjectText(const engine::Ref<engine::SceneObject>& o, std::string text) {
  if (engine::SceneObject* p = o.Get())
    if (auto* t = p->Get<engine::Text>()) t->text = std::move(text);
}

}  // namespace

std::string ClassLine(const VehicleData& record) {
  // An empty name marks a class outside the members, and the caller takes the empty line as the
  // sign to leave its text and star alone.
  const std::string_view name = Name(record.Class);
  return name.empty() ? std::string() : "Type: Class " + std::string(name);
}

void VehicleSelection::OnEnable() {
  instance = this;
  engine::GameClock().SetTimeScale(1.0);
}

void VehicleSelection::OnStart() {
  // Both keys start out on the same car; they part only while a locked car is on show.
  const int player = StoredCarIndex(keys::PlayerVehicleID, Vehicles.size());
  engine::Prefs().Set(keys::CurrentVehicleID, player);
  SpawnVehicle();
}

// Null when no car is on show or the car has no manager, so callers check before they save.
VehicleDataManager* VehicleSelection::CurrentManager() const {
  engine::SceneObject* car = CurrentActiveVehicle.Get();
  return car ? car->Get<VehicleDataManager>() : nullptr;
}

bool VehicleSelection::ShowCar(int index, int previous) {
  // Checked before anything is hidden, so a bad index leaves the present car standing and
  // `vehicleData` unchanged.
  if (index < 0 || index >= CarCount() || !Vehicles[static_cast<size_t>(index)]) {
    engine::log::Error("VehicleSelection: there is no car {} in the showroom ({} cars)", index, CarCount());
    return false;
  }
  if (previous != index && previous >= 0 && previous < CarCount()) Hide(Vehicles[static_cast<size_t>(previous)]);
  engine::SceneObject* car = Vehicles[static_cast<size_t>(index)].Get();
  car->Show();  // its record loads before this returns
  CurrentActiveVehicle = car;
  auto& scene = engine::VehicleSceneManager::Get();
  scene.SetCurrentVehicle(car);
  scene.SetActivePlayerCar(car->GetInChildren<engine::CarController>(true));
  // Taken after `Show()`, when the record has been loaded. The pointer is shared with the manager,
  // so a change made through `vehicleData` is what the manager's save writes out. A car without a
  // manager gives null, and the presenting methods then return early.
  const VehicleDataManager* manager = car->Get<VehicleDataManager>();
  vehicleData = manager ? manager->data : nullptr;
  return true;
}

void VehicleSelection::SpawnVehicle() {
  if (engine::SceneObject* shown = CurrentActiveVehicle.Get()) shown->Hide();
  if (Data_Info_Handler* handler = Data_Info_Handler::instance.Get()) garageData = handler->garageData;
  // A stored id outside the showroom falls back to car 0, stored and logged.
  const int player = StoredCarIndex(keys::PlayerVehicleID, Vehicles.size());
  // -1 names no previous car, because the one on show was already hidden above.
  if (!ShowCar(player, -1)) return;
  carindex = player;
  PreviousCarIndex = player;
  // The car on show is the player's again: the look rebuild and the other screens read this key.
  engine::Prefs().Set(keys::CurrentVehicleID, player);
  StartFunctionCall();
}

// Presents the car as owned without looking at its lock flag. That holds because `SpawnVehicle`
// has just shown the car stored under `PlayerVehicleID`, a key this class writes only for unlocked
// cars.
void VehicleSelection::StartFunctionCall() {
  if (!vehicleData) return;
  SetText(NameText, vehicleData->VehicleName);
  IsUnlocked = true;
  Hide(PriceText);
  SetObjectText(OwnedText, "Owned");
  Show(OwnedText);
  Hide(buyBtn);
  Hide(CarUnlockReward_btn);
  SetText(StatusText, "Status: Unlocked");
  // The player's car can always be tuned, whatever was on show before.
  Show(TuneButton);
  PresentClassAndIcon(carindex);
}

void VehicleSelection::SelectVehicle(int index) {
  // Video progress belongs to one uninterrupted selection: choosing a car, even the one already on
  // show, drops it to 0.
  watchedAds = 0;
  if (index == carindex) {
    ShowVideoProgress();  // the progress just went back to 0
    return;
  }
  if (index < 0 || index >= CarCount()) {
    engine::log::Error("VehicleSelection: there is no car {} to select ({} cars)", index, CarCount());
    return;
  }
  if (Manu_Handler* menu = Manu_Handler::instance.Get()) Show(menu->BlackoutAnim);
  // Stored before the car is shown, because the car rebuilds its look while it activates and that
  // rebuild reads this key.
  engine::Prefs().Set(keys::CurrentVehicleID, index);
  // Keep the old index before `carindex` is overwritten; `ShowCar` needs it to hide the car that
  // was on show.
  PreviousCarIndex = carindex;
  carindex = index;
  if (!ShowCar(index, PreviousCarIndex)) return;
  ReadVehicleData();
}

void VehicleSelection::ReadVehicleData() {
  if (!vehicleData) return;
  // Car 0 is the starting car and counts as unlocked whatever its record says.
  IsUnlocked = carindex == 0 || vehicleData->isUnlocked;
  if (IsUnlocked) {
    Hide(PriceText);
    SetObjectText(OwnedText, "Owned");
    Show(OwnedText);
    Hide(buyBtn);
    Hide(CarUnlockReward_btn);
    SetText(StatusText, "Status: Unlocked");
    Show(TuneButton);
    PlayTuneButtonShow();
    // Merely browsing to an owned car makes it the player's car. The locked branch leaves this key
    // alone, so it still names the last owned car shown.
    engine::Prefs().Set(keys::PlayerVehicleID, carindex);
  } else {
    SetObjectText(PriceText, "Price: " + std::to_string(vehicleData->price));
    Show(PriceText);
    Hide(OwnedText);
    Show(buyBtn);
    SetText(StatusText, "Status: Locked");
    Hide(TuneButton);
    // The number of videos equals the car's index, so car 3 needs three.
    adsToWatch = carindex;
    // The button is hidden at each entry that doesn't match, and the loop stops at the match so
    // that later entries can't hide it again.
    for (int rewarded : rewardedCarsIndex) {
      if (rewarded == carindex) {
        Show(CarUnlockReward_btn);
        ShowVideoProgress();
        break;
      }
      Hide(CarUnlockReward_btn);
    }
  }
  SetText(NameText, vehicleData->VehicleName);
  PresentClassAndIcon(engine::Prefs().Get(keys::CurrentVehicleID));
}

void VehicleSelection::PresentClassAndIcon(int iconIndex) {
  // A class outside the members leaves the text (and the star) as they were.
  const std::string line = vehicleData ? ClassLine(*vehicleData) : std::string();
  if (!line.empty()) SetText(ClassText, line);
  Garage_Customization* g = Garage_Customization::instance.Get();
  if (!g) return;
  Vehicles_Data_Container* container = Vehicles_Data_Container::instance.Get();
  if (engine::Image* icon = g->VehicleIcon.Get();
      icon && container && iconIndex >= 0 && static_cast<size_t>(iconIndex) < container->vehicle.size())
    icon->sprite = container->Entry(iconIndex).icon_PNG;
  // A line that isn't empty also proves that `vehicleData` is set and its class is a member, so
  // the subtraction below is valid. Class A has the value 0 and takes `Stars[2]`; class C has the
  // value 2 and takes `Stars[0]`. The size check covers a shorter star list.
  if (engine::Image* star = g->StarIcon.Get(); star && !line.empty()) {
    const size_t k = 2 - static_cast<size_t>(vehicleData->Class);  // A, B, C: the third, second, first star
    if (k < g->Stars.size()) star->sprite = g->Stars[k];
  }
}

void VehicleSelection::ShowVideoProgress() {
  // The progress text applies only to a locked car that is in the rewarded list; for others it is
  // left as it was.
  if (IsUnlocked) return;
  if (std::find(rewardedCarsIndex.begin(), rewardedCarsIndex.end(), carindex) == rewardedCarsIndex.end()) return;
  adsToWatch = carindex;
  SetText(adsToWatchText, fmt::format("{}/{}", watchedAds, adsToWatch));
}

void VehicleSelection::PlayTuneButtonShow() {
  Manu_Handler* menu = Manu_Handler::instance.Get();
  if (menu && TuneButton) menu->PlayAnimations(TuneButton.Get());
}

void VehicleSelection::UnlockVehicle() {
  // The lock is tested before the wallet is touched, so an owned car is never paid for twice.
  if (!vehicleData || IsUnlocked) return;
  if (!wallet::TrySpendDiamonds(vehicleData->price)) return;  // too few diamonds: nothing happens
  CompleteUnlock();
}

// The car on show is the player's: stored unlocked, chosen, counted, saved, shown in inspection.
void VehicleSelection::CompleteUnlock() {
  // The flag is set before the save so that the file carries it. `ReadVehicleData` comes last
  // because it derives `IsUnlocked` from this flag, and that is what turns away a second purchase
  // or reward.
  vehicleData->isUnlocked = true;
  engine::PrefStore& store = engine::Prefs();
  store.Set(keys::PlayerVehicleID, carindex);
  store.Set(keys::TotalUnlockedCars, store.Get(keys::TotalUnlockedCars) + 1);
  if (VehicleDataManager* manager = CurrentManager()) manager->SaveVehicleData();
  PlayUnlockVehicleAnimation();
  ReadVehicleData();
}

void VehicleSelection::WatchVideosUnlockCar() {
  AdsManager* ads = AdsManager::instance.Get();
  RewardedAdLoader* loader = ads ? ads->rewardedLoader.Get() : nullptr;
  // No loader and no loaded video are treated alike: the player gets the toast and the progress
  // stays.
  if (!loader || !loader->adisLoaded) {
    VideoNotAvailable();
    return;
  }
  // The callbacks hold a reference instead of `this`, since they may run after the component is
  // gone; `Get()` then gives null and nothing happens.
  engine::Ref<VehicleSelection> self(this);
  // The car the video was asked for: a reward arriving after another car was chosen unlocks nothing.
  const int forCar = carindex;
  loader->ShowRewardedVideo(
      [self, forCar] {
        VehicleSelection* s = self.Get();
        if (s && s->carindex == forCar) s->RewardedCar();
      },
      [self] {
        if (VehicleSelection* s = self.Get()) s->VideoNotAvailable();
      });
}

void VehicleSelection::VideoNotAvailable() {
  engine::Eng().GetService<engine::Toast>().Show(kNoVideo, kToastSeconds, engine::ToastPosition::Top);
}

void VehicleSelection::RewardedCar() {
  if (!vehicleData || IsUnlocked) return;
  // One finished video counts one step. For car 3 the text goes "1/3", "2/3", "3/3", and the third
  // call passes the test below and unlocks the car.
  ++watchedAds;
  SetText(adsToWatchText, fmt::format("{}/{}", watchedAds, adsToWatch));
  if (watchedAds < adsToWatch) return;
  CompleteUnlock();
}

void VehicleSelection::PlayUnlockVehicleAnimation() {
  Manu_Handler* menu = Manu_Handler::instance.Get();
  // Without a menu only the presentation is skipped; the unlock has already been stored and saved
  // by the caller.
  if (!menu) return;
  menu->InspectVehicle_Btn();
  Hide(menu->GarageCam);
  Show(menu->CarUnlockedCam);
  Show(menu->VehicleUnlockedPanel);
  menu->PlayAnimations(menu->VehicleUnlockedPanel.Get());
}

void VehicleSelection::SetBars(float value) {
  // Set without notifying, so moving the bars from code doesn't set off the sliders' change
  // handlers.
  for (auto* bar : {&Speed, &Acceleration, &Handling})
    if (engine::Slider* s = bar->Get()) s->SetValueWithoutNotify(value);
  const std::string text = std::to_string(static_cast<int>(value)) + "%";
  for (auto* t : {&speedValue_Txt, &AccelerationValue_Txt, &HandlingValue_Txt}) SetText(*t, text);
}

void VehicleSelection::OnFrame() {
  if (!CanShowStats || !vehicleData) return;
  // The share of the gap closed in this frame, capped at 1 so a long frame lands on the target
  // instead of overshooting. A frame of 0.02 s gives 0.06, which moves a bar at 0 with target 50
  // to 3.
  const float k = std::min(1.0f, engine::GameClock().Delta() * kBarRate);
  auto step = [k](const engine::Ref<engine::Slider>& bar, const engine::Ref<engine::Text>& text, float target) {
    engine::Slider* s = bar.Get();
    if (!s) return;
    float value = s->Value() + (target - s->Value()) * k;
    // The ease never reaches its target: close enough is the target, so 32 reads "32%", not "31%".
    if (std::fabs(target - value) < kBarSnap) value = target;
    s->SetValueWithoutNotify(value);
    // The text is read back from the slider so that it agrees with the bar. The cast cuts off
    // decimals, so 31.98 still reads "31%".
    SetText(text, std::to_string(static_cast<int>(s->Value())) + "%");
  };
  step(Speed, speedValue_Txt, vehicleData->SpeedValue);
  step(Acceleration, AccelerationValue_Txt, vehicleData->AccelerationValue);
  step(Handling, HandlingValue_Txt, vehicleData->HandlingValue);
}

// The strings are separate from the method names: renaming a method leaves its registered name as
// it was.
void VehicleSelection::BindHandlers(engine::HandlerTable& table) {
  table.Add("SpawnVehicle", &VehicleSelection::SpawnVehicle);
  table.Add("SelectVehicle", &VehicleSelection::SelectVehicle);
  table.Add("UnlockVehicle", &VehicleSelection::UnlockVehicle);
  table.Add("WatchVideosUnlockCar", &VehicleSelection::WatchVideosUnlockCar);
}

// Lists the object and widget references; the shared records and plain values are not part of it.
void VehicleSelection::ListReferences(engine::ReferenceList& refs) {
  refs.Add("Vehicles", Vehicles);
  refs.Add("CurrentActiveVehicle", CurrentActiveVehicle);
  refs.Add("Speed", Speed);
  refs.Add("Acceleration", Acceleration);
  refs.Add("Handling", Handling);
  refs.Add("speedValue_Txt", speedValue_Txt);
  refs.Add("AccelerationValue_Txt", AccelerationValue_Txt);
  refs.Add("HandlingValue_Txt", HandlingValue_Txt);
  refs.Add("NameText", NameText);
  refs.Add("ClassText", ClassText);
  refs.Add("StatusText", StatusText);
  refs.Add("PriceText", PriceText);
  refs.Add("OwnedText", OwnedText);
  refs.Add("TuneButton", TuneButton);
  refs.Add("buyBtn", buyBtn);
  refs.Add("CarUnlockReward_btn", CarUnlockReward_btn);
  refs.Add("adsToWatchText", adsToWatchText);
}

}  // namespace backlot
