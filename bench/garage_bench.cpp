// Saving and loading one car record, next to the bare file operations underneath: a temporary
// file written, flushed, renamed over the old one and the folder flushed; and a plain read of the
// same bytes. The record's own work (JSON, stream, folder checks) should stay within 1.3x of them.
//
// The garage in the real main menu: a car change in the showroom (SelectVehicle: the shown car
// hidden, the next shown, its record loaded and its look rebuilt, the screen's texts set) next
// to the record load alone (LoadVehicleData on the same car), and a frame with the garage open
// next to a frame of the bare menu.
#include "app/Game.h"
#include "garage/VehicleSelection.h"
#include "shell/Manu_Handler.h"
#include "shell/PrefKeys.h"
#include "platform/storage/Prefs.h"
#include "content/cars/Garage.h"
#include "garage/Data_Info_Handler.h"
#include "garage/VehicleData.h"
#include "garage/VehicleDataManager.h"
#include "garage/VehicleRecords.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/log/Log.h"
#include "platform/storage/Files.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// An engine with the garage content and one car on show, in a scratch data folder.
struct Garage {
  fs::path dir;
  std::unique_ptr<engine::Engine> e;
  engine::SceneObject* car = nullptr;

  Garage() {
    engine::log::SetConsole(false);
    dir = fs::temp_directory_path() / ("bl_bench_garage_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    engine::SetDataFolder(dir.string());
    e = std::make_unique<engine::Engine>();
    backlot::content::cars::RegisterCarContent(*e);
    e->RegisterScene("Bench", [](engine::Scene&) { backlot::content::cars::EnsureGarageHolder(); });
    e->LoadScene("Bench");
    car = e->Spawn("Car_2", engine::Vec3(0.0f), engine::Identity());
  }
  ~Garage() {
    e.reset();
    std::error_code ec;
    fs::remove_all(dir, ec);
    engine::log::ClearCaptured();
  }
  backlot::VehicleDataManager& Manager() { return *car->Get<backlot::VehicleDataManager>(); }
};

// What WriteFileAtomic does, with nothing around it.
void BareAtomicWrite(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::string temp = path + ".tmp";
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::abort();
  ::fsync(fd);
  ::close(fd);
  ::rename(temp.c_str(), path.c_str());
  int dir = ::open(fs::path(path).parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ::fsync(dir);
  ::close(dir);
}

void BM_SaveVehicleData(benchmark::State& state) {
  Garage g;
  for (auto _ : state) g.Manager().SaveVehicleData();
}
BENCHMARK(BM_SaveVehicleData)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

void BM_BareWriteFlushRename(benchmark::State& state) {
  Garage g;
  const std::string path = g.Manager().SaveFilePath() + ".bare";
  const std::vector<uint8_t> bytes = backlot::EncodeSaveFile(*g.Manager().data);
  for (auto _ : state) BareAtomicWrite(path, bytes);
  state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_BareWriteFlushRename)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// The load path's file work: the save file read, its stream and JSON taken into the record.
void BM_LoadRecord(benchmark::State& state) {
  Garage g;
  backlot::VehicleDataManager& m = g.Manager();
  for (auto _ : state)
    if (!m.ReadVehicleDataFile()) std::abort();
}
BENCHMARK(BM_LoadRecord)->Unit(benchmark::kMicrosecond);

void BM_BareRead(benchmark::State& state) {
  Garage g;
  const std::string path = g.Manager().SaveFilePath();
  std::vector<uint8_t> buffer(64 * 1024);
  for (auto _ : state) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ssize_t n = ::read(fd, buffer.data(), buffer.size());
    ::close(fd);
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_BareRead)->Unit(benchmark::kMicrosecond);

// The platform's whole-file read of the same file (it reads until the end is seen).
void BM_ReadFile(benchmark::State& state) {
  Garage g;
  const std::string path = g.Manager().SaveFilePath();
  for (auto _ : state) benchmark::DoNotOptimize(engine::ReadFile(path));
}
BENCHMARK(BM_ReadFile)->Unit(benchmark::kMicrosecond);

// The record's own work without the disk, for reference.
void BM_EncodeDecode(benchmark::State& state) {
  Garage g;
  backlot::VehicleData record = *g.Manager().data;
  for (auto _ : state) {
    auto bytes = backlot::EncodeSaveFile(record);
    if (!backlot::DecodeSaveFile(bytes, record)) std::abort();
  }
}
BENCHMARK(BM_EncodeDecode)->Unit(benchmark::kMicrosecond);

// Only the reading side: the stream and the JSON of the save file's bytes taken into the record.
void BM_Decode(benchmark::State& state) {
  Garage g;
  backlot::VehicleData record = *g.Manager().data;
  const std::vector<uint8_t> bytes = backlot::EncodeSaveFile(record);
  for (auto _ : state)
    if (!backlot::DecodeSaveFile(bytes, record)) std::abort();
}
BENCHMARK(BM_Decode)->Unit(benchmark::kMicrosecond);

// The main menu headless in a scratch data folder, past its start, the calendar shut.
struct Menu {
  fs::path dir;
  std::unique_ptr<backlot::Game> game;

  Menu() {
    engine::log::SetConsole(false);
    dir = fs::temp_directory_path() / ("bl_bench_menu_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    backlot::GameOptions options;
    options.headless = true;
    options.dataDir = dir.string();
    options.startScene = "MainMenu";
    options.ads = "none";  // no interstitial over the garage
    game = std::make_unique<backlot::Game>(options);
    std::string error;
    if (!game->Setup(&error)) std::abort();
    engine::Prefs().Set(backlot::keys::DemoInfo, 1);
    engine::Prefs().Set(backlot::keys::Reward_Claim_Datetime, std::string("2025-01-01 11:00:00"));
    engine::Prefs().Set(backlot::keys::NextReward_Datetime, std::string("2025-01-02 11:00:00"));
    game->Boot();
    Frames(120);
  }
  ~Menu() {
    game.reset();
    std::error_code ec;
    fs::remove_all(dir, ec);
    engine::log::ClearCaptured();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) game->Frame(1.0 / 60.0);
  }
};

// Two cars shown in turn (both have save files after the first round).
void BM_SelectVehicle(benchmark::State& state) {
  Menu m;
  backlot::Manu_Handler::instance->Garage_Btn();
  m.Frames(60);
  backlot::VehicleSelection& browser = *backlot::VehicleSelection::instance.Get();
  int next = 1;
  for (auto _ : state) {
    browser.SelectVehicle(next);
    next = 3 - next;  // 1, 2, 1, ...
  }
}
BENCHMARK(BM_SelectVehicle)->Unit(benchmark::kMicrosecond);

// The record load alone, as a car's activation runs it: the save file read and the look rebuilt.
void BM_RecordLoadAlone(benchmark::State& state) {
  Menu m;
  backlot::Manu_Handler::instance->Garage_Btn();
  m.Frames(60);
  backlot::VehicleSelection& browser = *backlot::VehicleSelection::instance.Get();
  browser.SelectVehicle(1);
  backlot::VehicleDataManager& manager = *browser.CurrentActiveVehicle->Get<backlot::VehicleDataManager>();
  for (auto _ : state) manager.LoadVehicleData();
}
BENCHMARK(BM_RecordLoadAlone)->Unit(benchmark::kMicrosecond);

// One frame of the menu: garage 0 the bare main screen, 1 the garage's main screen with the car
// on show and its bars risen.
void BM_MenuFrame(benchmark::State& state) {
  Menu m;
  if (state.range(0) == 1) {
    backlot::Manu_Handler::instance->Garage_Btn();
    m.Frames(300);
  }
  for (auto _ : state) m.game->Frame(1.0 / 60.0);
}
BENCHMARK(BM_MenuFrame)->ArgName("garage")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
