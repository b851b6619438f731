/*
 * Keeps the tick marks of the customisation screens in step with the car's record and the player's
 * choices, and lends shared parts to the rest of the garage. A mark change starts by hiding the
 * whole list; ShowFromRecord then tolerates a bad index, while ShowChosen throws on one. Checks
 * that need the record fetch it afresh from VehicleDataManager, so a change of car needs no notice
 * here. Enabling publishes the instance and the shared parts, reads the balances and only then
 * starts a camera path. PlayCamAnimation and StopCamAnimation work as a pair through the
 * animators' playOnStart flag.
 */
#include "garage/Garage_Customization.h"

#include "garage/Data_Info_Handler.h"
#include "garage/GarageScreens.h"
#include "garage/VehicleDataManager.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Randomness.h"
#include "platform/core/SceneObject.h"
#include "platform/storage/Prefs.h"
#include "platform/tween/PathAnimator.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Graphics.h"
#include "shell/PrefKeys.h"
#include "shell/Wallet.h"

#include <fmt/format.h>

#include <stdexcept>

namespace backlot {

engine::Ref<Garage_Customization> Garage_Customization::instance;

namespace {

// Gives the object to show or hide for either kind of mark list. An empty reference gives null,
// which the callers skip, so a list may have gaps without shifting the other indices.
template <typename T>
engine::SceneObject* ObjectOf(const engine::Ref<T>& mark) {
  // Decided at compile time: the branch not taken is not instantiated, so a SceneObject mark needs
  // no Owner().
  if constexpr (std::is_same_v<T, engine::SceneObject>)
    return mark.Get();
  else
    return mark ? mark->Owner() : nullptr;
}

template <typename T>
void AllOff(const std::vector<engine::Ref<T>>& marks) {
  for (const auto& m : marks)
    if (engine::SceneObject* o = ObjectOf(m)) o->Hide();
}

// Marks from the record: the one at `index` when the condition holds; none outside the list.
template <typename T>
void ShowFromRecord(const std::vector<engine::Ref<T>>& marks, int index, bool condition) {
  // Hiding comes before the test, so an early return leaves the list with no mark instead of a
  // stale one.
  AllOff(marks);
  // The sign is tested before the cast, since -1 as a size_t would be a huge number. With 9 marks,
  // 0 to 8 can show; -1 and 9 show nothing.
  if (!condition || index < 0 || static_cast<size_t>(index) >= marks.size()) return;
  if (engine::SceneObject* o = ObjectOf(marks[static_cast<size_t>(index)])) o->Show();
}

// Marks from a choice: an index outside the list is a fault of the caller.
template <typename T>
void ShowChosen(const std::vector<engine::Ref<T>>& marks, int index, const char* what) {
  // Also runs for a bad index: when the throw below happens, the old mark is already gone.
  AllOff(marks);
  if (index < 0 || static_cast<size_t>(index) >= marks.size())
    throw std::out_of_range(fmt::format("{} mark {} is outside its list ({} marks)", what, index, marks.size()));
  if (engine::SceneObject* o = ObjectOf(marks[static_cast<size_t>(index)])) o->Show();
}

}  // namespace

// Refreshes vehicleData on each call, also with null when there is no manager, so a record from an
// earlier car is not kept. The returned shared_ptr keeps the record alive while the caller reads
// it.
std::shared_ptr<VehicleData> Garage_Customization::CurrentRecord() {
  VehicleDataManager* manager = VehicleDataManager::instance.Get();
  vehicleData = manager ? manager->data : nullptr;
  return vehicleData;
}

void Garage_Customization::CheckColorTick() {
  auto r = CurrentRecord();
  // Without a record both the -1 and the false condition lead to an unmarked list; the test on r
  // also guards the read of its field.
  ShowFromRecord(AllColorBtn_Tick, r ? r->SavedColor_index : -1, r != nullptr);
}

void Garage_Customization::CheckVisualsTick() {
  auto r = CurrentRecord();
  // A saved index alone is not enough: the vinyl must also be applied, otherwise index 0 would
  // tick the first vinyl on a car that has none.
  ShowFromRecord(AllVisualsBtn_Tick, r ? r->SavedVinyl_index : -1, r && r->vinylIsApplied);
}

// Reads the preferences and not the record, so it works without a current car; only the range test
// can leave this list unmarked.
void Garage_Customization::CheckRimColorTick() {
  // The last rim colour previewed, bought or not.
  ShowFromRecord(AllRimColorBtn_Tick, engine::Prefs().Get(keys::RimColorIndex), true);
}

void Garage_Customization::CheckRimsTick() {
  auto r = CurrentRecord();
  ShowFromRecord(AllRimsBtn_Tick, r ? r->SavedRim_index : -1, r != nullptr);
}

void Garage_Customization::CheckTiresTick() {
  auto r = CurrentRecord();
  ShowFromRecord(AllTiresBtn_Tick, r ? r->SavedTire_index : -1, r != nullptr);
}

void Garage_Customization::CheckSpoilerTick() {
  auto r = CurrentRecord();
  // As with vinyls, the applied flag decides whether the saved index counts.
  ShowFromRecord(AllSpoilerBtn_Tick, r ? r->SavedSpoiler_index : -1, r && r->SpoilerIsApplied);
}

void Garage_Customization::CheckSkooperTick() {
  auto r = CurrentRecord();
  ShowFromRecord(AllSkooperBtn_Tick, r ? r->SavedSkooper_index : -1, r && r->SkooperIsApplied);
}

void Garage_Customization::ApplyColorTickImage(int index) { ShowChosen(AllColorBtn_Tick, index, "paint"); }
void Garage_Customization::ApplyVisualsTickImage(int index) { ShowChosen(AllVisualsBtn_Tick, index, "vinyl"); }
void Garage_Customization::ApplyRimColorTickImage(int index) { ShowChosen(AllRimColorBtn_Tick, index, "rim colour"); }
void Garage_Customization::ApplyRimsTickImage(int index) { ShowChosen(AllRimsBtn_Tick, index, "rim"); }
void Garage_Customization::ApplyTiresTickImage(int index) { ShowChosen(AllTiresBtn_Tick, index, "tyre"); }
void Garage_Customization::ApplySpoilerTickImage(int index) { ShowChosen(AllSpoilerBtn_Tick, index, "spoiler"); }
void Garage_Customization::ApplySkooperTickImage(int index) { ShowChosen(AllSkooperBtn_Tick, index, "scoop"); }

// Stricter than the other record checks: a missing record just clears the marks, but a saved level
// outside the list throws through ShowChosen.
void Garage_Customization::CheckTireWidthSelection() {
  auto r = CurrentRecord();
  if (!r) {
    AllOff(TireWidthSelections);
    return;
  }
  ShowChosen(TireWidthSelections, r->SavedTireWidth_index, "tyre width");
}

void Garage_Customization::DiableAllVehicleButtonTicks() { AllOff(VehicleButtonTicks); }

// Throws if the stored car index has no entry in VehicleButtonTicks, so that list must cover each
// index the preference can hold.
void Garage_Customization::ApplyDefaultVehicleButtonTick() {
  // The car browser keeps the car on show under "CurrentVehicleID".
  ShowChosen(VehicleButtonTicks, engine::Prefs().Get(keys::CurrentVehicleID), "car list");
}

void Garage_Customization::ApplyVehicleButtonTick(int index) { ShowChosen(VehicleButtonTicks, index, "car list"); }

// Does nothing while no Data_Info_Handler is published; the value is passed on unread.
void Garage_Customization::PaintPanel_ApplyPaint(const std::string& value) {
  if (auto handler = Data_Info_Handler::instance) handler->PaintPanel_ApplyPaint(value);
}

void Garage_Customization::RimsPanel_ApplyRimPaint(const std::string& value) {
  if (auto handler = Data_Info_Handler::instance) handler->RimsPanel_ApplyRimPaint(value);
}

// Draws a new path only when the current and previous indices are equal. If they already differ,
// the current index is taken as the pick and flown as it is. With 3 paths and both indices at 1,
// it redraws until it gets 0 or 2. The loop needs at least two paths to end, which is why smaller
// lists are handled first.
void Garage_Customization::PlayCamAnimation() {
  const int count = static_cast<int>(AnimationPaths.size());
  if (count < 2) {
    // With one path a different pick cannot be drawn: that one flies.
    currentAnimIndex = previousAnimIndex = 0;
  } else if (currentAnimIndex == previousAnimIndex) {
    while (currentAnimIndex == previousAnimIndex) currentAnimIndex = engine::Rng().Range(0, count);
  }
  // Makes the two indices equal again, so the next call draws another path.
  previousAnimIndex = currentAnimIndex;
  // Fails for an empty list, where the index is 0 and the count is 0. The flag is set before the
  // paths are shown below, so the animator has it when its object appears.
  if (currentAnimIndex < count)
    if (engine::SceneObject* path = AnimationPaths[static_cast<size_t>(currentAnimIndex)].Get())
      if (auto* animator = path->Get<engine::PathAnimator>()) animator->playOnStart = true;
  // All paths are shown, not just the pick; playOnStart is what singles out the one to fly.
  for (auto& path : AnimationPaths)
    if (path) path->Show();
}

void Garage_Customization::StopCamAnimation() {
  for (auto& path : AnimationPaths) {
    if (!path) continue;
    if (auto* animator = path->Get<engine::PathAnimator>()) {
      // PlayCamAnimation sets this flag but clears none, so without this an earlier pick would
      // still be marked to start when the paths are shown again. The second flag ends the flight
      // now under way.
      animator->playOnStart = false;
      animator->playing = false;
    }
    path->Hide();
  }
}

void Garage_Customization::PlayClick() {
  // Both the source and the clip must be set; otherwise the click is silently skipped.
  if (BtnClick_ASouce && BtnClick_Clip) BtnClick_ASouce->PlayOnce(BtnClick_Clip);
}

// The catalogue and the tyre set are exchanged only if Data_Info_Handler is already published at
// this point; this method does not try again later.
void Garage_Customization::OnEnable() {
  instance = this;
  if (auto handler = Data_Info_Handler::instance) {
    garageData = handler->garageData;
    // The tyre set the cars take from now on, in this scene and the driving scenes after it.
    if (tireMaterial) handler->tires = TireSet{tireMaterial, TireTextures, TireNormalMap};
  }
  // An unset field leaves the shared reference as it was instead of emptying it.
  if (TireWidthSlider) GarageScreens::TireWidthSlider = TireWidthSlider;
  if (SaveDataAudio) GarageScreens::SaveDataAudio = SaveDataAudio;
  OnFrame();  // the copies are right before any widget reads them
  PlayCamAnimation();
}

// These are copies for display: writing to them does not change the wallet, and the next frame
// overwrites them.
void Garage_Customization::OnFrame() {
  TotalCash = wallet::Cash();
  TotalDiamond = wallet::Diamonds();
}

// Registers the scene references under their field names. The clips, the tyre material and the
// textures are shared_ptr members and do not go through this list.
void Garage_Customization::ListReferences(engine::ReferenceList& refs) {
  refs.Add("AnimationPaths", AnimationPaths);
  refs.Add("AllVisualsBtn_Tick", AllVisualsBtn_Tick);
  refs.Add("AllColorBtn_Tick", AllColorBtn_Tick);
  refs.Add("AllRimColorBtn_Tick", AllRimColorBtn_Tick);
  refs.Add("AllRimsBtn_Tick", AllRimsBtn_Tick);
  refs.Add("AllTiresBtn_Tick", AllTiresBtn_Tick);
  refs.Add("AllSpoilerBtn_Tick", AllSpoilerBtn_Tick);
  refs.Add("AllSkooperBtn_Tick", AllSkooperBtn_Tick);
  refs.Add("VehicleButtonTicks", VehicleButtonTicks);
  refs.Add("TireWidthSelections", TireWidthSelections);
  refs.Add("VehicleIcon", VehicleIcon);
  refs.Add("StarIcon", StarIcon);
  refs.Add("TireWidthSlider", TireWidthSlider);
  refs.Add("ShowColorsPrice_Txt", ShowColorsPrice_Txt);
  refs.Add("ShowVinylsPrice_Txt", ShowVinylsPrice_Txt);
  refs.Add("ShowRimsPrice_Txt", ShowRimsPrice_Txt);
  refs.Add("ShowTirePrice_Txt", ShowTirePrice_Txt);
  refs.Add("ShowSpoilersPrice_Txt", ShowSpoilersPrice_Txt);
  refs.Add("ShowSkoopersPrice_Txt", ShowSkoopersPrice_Txt);
  refs.Add("BtnClick_ASouce", BtnClick_ASouce);
  refs.Add("SaveDataAudio", SaveDataAudio);
  refs.Add("NotEnoughCashAudio", NotEnoughCashAudio);
}

// The names are plain strings that the compiler does not compare with the methods, so a renamed
// method keeps its old bound name until the string is changed too.
void Garage_Customization::BindHandlers(engine::HandlerTable& table) {
  table.Add("CheckColorTick", &Garage_Customization::CheckColorTick);
  table.Add("CheckVisualsTick", &Garage_Customization::CheckVisualsTick);
  table.Add("CheckRimColorTick", &Garage_Customization::CheckRimColorTick);
  table.Add("CheckRimsTick", &Garage_Customization::CheckRimsTick);
  table.Add("CheckTiresTick", &Garage_Customization::CheckTiresTick);
  table.Add("CheckSpoilerTick", &Garage_Customization::CheckSpoilerTick);
  table.Add("CheckSkooperTick", &Garage_Customization::CheckSkooperTick);
  table.Add("CheckTireWidthSelection", &Garage_Customization::CheckTireWidthSelection);
  table.Add("ApplyColorTickImage", &Garage_Customization::ApplyColorTickImage);
  table.Add("ApplyVisualsTickImage", &Garage_Customization::ApplyVisualsTickImage);
  table.Add("ApplyRimColorTickImage", &Garage_Customization::ApplyRimColorTickImage);
  table.Add("ApplyRimsTickImage", &Garage_Customization::ApplyRimsTickImage);
  table.Add("ApplyTiresTickImage", &Garage_Customization::ApplyTiresTickImage);
  table.Add("ApplySpoilerTickImage", &Garage_Customization::ApplySpoilerTickImage);
  table.Add("ApplySkooperTickImage", &Garage_Customization::ApplySkooperTickImage);
  table.Add("DiableAllVehicleButtonTicks", &Garage_Customization::DiableAllVehicleButtonTicks);
  table.Add("ApplyDefaultVehicleButtonTick", &Garage_Customization::ApplyDefaultVehicleButtonTick);
  table.Add("ApplyVehicleButtonTick", &Garage_Customization::ApplyVehicleButtonTick);
  table.Add("PlayCamAnimation", &Garage_Customization::PlayCamAnimation);
  table.Add("StopCamAnimation", &Garage_Customization::StopCamAnimation);
}

}  // namespace backlot
