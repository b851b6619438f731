/*
 * Buys what the previews left selected. Each buying handler gives Purchase a cost, a change to the
 * record and the buttons to switch; Purchase checks the cash, changes the current car's record,
 * saves it, and only then takes the money. The WithReward handlers go through ShowVideo, which
 * runs the matching free purchase as the video's reward. The indexes, prices and paint name are
 * fields written by the preview options, so a purchase records whatever they hold when it runs.
 */
#include "garage/Data_Handler.h"

#include "garage/Garage_Customization.h"
#include "garage/VehicleCustomization.h"
#include "garage/VehicleDataManager.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/log/Log.h"
#include "platform/ui/Toast.h"
#include "services/AdsManager.h"
#include "services/RewardedAdLoader.h"
#include "shell/Manu_Handler.h"
#include "shell/Wallet.h"

#include <exception>

namespace backlot {

engine::Ref<Data_Handler> Data_Handler::instance;

namespace {

using Field = engine::Ref<engine::SceneObject> Manu_Handler::*;

// Points at the menu's own field, or is null when there is no menu, which Purchase skips. The
// pointer is good only while the menu exists, so it is fetched for each purchase and not kept.
engine::Ref<engine::SceneObject>* MenuButton(Field field) {
  Manu_Handler* menu = Manu_Handler::instance.Get();
  return menu ? &(menu->*field) : nullptr;
}

}  // namespace

void Data_Handler::OnWake() {
  // The slider moves the previewed width whether or not its screen was ever opened, so a car
  // shown at the scene's start already rebuilds with the width its record holds.
  if (engine::Slider* slider = GarageScreens::TireWidthSlider.Get()) {
    // Read once here because the listener reports only later changes. The cast drops the fraction,
    // so 1.8 is level 1, the same as in ApplyTireWidth::ChangeWidth.
    TireWidthIndex = static_cast<int>(slider->Value());
    slider->onValueChanged.AddListener(this, [this](float v) { TireWidthIndex = static_cast<int>(v); });
  }
}

void Data_Handler::OnEnable() {
  instance = this;
  GarageScreens::purchaseHandler = this;
}

void Data_Handler::OnDestroy() {
  // Cleared only if it still names this object: a handler enabled later has put itself there and
  // must stay registered.
  if (instance.Get() == this) instance.Reset();
}

// --- record changes ------------------------------------------------------------------------------

void Data_Handler::ApplyPaint(VehicleData& record) const {
  // A name that is none of the nine keeps the paint; the rest of the purchase still happens.
  for (int i = 0; i < kBodyColorCount; ++i) {
    const auto colour = static_cast<BodyColorValue>(i);
    // BodyColor and SavedColor_index are set together from the same i, so the colour and the index
    // the paint preview compares with cannot drift apart.
    if (Name(colour) == Color_Value) {
      record.BodyColor = colour;
      // The paint shown is now the bought one: a second preview of it offers nothing for sale.
      record.SavedColor_index = i;
    }
  }
  // Paint takes the place of a vinyl. SavedVinyl_index is left as it was, so readers must test
  // this flag before they trust the index.
  record.vinylIsApplied = false;
}

// The paint fields are left alone, so the record still knows the body colour while the vinyl is
// on.
void Data_Handler::ApplyVinyl(VehicleData& record) const {
  record.vinylIsApplied = true;
  record.SavedVinyl_index = VinylsIndex;
}

// Rim, rim colour and width are recorded as one purchase. ApplyTires records the width too, so
// whichever of the two is bought first settles it.
void Data_Handler::ApplyWheels(VehicleData& record) const {
  record.SavedRim_index = RimIndex;
  record.SavedRimColor_index = RimPaintIndex;
  record.SavedTireWidth_index = TireWidthIndex;
}

void Data_Handler::ApplyTires(VehicleData& record) const {
  record.SavedTire_index = TiresIndex;
  record.SavedTireWidth_index = TireWidthIndex;
}

// --- the purchase --------------------------------------------------------------------------------

bool Data_Handler::Purchase(bool withCash, int cost, const std::function<void(VehicleData&)>& change,
                            std::initializer_list<ButtonChange> buttons, const char* what) {
  // Comes before any change, so a refusal leaves the record and the file as they were. Cash equal
  // to the cost is enough: with a cost of 1000, 1000 buys and 999 plays the sound.
  if (withCash && wallet::Cash() < cost) {
    if (auto* garage = Garage_Customization::instance.Get(); garage && garage->NotEnoughCashAudio)
      garage->NotEnoughCashAudio->Play();
    return false;
  }
  VehicleDataManager* manager = VehicleDataManager::instance.Get();
  if (!manager || !manager->data) {
    engine::log::Error("no car to buy the {} for", what);
    return false;
  }
  vehicleData = manager->data;
  // A full copy, not another pointer: vehicleData shares the record with the shown car, so undoing
  // a failed save needs the old values themselves.
  const VehicleData before = *vehicleData;
  change(*vehicleData);
  try {
    // Saved before the cash is taken: if the write throws, the record goes back to the copy and
    // the player has paid nothing.
    manager->SaveVehicleData();  // plays the chime once the file is written
  } catch (const std::exception& e) {
    *vehicleData = before;
    engine::log::Error("the {} was not bought: {}", what, e.what());
    return false;
  }
  // By now the file is written, so a failed payment is only logged and the part stays bought.
  if (withCash && !wallet::TrySpendCash(cost))
    engine::log::Error("the {} was saved but {} cash could not be taken", what, cost);
  // Reached only once the save has succeeded, so after a refusal or a failed save the buy buttons
  // stay for another try.
  for (const ButtonChange& b : buttons)
    if (b.button && *b.button) (*b.button)->SetActive(b.show);
  return true;
}

void Data_Handler::SaveColorData() {
  Purchase(true, PaintPrice, [this](VehicleData& r) { ApplyPaint(r); },
           {{MenuButton(&Manu_Handler::SaveColorData_Btn), false}, {MenuButton(&Manu_Handler::UnlockPaintReward_btn), false}},
           "paint");
}

// The same change as SaveColorData, but with withCash false Purchase skips both the cash test and
// the payment. The other Enable methods pair with their Save methods in the same way.
void Data_Handler::EnablePaint() {
  Purchase(false, 0, [this](VehicleData& r) { ApplyPaint(r); },
           {{MenuButton(&Manu_Handler::SaveColorData_Btn), false}, {MenuButton(&Manu_Handler::UnlockPaintReward_btn), false}},
           "paint");
}

void Data_Handler::SaveVinylsData() {
  Purchase(true, VinylsPrice, [this](VehicleData& r) { ApplyVinyl(r); },
           {{MenuButton(&Manu_Handler::SaveVinylsData_Btn), false}, {MenuButton(&Manu_Handler::UnlockVinylsReward_btn), false}},
           "vinyl");
}

void Data_Handler::EnableVinyls() {
  Purchase(false, 0, [this](VehicleData& r) { ApplyVinyl(r); },
           {{MenuButton(&Manu_Handler::SaveVinylsData_Btn), false}, {MenuButton(&Manu_Handler::UnlockVinylsReward_btn), false}},
           "vinyl");
}

void Data_Handler::SaveWheelsData() {
  // The previews set a price to 0 when the choice matches the record, so only what differs is
  // charged: rims at 4000 with the saved width cost 4000, with a new width at 300 they cost 4300.
  Purchase(true, WheelsPrice + WheelsWidthPrice, [this](VehicleData& r) { ApplyWheels(r); },
           {{MenuButton(&Manu_Handler::SaveRimsData_Btn), false}, {MenuButton(&Manu_Handler::UnlockRimsReward_btn), false}},
           "rims");
}

void Data_Handler::EnableWheel() {
  Purchase(false, 0, [this](VehicleData& r) { ApplyWheels(r); },
           {{MenuButton(&Manu_Handler::SaveRimsData_Btn), false}, {MenuButton(&Manu_Handler::UnlockRimsReward_btn), false}},
           "rims");
}

void Data_Handler::SaveTiresData() {
  // The width's price belongs here as well, because ApplyTires writes the width into the record;
  // the sum matches the one on the tyre price label.
  Purchase(true, TiresPrice + WheelsWidthPrice, [this](VehicleData& r) { ApplyTires(r); },
           {{MenuButton(&Manu_Handler::SaveTiresData_Btn), false}, {MenuButton(&Manu_Handler::UnlockTiresReward_btn), false}},
           "tyres");
}

void Data_Handler::EnableTires() {
  Purchase(false, 0, [this](VehicleData& r) { ApplyTires(r); },
           {{MenuButton(&Manu_Handler::SaveTiresData_Btn), false}, {MenuButton(&Manu_Handler::UnlockTiresReward_btn), false}},
           "tyres");
}

void Data_Handler::SaveSpoilersData() {
  // Sets the flag and the index together, since the preview takes a spoiler as fitted only when
  // both agree. The buy button then gives way to the remove button.
  Purchase(true, SpoilerPrice,
           [this](VehicleData& r) {
             r.SpoilerIsApplied = true;
             r.SavedSpoiler_index = SpoilersIndex;
           },
           {{MenuButton(&Manu_Handler::SaveSpoilersData_Btn), false}, {MenuButton(&Manu_Handler::RemoveSpoilersData_Btn), true}},
           "spoiler");
}

void Data_Handler::SaveSkoopersData() {
  Purchase(true, SkooperPrice,
           [this](VehicleData& r) {
             r.SkooperIsApplied = true;
             r.SavedSkooper_index = SkoopersIndex;
           },
           {{MenuButton(&Manu_Handler::SaveSkoopersData_Btn), false}, {MenuButton(&Manu_Handler::RemoveSkoopersData_Btn), true}},
           "scoop");
}

// Removal goes through Purchase as a free change, so it is saved, and undone on a failed save,
// like any other. Only the flag is cleared; the saved index stays.
void Data_Handler::Remove(bool spoilers) {
  const bool removed = Purchase(
      false, 0,
      [spoilers](VehicleData& r) { (spoilers ? r.SpoilerIsApplied : r.SkooperIsApplied) = false; },
      {{MenuButton(spoilers ? &Manu_Handler::RemoveSpoilersData_Btn : &Manu_Handler::RemoveSkoopersData_Btn), false}},
      spoilers ? "spoiler removal" : "scoop removal");
  // If the save failed the record still has the part, so its model must stay visible.
  if (!removed) return;
  // Every model of the list, not only the fitted one: previews may have shown others.
  if (VehicleDataManager* manager = VehicleDataManager::instance.Get(); manager && manager->vehicleCustomization)
    for (auto& model : spoilers ? manager->vehicleCustomization->Spoilers : manager->vehicleCustomization->Skoopers)
      if (model) model->Hide();
}

void Data_Handler::RemoveSpoilers() { Remove(true); }
void Data_Handler::RemoveSkoopers() { Remove(false); }

// --- videos --------------------------------------------------------------------------------------

void Data_Handler::ShowVideo(void (Data_Handler::*reward)()) {
  // No ads manager, no loader and no loaded video all end in the same message, and no reward is
  // given.
  AdsManager* ads = AdsManager::instance.Get();
  RewardedAdLoader* loader = ads ? ads->rewardedLoader.Get() : nullptr;
  if (!loader || !loader->adisLoaded) {
    VideoNotAvailable();
    return;
  }
  // The reward runs later, when this handler may be gone. The Ref is asked again at that moment,
  // and a null means nothing is bought; a captured this could dangle.
  engine::Ref<Data_Handler> self(this);
  loader->ShowRewardedVideo(
      [self, reward] {
        if (Data_Handler* h = self.Get()) (h->*reward)();
      },
      &Data_Handler::VideoNotAvailable);
}

void Data_Handler::SavePaintWithReward() { ShowVideo(&Data_Handler::EnablePaint); }
void Data_Handler::SaveVinylsWithReward() { ShowVideo(&Data_Handler::EnableVinyls); }
void Data_Handler::SaveWheelWithReward() { ShowVideo(&Data_Handler::EnableWheel); }
void Data_Handler::SaveTiresWithReward() { ShowVideo(&Data_Handler::EnableTires); }

void Data_Handler::VideoNotAvailable() {
  // Uses no member of a handler, so ShowVideo can hand this function to the loader without an
  // object that would have to outlive the video.
  engine::Eng().GetService<engine::Toast>().Show(kNoVideo, kToastSeconds, engine::ToastPosition::Top);
}

// The names are plain text: renaming a method does not rename its entry, and whatever refers to
// the entry has to change with it.
void Data_Handler::BindHandlers(engine::HandlerTable& table) {
  table.Add("SaveColorData", &Data_Handler::SaveColorData);
  table.Add("SaveVinylsData", &Data_Handler::SaveVinylsData);
  table.Add("SaveWheelsData", &Data_Handler::SaveWheelsData);
  table.Add("SaveTiresData", &Data_Handler::SaveTiresData);
  table.Add("SaveSpoilersData", &Data_Handler::SaveSpoilersData);
  table.Add("SaveSkoopersData", &Data_Handler::SaveSkoopersData);
  table.Add("RemoveSpoilers", &Data_Handler::RemoveSpoilers);
  table.Add("RemoveSkoopers", &Data_Handler::RemoveSkoopers);
  table.Add("SavePaintWithReward", &Data_Handler::SavePaintWithReward);
  table.Add("SaveVinylsWithReward", &Data_Handler::SaveVinylsWithReward);
  table.Add("SaveWheelWithReward", &Data_Handler::SaveWheelWithReward);
  table.Add("SaveTiresWithReward", &Data_Handler::SaveTiresWithReward);
  table.Add("EnablePaint", &Data_Handler::EnablePaint);
  table.Add("EnableVinyls", &Data_Handler::EnableVinyls);
  table.Add("EnableWheel", &Data_Handler::EnableWheel);
  table.Add("EnableTires", &Data_Handler::EnableTires);
}

}  // namespace backlot
