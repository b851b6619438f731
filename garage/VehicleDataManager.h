#pragma once
// On every car object: when the car becomes active it publishes itself, reads the car's record
// from its save file (or creates the file on the car's first activation) and rebuilds the car's
// look from the record. Purchases, upgrades and unlocks write the record back with
// SaveVehicleData().
//
// The save file is <data folder>/<Path>/<record name>/<record name>_Save.txt. A file that cannot
// be read ends the activation with an error and is left as it is.
#include "garage/GarageData.h"
#include "garage/VehicleCustomization.h"
#include "garage/VehicleData.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Sequence.h"
#include "platform/math/Math.h"

#include <memory>
#include <string>
#include <vector>

namespace backlot {

class CarWheels;

class VehicleDataManager : public engine::Component {
 public:
  static engine::Ref<VehicleDataManager> instance;  // the car activated last

  std::shared_ptr<VehicleData> data;                       // the car's record (shared, never empty on a car)
  std::shared_ptr<GarageData> garageData;                  // the catalogue, taken on activation
  engine::Ref<VehicleCustomization> vehicleCustomization;  // the car's spoiler and scoop models
  engine::Ref<engine::Component> car;                      // the car controller (its wheels), looked up at each wheel rebuild
  TemplateRef wheel;                                       // wheel template fitted
  std::string Path;                                        // save-folder name, copied before every load, create and save
  // Rim scale of each tyre width level.
  engine::Vec3 ScaleLevel_0{1.0f};
  engine::Vec3 ScaleLevel_1{1.0f};
  engine::Vec3 ScaleLevel_2{1.0f};
  engine::Vec3 ScaleLevel_3{1.0f};
  std::vector<engine::Ref<engine::SceneObject>> wheels;    // wheel instances of the last rebuild

  // Scale levels, then the load path when the record's file was created, else the create path.
  // A save file already on disk always means the load path: it is never written over unread.
  void Apply_AllSettings();
  void LoadVehicleData();
  void CreateVehicleDataFiles();
  void SaveVehicleData();
  // The file work of the load path (Path taken, then the file read): reads the save file into the
  // record when there is one (values no game writes brought into range), and makes the record's
  // folder when it is missing. False when there was no file; throws when a file is there but
  // cannot be read (both are left as they were).
  bool ReadVehicleDataFile();
  // The save folder <data folder>/<Path> exists.
  bool isSaveFile() const;

  // The look rebuild, in the order load and create run it.
  void CheckWheels();
  // The wheel steps of the rebuild on their own, shared with the rim preview: every wheel model of
  // the car gets a fresh instance of `wheelTemplate` (the instances of earlier rebuilds and
  // previews are destroyed, the model's own parts hidden), appended to `wheels`; the four corners
  // take the template's size; each instance shows the tyre of the width being previewed (else the
  // record's) and its rim takes the scale of `rimScaleLevel` (any other level keeps the
  // template's). Throws when the car has no wheel colliders or the template cannot be spawned.
  void FitWheels(const TemplateRef& wheelTemplate, int rimScaleLevel);
  void CheckAllVisuals();
  void CheckVinyls();
  void CheckSpoilers();
  void CheckSkoopers();
  void CheckRimsColor();

  std::string SaveFolder() const;    // <data folder>/<Path>
  std::string RecordFolder() const;  // <data folder>/<Path>/<record name>
  std::string SaveFilePath() const;  // <record folder>/<record name>_Save.txt

  void ListReferences(engine::ReferenceList& refs) override;
  void OnWake() override;
  void OnEnable() override;
  void OnStart() override;
  void OnDestroy() override;
  void BindHandlers(engine::HandlerTable& table) override;

 private:
  static engine::Sequence DelayedWheelRebuild(engine::Ref<VehicleDataManager> self);
  VehicleData& Record() const;
  // Path := the holder's PathName, and the folder and file names made from it.
  void TakePathName();
  void EnsureFolder(const std::string& folder) const;
  void WriteSaveFile() const;
  // After a read: fields holding values no game writes are brought into range, logged in one line
  // and written back, so the next load finds them in range.
  void BringRecordIntoRange();
  RecordLists ListsOfThisCar() const;
  void RebuildVisuals();

  // The data folder (fixed for the run: asked for once) and the names TakePathName made.
  std::string dataFolder_;
  std::string saveFolder_, recordFolder_, saveFile_;
  std::string namesPath_, namesRecord_;  // what the names were made from
  std::vector<uint8_t> readBuffer_;       // the save file's bytes, kept for the next load
};

}  // namespace backlot
