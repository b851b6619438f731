// Saving and loading one car record, next to the bare file operations underneath: a temporary
// file written, flushed, renamed over the old one and the folder flushed; and a plain read of the
// same bytes. The record's own work (JSON, stream, folder checks) should stay within 1.3x of them.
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

}  // namespace

BENCHMARK_MAIN();
