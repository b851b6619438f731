/*
 * Keeps one car's record and its save file in step and dresses the car model from that record.
 * Enabling the component takes the catalogue, then either reads the existing file or writes a new
 * one, and both paths end in a rebuild of wheels, paint or vinyl, add-on parts and rim colour.
 * File work relies on path strings cached in the object, so TakePathName runs before a read or
 * write. The look is driven by the record's indices, which a successful load first brings into
 * range. A missing record, an unusable file or an index outside its list ends the operation with
 * an exception, while a missing handler mostly just skips a step.
 */
#include "garage/VehicleDataManager.h"

#include "garage/CarWheels.h"
#include "garage/Data_Info_Handler.h"
#include "garage/GarageScreens.h"
#include "garage/TireWidth.h"
#include "garage/VehicleRecords.h"
#include "garage/Vehicles_Data_Container.h"
#include "platform/core/Engine.h"
#include "platform/log/Log.h"
#include "platform/render/Renderer.h"
#include "platform/storage/Files.h"
#include "platform/storage/Prefs.h"
#include "platform/vehicle/CarController.h"
#include "shell/PrefKeys.h"

#include <fmt/format.h>

#include <algorithm>
#include <stdexcept>

namespace backlot {

engine::Ref<VehicleDataManager> VehicleDataManager::instance;

namespace {

constexpr double kDelayedWheelRebuild = 0.1;  // seconds after the first start

// Indexes a list with a check on both ends: with 4 entries, 0 to 3 pass and 4 or -1 throws. The
// negative test comes first because the cast would turn -1 into a huge unsigned number.
template <typename List>
auto& At(List& list, int index, const char* what) {
  if (index < 0 || static_cast<size_t>(index) >= list.size())
    throw std::out_of_range(fmt::format("{} index {} is outside its list ({} entries)", what, index, list.size()));
  return list[static_cast<size_t>(index)];
}

}  // namespace

// --- record and files ------------------------------------------------------------------------------

VehicleData& VehicleDataManager::Record() const {
  if (!data) throw std::runtime_error("the car has no record");
  return *data;
}

std::string VehicleDataManager::SaveFolder() const {
  return (dataFolder_.empty() ? engine::DataFolder() : dataFolder_) + "/" + Path;
}

std::string VehicleDataManager::RecordFolder() const { return SaveFolder() + "/" + Record().name; }

// With data folder "D", Path "P" and record name "car1" this gives "D/P/car1/car1_Save.txt".
// TakePathName builds the same string for its cache, so a change to the layout has to be made in
// both places.
std::string VehicleDataManager::SaveFilePath() const {
  return RecordFolder() + "/" + Record().name + "_Save.txt";
}

// Tests for the folder shared by the records under this Path, not for this car's own file.
bool VehicleDataManager::isSaveFile() const { return engine::DirectoryExists(SaveFolder()); }

// Refreshes the cached paths that the read and write methods use. A live handler's PathName
// replaces Path on each call; the data folder is filled in once and then kept, which is why it is
// not part of the test for changed names.
void VehicleDataManager::TakePathName() {
  if (auto handler = Data_Info_Handler::instance) Path = handler->PathName;
  if (dataFolder_.empty()) dataFolder_ = engine::DataFolder();
  const std::string& name = Record().name;
  // The names change only with Path or the record's name.
  if (!saveFile_.empty() && namesPath_ == Path && namesRecord_ == name) return;
  namesPath_ = Path;
  namesRecord_ = name;
  saveFolder_ = SaveFolder();
  recordFolder_ = saveFolder_ + "/" + name;
  saveFile_ = recordFolder_ + "/" + name + "_Save.txt";
}

void VehicleDataManager::EnsureFolder(const std::string& folder) const {
  if (!engine::DirectoryExists(folder) && !engine::CreateDirectories(folder))
    throw std::runtime_error(fmt::format("cannot create the save folder {}", folder));
}

// Uses the cached path, so the caller must have run TakePathName and made the folders first.
void VehicleDataManager::WriteSaveFile() const {
  std::string why;
  if (!StoreSaveFile(saveFile_, Record(), &why))
    throw std::runtime_error(fmt::format("cannot write the save file {}: {}", saveFile_, why));
}

// Sets the rim scales before anything else because the rebuild at the end of either branch reads
// them in FitWheels. A record not yet marked as created still takes the load path when its file is
// found on disk.
void VehicleDataManager::Apply_AllSettings() {
  ScaleLevel_0 = {1.0f, 1.0f, 1.0f};
  ScaleLevel_1 = {1.0f, 0.8889498f, 0.8889498f};
  ScaleLevel_2 = {1.0f, 0.7878905f, 0.7878905f};
  ScaleLevel_3 = {1.0f, 0.6958469f, 0.6958469f};
  VehicleData& record = Record();
  if (!record.DataFilesCreated) {
    // A file from an earlier run: the record was created then, so read it rather than replace it.
    TakePathName();
    if (engine::FileExists(saveFile_)) record.DataFilesCreated = true;
  }
  if (record.DataFilesCreated)
    LoadVehicleData();
  else
    CreateVehicleDataFiles();
}

void VehicleDataManager::LoadVehicleData() {
  ReadVehicleDataFile();
  // The slider shows the width just read (the bought one), so the next tyre or rim purchase
  // stores the player's width and not the one the record held before the read.
  if (auto slider = GarageScreens::TireWidthSlider) slider->SetValue(static_cast<float>(Record().SavedTireWidth_index));
  RebuildVisuals();
}

// Has three outcomes: true when the record was read, false when there is no file (the folder is
// then made and the record keeps its values), and an exception when the file exists but cannot be
// read. Throwing there keeps a damaged file from being treated as absent.
bool VehicleDataManager::ReadVehicleDataFile() {
  TakePathName();
  std::string why;
  // A file that opens means its folder is there; only a failed read needs the folder and file tests.
  if (LoadSaveFile(saveFile_, Record(), readBuffer_, &why)) {
    BringRecordIntoRange();
    return true;
  }
  if (engine::FileExists(saveFile_))
    throw std::runtime_error(fmt::format("cannot read the save file {}: {}; the file is left as it is", saveFile_, why));
  EnsureFolder(recordFolder_);
  return false;
}

// A list that cannot be reached stays at size 0, which tells BringIntoRange to leave that index
// alone.
RecordLists VehicleDataManager::ListsOfThisCar() const {
  RecordLists lists;
  if (garageData) lists.rims = garageData->wheels.size();
  // One index picks both the pattern and its normal map, so the shorter list sets the limit: 12
  // textures with 10 normal maps allow indices up to 9.
  if (auto handler = Data_Info_Handler::instance)
    lists.tires = std::min(handler->tires.TireTextures.size(), handler->tires.TireNormalMap.size());
  if (vehicleCustomization) {
    lists.spoilers = vehicleCustomization->Spoilers.size();
    lists.scoops = vehicleCustomization->Skoopers.size();
  }
  // The vinyls belong to the car index whose record this is.
  auto container = Vehicles_Data_Container::instance;
  if (auto* records = engine::Eng().FindService<VehicleRecords>(); records && container) {
    // The car is found by comparing record pointers, not names, and the loop stops at the shorter
    // of the two lists.
    for (int i = 0; i < records->Count() && i < static_cast<int>(container->vehicle.size()); ++i)
      if (records->Record(i).get() == data.get()) lists.vinyls = container->Entry(i).Vinyls.size();
  }
  return lists;
}

void VehicleDataManager::BringRecordIntoRange() {
  std::vector<std::string> changes = BringIntoRange(Record(), ListsOfThisCar());
  if (changes.empty()) return;
  std::string list;
  for (const std::string& c : changes) list += (list.empty() ? "" : ", ") + c;
  // Written back at once, so the next load reads values in range and says nothing.
  std::string why;
  // A failed rewrite is only logged. The record in memory is already in range, so loading can go
  // on.
  const bool stored = StoreSaveFile(saveFile_, Record(), &why);
  engine::log::Error("the save file {} held values no game writes, brought into range: {}{}", saveFile_, list,
                     stored ? "" : "; the file could not be rewritten: " + why);
}

void VehicleDataManager::CreateVehicleDataFiles() {
  TakePathName();
  // Set before writing so that the file itself carries the flag; a later load would otherwise read
  // false back into the record.
  Record().DataFilesCreated = true;
  if (!isSaveFile()) EnsureFolder(saveFolder_);
  EnsureFolder(recordFolder_);
  WriteSaveFile();
  RebuildVisuals();
}

// Expects the caller to have changed the record already and does not rebuild the look. The sound
// plays only after a successful write, since a failed one throws.
void VehicleDataManager::SaveVehicleData() {
  TakePathName();
  if (!isSaveFile()) EnsureFolder(saveFolder_);
  EnsureFolder(recordFolder_);
  WriteSaveFile();
  if (auto sound = GarageScreens::SaveDataAudio) sound->Play();
}

// CheckWheels throws without a catalogue or a car controller, and then none of the later steps
// run.
void VehicleDataManager::RebuildVisuals() {
  CheckWheels();
  CheckAllVisuals();
  CheckSpoilers();
  CheckSkoopers();
  CheckRimsColor();
}

// --- the look --------------------------------------------------------------------------------------

void VehicleDataManager::CheckWheels() {
  VehicleData& record = Record();
  if (!garageData) throw std::runtime_error("no garage catalogue to take the wheels from");
  car = CarWheels::ControllerOf(*Owner());
  wheel = At(garageData->wheels, record.SavedRim_index, "rim").wheel;
  record.SelectedWheel = wheel;
  // FitWheels appends to this list and later walks all of it, so the old references go first. The
  // old wheel objects themselves are destroyed inside FitWheels.
  wheels.clear();
  FitWheels(wheel, record.SavedTireWidth_index);

  auto handler = Data_Info_Handler::instance;
  if (!handler || !handler->tires.tireMaterial) return;
  TireSet& tires = handler->tires;
  // This material belongs to the handler, not to the car, so the pattern set here replaces
  // whatever was set on it before.
  tires.tireMaterial->SetTexture(engine::Material::MainTex, At(tires.TireTextures, record.SavedTire_index, "tyre pattern"));
  tires.tireMaterial->EnableKeyword("_NORMALMAP");
  tires.tireMaterial->SetTexture(engine::Material::BumpMap, At(tires.TireNormalMap, record.SavedTire_index, "tyre normal map"));
}

// Works in three passes: swap the wheel models, size the physical wheels, then set tyre width and
// rim scale. Template and scale level come in as arguments and the method itself writes nothing to
// the record, so a wheel can be fitted without being stored.
void VehicleDataManager::FitWheels(const TemplateRef& wheelTemplate, int rimScaleLevel) {
  engine::CarController* controller = CarWheels::ControllerOf(*Owner());
  car = controller;
  if (!controller) throw std::runtime_error("the car has no car controller with wheel colliders");
  CarWheels rig(*controller);

  engine::Engine& e = engine::Eng();
  for (size_t i = 0; i < rig.WheelColliderCount(); ++i) {
    engine::SceneObject* model = rig.WheelModel(i);
    if (!model) continue;
    for (auto* own : model->GetAll<engine::Renderer>())
      if (own->Kind() == engine::RendererKind::Mesh) own->SetEnabled(false);
    // The model's own parts stay, hidden; the wheels of earlier rebuilds and previews go, so a
    // garage that previews rims all day holds four wheels per car.
    for (size_t c = 0; c < model->ChildCount(); ++c) {
      engine::SceneObject* child = model->Child(c);
      // A child already marked for destruction can still be listed here; skipping it avoids
      // destroying it a second time.
      if (child->IsBeingDestroyed()) continue;
      // A TireWidth component is what marks a child as a fitted wheel rather than a part of the
      // model.
      if (child->Get<TireWidth>())
        e.Destroy(child);
      else
        child->Hide();
    }
    engine::Transform& t = model->GetTransform();
    // Spawned after the loop over the children, which would otherwise destroy the new wheel at
    // once.
    engine::SceneObject* copy = e.Spawn(wheelTemplate.name, t.Position(), t.Rotation(), model);
    if (!copy) throw std::runtime_error(fmt::format("no wheel template named '{}'", wheelTemplate.name));
    wheels.push_back(copy);
    // Wheels on the right-hand side face the other way; a model that is mirrored already passes
    // its mirroring on to the copy.
    if (t.LocalScale().x > 0.0f && t.LocalPosition().x > 0.0f) {
      engine::Vec3 s = copy->GetTransform().LocalScale();
      // A copy scaled (1, 1, 1) under a model at local x 0.8 becomes (-1, 1, 1).
      copy->GetTransform().SetLocalScale({-s.x, s.y, s.z});
    }
  }

  // The physical wheels take the size of the template's drawing.
  if (engine::SceneObject* prototype = e.Prototype(wheelTemplate.name)) {
    bool any = false;
    engine::Bounds box;
    for (engine::Renderer* r : prototype->GetAllInChildren<engine::Renderer>(true)) {
      if (r->Kind() != engine::RendererKind::Mesh) continue;
      // The first box is taken whole, because growing a default box would let that box count
      // towards the size.
      if (!any)
        box = r->WorldBounds();
      else
        box.Encapsulate(r->WorldBounds());
      any = true;
    }
    if (any) {
      // The largest half-size is the radius whichever axis the axle lies along: extents of 0.12,
      // 0.34 and 0.34 give 0.34. A template without mesh renderers leaves the radii as they were.
      float radius = std::max({box.extents.x, box.extents.y, box.extents.z});
      for (WheelCorner p : {WheelCorner::FrontLeft, WheelCorner::FrontRight, WheelCorner::RearLeft, WheelCorner::RearRight})
        rig.SetWheelRadius(p, radius);
    }
  }

  for (auto& copy : wheels) {
    auto* width = copy ? copy->Get<TireWidth>() : nullptr;
    if (!width) throw std::runtime_error(fmt::format("wheel template '{}' has no TireWidth", wheelTemplate.name));
    width->ShowTireWidth();
    if (auto rim = width->Rim) {
      // Level 2, for example, keeps the rim's x and shrinks y and z to about 0.79. A level outside
      // 0..3 leaves the scale alone.
      switch (rimScaleLevel) {
        case 0: rim->GetTransform().SetLocalScale(ScaleLevel_0); break;
        case 1: rim->GetTransform().SetLocalScale(ScaleLevel_1); break;
        case 2: rim->GetTransform().SetLocalScale(ScaleLevel_2); break;
        case 3: rim->GetTransform().SetLocalScale(ScaleLevel_3); break;
        default: break;
      }
    }
  }
}

// An applied vinyl takes the place of the paint and leaves the shown colour index untouched.
void VehicleDataManager::CheckAllVisuals() {
  VehicleData& record = Record();
  if (record.vinylIsApplied) {
    CheckVinyls();
    return;
  }
  auto handler = Data_Info_Handler::instance;
  if (!handler || !garageData) return;
  const std::string* code = garageData->ColorCode(static_cast<int>(record.BodyColor));
  if (!code) return;
  handler->PaintPanel_ApplyPaint(*code);
  // Brings the shown colour back to the bought one, so bought Gold gives 3. It is reached only
  // when the catalogue has a code for that colour.
  record.SavedColor_index = static_cast<int32_t>(record.BodyColor);
}

void VehicleDataManager::CheckVinyls() {
  VehicleData& record = Record();
  if (!record.hasVinyls || !record.vinylIsApplied) return;
  auto container = Vehicles_Data_Container::instance;
  if (!container) return;
  // The entry comes from the stored player car, not from a search for this record.
  Vehicle& entry = container->Entry(StoredCarIndex(keys::PlayerVehicleID, container->vehicle.size()));
  if (!entry.BodyMaterial) throw std::runtime_error(fmt::format("car '{}' has no body material", entry.Name));
  // White keeps an earlier paint colour from tinting the vinyl texture.
  entry.BodyMaterial->SetColor(engine::Color::White);
  entry.BodyMaterial->SetMainTexture(At(entry.Vinyls, record.SavedVinyl_index, "vinyl"));
}

namespace {

// Hides every model of a part list and shows the bought one.
void ShowPart(std::vector<engine::Ref<engine::SceneObject>>& models, bool applied, int index, const char* what) {
  for (auto& m : models)
    if (m) m->Hide();
  // Returning after the hiding makes a part that is no longer applied disappear. The index is
  // checked only for an applied part, so an empty list with nothing applied does not throw.
  if (!applied) return;
  if (auto& model = At(models, index, what)) model->Show();
}

}  // namespace

// A car that offers no spoilers returns before ShowPart, so its models keep their current
// visibility.
void VehicleDataManager::CheckSpoilers() {
  VehicleData& record = Record();
  if (!record.hasSpoilers || !vehicleCustomization) return;
  ShowPart(vehicleCustomization->Spoilers, record.SpoilerIsApplied, record.SavedSpoiler_index, "spoiler");
}

void VehicleDataManager::CheckSkoopers() {
  VehicleData& record = Record();
  if (!record.hasSkoopers || !vehicleCustomization) return;
  ShowPart(vehicleCustomization->Skoopers, record.SkooperIsApplied, record.SavedSkooper_index, "scoop");
}

// A colour index the catalogue has no code for leaves the rims as they are.
void VehicleDataManager::CheckRimsColor() {
  auto handler = Data_Info_Handler::instance;
  if (!handler || !garageData) return;
  if (const std::string* code = garageData->ColorCode(Record().SavedRimColor_index))
    handler->RimsPanel_ApplyRimPaint(*code);
}

// --- lifecycle -------------------------------------------------------------------------------------

void VehicleDataManager::OnWake() {
  if (!vehicleCustomization) vehicleCustomization = Owner()->Get<VehicleCustomization>();
}

// The car enabled last becomes the shared instance. The catalogue must be taken before
// Apply_AllSettings, whose wheel step throws without one.
void VehicleDataManager::OnEnable() {
  instance = this;
  if (auto handler = Data_Info_Handler::instance) garageData = handler->garageData;
  // The slider shows the width the record holds before this activation reads its file.
  if (auto slider = GarageScreens::TireWidthSlider) slider->SetValue(static_cast<float>(Record().SavedTireWidth_index));
  Apply_AllSettings();
}

void VehicleDataManager::OnStart() { StartSequence(DelayedWheelRebuild(this)); }

// Holds a reference instead of a plain pointer because the car may be destroyed during the wait;
// the reference is tested again before use.
engine::Sequence VehicleDataManager::DelayedWheelRebuild(engine::Ref<VehicleDataManager> self) {
  co_await engine::Wait(kDelayedWheelRebuild);
  if (VehicleDataManager* manager = self.Get()) manager->CheckWheels();
}

void VehicleDataManager::OnDestroy() {
  // Another car may have become the instance since, and its entry must survive this one's
  // destruction.
  if (instance.Get() == this) instance.Reset();
}

void VehicleDataManager::BindHandlers(engine::HandlerTable& table) {
  table.Add("SaveVehicleData", &VehicleDataManager::SaveVehicleData);
  table.Add("CheckWheels", &VehicleDataManager::CheckWheels);
  table.Add("CheckAllVisuals", &VehicleDataManager::CheckAllVisuals);
  table.Add("CheckSpoilers", &VehicleDataManager::CheckSpoilers);
  table.Add("CheckSkoopers", &VehicleDataManager::CheckSkoopers);
  table.Add("CheckRimsColor", &VehicleDataManager::CheckRimsColor);
}

void VehicleDataManager::ListReferences(engine::ReferenceList& refs) {
  refs.Add("vehicleCustomization", vehicleCustomization);
  refs.Add("car", car);
  refs.Add("wheels", wheels);
}

}  // namespace backlot
