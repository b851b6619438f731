/*
 * Gives each garage test a fresh engine and short routes to its records, save files and cars.
 * SetUp points the data folder at the scratch directory first, then builds the engine, registers
 * the car content and loads the fixture scene. From there a test moves time with Frame or RunFor
 * and spawns cars by catalogue index. TearDown clears the static screen references before it
 * destroys the engine.
 */
#pragma once
// A real engine with the garage content, an in-memory key-value store and a scratch data folder.
// The fixture scene holds only the catalogue holder; cars are spawned by the tests.
#include "content/cars/Garage.h"
#include "garage/Data_Info_Handler.h"
#include "garage/GarageScreens.h"
#include "garage/VehicleDataManager.h"
#include "garage/VehicleRecords.h"
#include "garage/Vehicles_Data_Container.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/log/Log.h"
#include "platform/storage/Files.h"
#include "platform/storage/Prefs.h"
#include "shell/PrefKeys.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace backlot::test {

inline constexpr double kFrame = 1.0 / 60.0;

inline std::vector<uint8_t> ReadBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::filesystem::path& p, const std::vector<uint8_t>& bytes) {
  // The folder may not exist yet: tests plant a save file before the first activation of its car.
  std::filesystem::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class GarageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::SetDataFolder(dir_.Path().string());
    engine_ = std::make_unique<engine::Engine>();
    content::cars::RegisterCarContent(*engine_);
    engine_->RegisterScene("GarageFixture", [](engine::Scene&) { content::cars::EnsureGarageHolder(); });
    engine_->LoadScene("GarageFixture");
  }
  void TearDown() override {
    GarageScreens::menuController.Reset();
    GarageScreens::TireWidthSlider.Reset();
    GarageScreens::SaveDataAudio.Reset();
    GarageScreens::purchaseHandler.Reset();
    engine_.reset();
  }

  engine::Engine& E() { return *engine_; }
  void Frame() { E().Frame(kFrame); }
  void RunFor(double seconds) {
    // The small slack keeps rounding in the summed frame times from costing an extra frame: 0.05 s
    // should end after three frames of 1/60 s, even if their sum falls a hair short.
    double end = E().GetTime().GameTime() + seconds - 1e-9;
    while (E().GetTime().GameTime() < end) Frame();
  }

  std::shared_ptr<VehicleData> Record(int car) { return E().GetService<VehicleRecords>().Record(car); }
  Data_Info_Handler& Handler() { return *Data_Info_Handler::instance; }
  Vehicle& Entry(int car) { return Vehicles_Data_Container::instance->vehicle.at(static_cast<size_t>(car)); }
  const std::filesystem::path& Dir() const { return dir_.Path(); }
  // Built from the record's current name, so renaming a record changes the result: a record named
  // Pippa under GarageData gives GarageData/Pippa/Pippa_Save.txt.
  std::filesystem::path SaveFile(int car) {
    const std::string& name = Record(car)->name;
    return dir_ / Handler().PathName / name / (name + "_Save.txt");
  }

  // Spawns car `index`'s template as the player would see it: it activates at once.
  engine::SceneObject* Spawn(int index, engine::Vec3 at = engine::Vec3(0.0f)) {
    engine::Prefs().Set(keys::PlayerVehicleID, index);
    engine::Prefs().Set(keys::CurrentVehicleID, index);
    return E().Spawn("Car_" + std::to_string(index), at, engine::Identity());
  }
  static VehicleDataManager& Manager(engine::SceneObject* car) { return *car->Get<VehicleDataManager>(); }
  // Hides and shows the car again: a second activation.
  static void Reactivate(engine::SceneObject* car) {
    car->Hide();
    car->Show();
  }

 private:
  // Members are destroyed in reverse order, so the engine goes before the scratch folder, and the
  // log capture outlasts both.
  testsupport::LogCapture log_;
  testsupport::ScratchFolder dir_{"bl_garage"};
  std::unique_ptr<engine::Engine> engine_;
};

}  // namespace backlot::test
