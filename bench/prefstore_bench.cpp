// Cost of the preference store next to a bare SQLite upsert with the same settings, and the worst
// frame when every frame writes a key and flushes.
#include "platform/log/Log.h"
#include "platform/storage/PrefStore.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A scratch folder per benchmark, removed afterwards.
struct Scratch {
  fs::path dir;
  explicit Scratch(const char* name) {
    dir = fs::temp_directory_path() / (std::string("bl_bench_") + name + "_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    engine::log::SetConsole(false);
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(dir, ec);
    engine::log::ClearCaptured();
  }
  std::string Db() const { return (dir / "prefs.db").string(); }
};

// Checkpoints now and then (in the background, as scene loads do), so the WAL does not grow for the
// whole run.
constexpr int64_t kCheckpointEvery = 2000;

void BM_PrefStoreWriteFlush(benchmark::State& state) {
  Scratch scratch("write");
  engine::PrefStore store;
  if (!store.Open(scratch.Db())) return state.SkipWithError("open failed");
  int value = 0;
  for (auto _ : state) {
    store.SetInt("TotalCash", ++value);
    store.Flush();
    if (value % kCheckpointEvery == 0) store.CheckpointInBackground();
  }
}
BENCHMARK(BM_PrefStoreWriteFlush);

// Same pragmas, one prepared upsert per transaction (autocommit), no store around it.
void BM_BareSqliteUpsert(benchmark::State& state) {
  Scratch scratch("bare");
  sqlite3* db = nullptr;
  sqlite3_open_v2(scratch.Db().c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  sqlite3_exec(db,
               "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
               "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL,"
               " int_value INTEGER, float_value REAL, text_value TEXT) STRICT, WITHOUT ROWID;",
               nullptr, nullptr, nullptr);
  sqlite3_wal_autocheckpoint(db, 0);
  sqlite3_stmt* upsert = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT INTO prefs (key, type, int_value) VALUES (?1, 0, ?2)"
                     " ON CONFLICT (key) DO UPDATE SET type = excluded.type, int_value = excluded.int_value",
                     -1, &upsert, nullptr);
  int value = 0;
  for (auto _ : state) {
    sqlite3_bind_text(upsert, 1, "TotalCash", -1, SQLITE_STATIC);
    sqlite3_bind_int(upsert, 2, ++value);
    if (sqlite3_step(upsert) != SQLITE_DONE) return state.SkipWithError(sqlite3_errmsg(db));
    sqlite3_reset(upsert);
    if (value % kCheckpointEvery == 0) {
      state.PauseTiming();
      sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
      state.ResumeTiming();
    }
  }
  sqlite3_finalize(upsert);
  sqlite3_close(db);
}
BENCHMARK(BM_BareSqliteUpsert);

void Fill200(const std::string& db) {
  engine::PrefStore store;
  store.Open(db);
  for (int i = 0; i < 200; ++i) {
    const std::string key = "Key" + std::to_string(i);
    if (i % 3 == 0) store.SetInt(key, i);
    else if (i % 3 == 1) store.SetFloat(key, i * 0.5f);
    else store.SetString(key, "value number " + std::to_string(i));
  }
}

void BM_PrefStoreRead(benchmark::State& state) {
  Scratch scratch("read");
  Fill200(scratch.Db());
  engine::PrefStore store;
  store.Open(scratch.Db());
  for (auto _ : state) benchmark::DoNotOptimize(store.GetInt("Key99"));
}
BENCHMARK(BM_PrefStoreRead);

void BM_PrefStoreOpenLoad200(benchmark::State& state) {
  Scratch scratch("open");
  Fill200(scratch.Db());
  for (auto _ : state) {
    engine::PrefStore store;
    if (!store.Open(scratch.Db())) return state.SkipWithError("open failed");
    benchmark::DoNotOptimize(store.GetInt("Key99"));
    state.PauseTiming();
    store.Close();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PrefStoreOpenLoad200)->Unit(benchmark::kMicrosecond);

double ThreadCpuUs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

// 5,000 frames, each writing one key and flushing, with a scene load every 250 frames (the store
// folds its log back then, as the game's store service does) followed by a win frame that writes
// eight keys at once. Every frame is timed, loads and wins included: the slowest is what a player
// would feel. checkpoint:1 folds back on a background connection (what the game does),
// checkpoint:0 on the frame's own thread, as a truncating checkpoint (the old way, for comparison).
void BM_PrefStoreWorstFrame(benchmark::State& state) {
  constexpr int kFrames = 5000;
  constexpr int kLoadEvery = 250;
  const bool background = state.range(0) != 0;
  Scratch scratch("frames");
  engine::PrefStore store;
  if (!store.Open(scratch.Db())) return state.SkipWithError("open failed");
  std::vector<double> frameUs, loadUs, winUs;
  frameUs.reserve(kFrames);
  double slowestUs = 0, slowestCpuUs = 0;
  int slowestAt = -1;
  int value = 0;
  for (auto _ : state) {
    frameUs.clear();
    for (int frame = 0; frame < kFrames; ++frame) {
      auto start = std::chrono::steady_clock::now();
      const double cpuStart = ThreadCpuUs();
      const bool load = frame % kLoadEvery == 0;
      const bool win = frame % kLoadEvery == 1;
      if (load) {
        if (background) store.CheckpointInBackground();
        else store.Checkpoint();
      }
      if (win) {
        for (const char* key : {"TotalCash", "TotalDiamond", "ParkingStars1", "TotalUnlockedEvents_Parking",
                                "CurrentSelectedParkingEvent", "MissionsWon", "LastWinTime", "Reward"})
          store.SetInt(key, ++value);
      } else {
        store.SetInt(frame % 2 ? "TotalCash" : "TotalDiamond", ++value);
      }
      store.Flush();
      const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
      frameUs.push_back(us);
      if (us > slowestUs) {
        slowestUs = us;
        slowestCpuUs = ThreadCpuUs() - cpuStart;
        slowestAt = frame;
      }
      if (load) loadUs.push_back(us);
      if (win) winUs.push_back(us);
    }
  }
  std::sort(frameUs.begin(), frameUs.end());
  state.counters["max_us"] = frameUs.back();
  state.counters["p99_us"] = frameUs[frameUs.size() * 99 / 100];
  state.counters["median_us"] = frameUs[frameUs.size() / 2];
  state.counters["load_max_us"] = *std::max_element(loadUs.begin(), loadUs.end());
  state.counters["win_max_us"] = *std::max_element(winUs.begin(), winUs.end());
  // Where the slowest frame was, and how much of it this thread spent running: far less than its
  // wall time means it waited (for the disk, a lock, or a core of a busy machine).
  state.counters["max_at_frame"] = slowestAt;
  state.counters["max_cpu_us"] = slowestCpuUs;
}
BENCHMARK(BM_PrefStoreWorstFrame)->ArgName("checkpoint")->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
