#include "platform/storage/PrefStore.h"

#include "tests/platform/storage/StorageTestUtil.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <functional>
#include <limits>
#include <random>

namespace engine {
namespace {

using test::ReadText;
using test::TempDir;

// Commit frames in the current generation of a WAL file: one per committed transaction since the
// last checkpoint reset (the automatic checkpoint is off, so nothing else resets it).
int CommitsInWal(const std::string& walPath) {
  const std::string wal = ReadText(walPath);
  if (wal.size() < 32) return 0;
  auto be32 = [&](size_t at) {
    return uint32_t{uint8_t(wal[at])} << 24 | uint32_t{uint8_t(wal[at + 1])} << 16 |
           uint32_t{uint8_t(wal[at + 2])} << 8 | uint32_t{uint8_t(wal[at + 3])};
  };
  uint32_t pageSize = be32(8) == 1 ? 65536 : be32(8);
  const uint32_t salt1 = be32(16), salt2 = be32(20);
  int commits = 0;
  for (size_t at = 32; at + 24 + pageSize <= wal.size(); at += 24 + pageSize) {
    if (be32(at + 8) != salt1 || be32(at + 12) != salt2) break;
    if (be32(at + 4) != 0) ++commits;  // frames that end a transaction carry the database size
  }
  return commits;
}

// What a second, independent connection reads for `key` ("" when absent).
std::string ReadFromOtherConnection(const std::string& dbPath, const std::string& key) {
  sqlite3* db = nullptr;
  std::string out;
  if (sqlite3_open_v2(dbPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT typeof(coalesce(int_value, float_value, text_value)),"
                       " coalesce(int_value, float_value, text_value) FROM prefs WHERE key = ?1",
                       -1, &s, nullptr);
    sqlite3_bind_text(s, 1, key.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(s) == SQLITE_ROW)
      out = std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, 0))) + ":" +
            reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
    sqlite3_finalize(s);
  }
  sqlite3_close(db);
  return out;
}

class PrefStoreTest : public test::QuietLog {
 protected:
  TempDir dir;
  std::string dbPath = dir.File("prefs.db");
};

TEST_F(PrefStoreTest, MissingKeysReadAsZeroEmptyOrTheGivenDefault) {
  PrefStore store;
  ASSERT_TRUE(store.Open(dbPath));
  EXPECT_EQ(store.GetInt("TotalCash"), 0);
  EXPECT_EQ(store.GetFloat("TotalCash"), 0.0f);
  EXPECT_EQ(store.GetString("TotalCash"), "");
  EXPECT_FALSE(store.HasKey("TotalCash"));
  EXPECT_EQ(store.GetInt("TotalCash", 7), 7);
  EXPECT_EQ(store.GetFloat("TotalCash", 1.5f), 1.5f);
  EXPECT_EQ(store.GetString("TotalCash", "none"), "none");

  // A key holding another type reads like a missing one for the other getters.
  store.SetString("Name", "Rex");
  EXPECT_EQ(store.GetInt("Name"), 0);
  EXPECT_EQ(store.GetInt("Name", 3), 3);
  EXPECT_EQ(store.GetFloat("Name", 2.0f), 2.0f);
  EXPECT_TRUE(store.HasKey("Name"));
}

TEST_F(PrefStoreTest, KeysAreCaseSensitiveInMemoryAndOnDisk) {
  {
    PrefStore store;
    ASSERT_TRUE(store.Open(dbPath));
    store.SetInt("TotalCash", 10);
    store.SetInt("totalcash", 20);
    store.SetInt("TOTALCASH", 30);
    EXPECT_FALSE(store.HasKey("Totalcash"));
  }
  PrefStore store;
  ASSERT_TRUE(store.Open(dbPath));
  EXPECT_EQ(store.GetInt("TotalCash"), 10);
  EXPECT_EQ(store.GetInt("totalcash"), 20);
  EXPECT_EQ(store.GetInt("TOTALCASH"), 30);
  EXPECT_FALSE(store.HasKey("Totalcash"));
}

TEST_F(PrefStoreTest, EveryValueComesBackExactlyAfterReopen) {
  const std::string withNul("a\0b", 3);
  const std::string longText(20000, 'x');
  struct IntCase { const char* key; int value; };
  struct FloatCase { const char* key; float value; };
  struct TextCase { const char* key; std::string value; };
  const IntCase ints[] = {{"Zero", 0}, {"Minus", -1}, {"Min", std::numeric_limits<int>::min()},
                          {"Max", std::numeric_limits<int>::max()}};
  const FloatCase floats[] = {{"Tenth", 0.1f},
                              {"Scale", 0.7878905f},
                              {"Tiny", std::numeric_limits<float>::denorm_min()},
                              {"Huge", std::numeric_limits<float>::max()},
                              {"Inf", -std::numeric_limits<float>::infinity()},
                              {"NegZero", -0.0f}};  // may come back as +0.0
  // Texts that look like numbers must stay texts.
  const TextCase texts[] = {{"Empty", ""},        {"Leading0", "0123"}, {"Exp", "1e5"},
                            {"Spaced", " 12"},    {"Dotted", "12.0"},   {"Nul", withNul},
                            {"Utf8", "Ünï ✓ 🚗"}, {"Long", longText}};
  {
    PrefStore store;
    ASSERT_TRUE(store.Open(dbPath));
    for (const auto& c : ints) store.SetInt(c.key, c.value);
    for (const auto& c : floats) store.SetFloat(c.key, c.value);
    for (const auto& c : texts) store.SetString(c.key, c.value);
    store.SetFloat("NaN", std::numeric_limits<float>::quiet_NaN());
    ASSERT_TRUE(store.Flush());
  }
  PrefStore store;
  ASSERT_TRUE(store.Open(dbPath));
  for (const auto& c : ints) EXPECT_EQ(store.GetInt(c.key), c.value) << c.key;
  for (const auto& c : floats) {
    EXPECT_EQ(store.GetFloat(c.key), c.value) << c.key;
  }
  for (const auto& c : texts) EXPECT_EQ(store.GetString(c.key), c.value) << c.key;
  EXPECT_TRUE(std::isnan(store.GetFloat("NaN")));
}

TEST_F(PrefStoreTest, TextIsStoredAsTextNotAsANumber) {
  PrefStore store;
  ASSERT_TRUE(store.Open(dbPath));
  store.SetString("Code", "0123");
  store.SetInt("Count", 123);
  ASSERT_TRUE(store.Flush());
  EXPECT_EQ(ReadFromOtherConnection(dbPath, "Code"), "text:0123");
  EXPECT_EQ(ReadFromOtherConnection(dbPath, "Count"), "integer:123");
}

TEST_F(PrefStoreTest, WritingAnotherTypeReplacesValueAndType) {
  {
    PrefStore store;
    ASSERT_TRUE(store.Open(dbPath));
    store.SetInt("Key", 5);
    EXPECT_EQ(store.TypeOf("Key"), PrefType::Int);
    store.SetString("Key", "five");
    EXPECT_EQ(store.TypeOf("Key"), PrefType::String);
    EXPECT_EQ(store.TypeOf("Other"), PrefType::None);
    EXPECT_EQ(store.GetInt("Key", -1), -1);
    EXPECT_EQ(store.GetString("Key"), "five");
    ASSERT_TRUE(store.Flush());
    store.SetFloat("Key", 5.5f);  // replaces a value that is already on disk
  }
  PrefStore store;
  ASSERT_TRUE(store.Open(dbPath));
  EXPECT_EQ(store.GetFloat("Key"), 5.5f);
  EXPECT_EQ(store.GetString("Key", "gone"), "gone");
  EXPECT_EQ(store.TypeOf("Key"), PrefType::Float);
  EXPECT_EQ(ReadFromOtherConnection(dbPath, "Key"), "real:5.5");
}

TEST_F(PrefStoreTest, FlushCommitsEveryQueuedChangeInOneTransaction) {
  PrefStore store;
  ASSERT_TRUE(store.Open(dbPath));
  const std::string wal = dbPath + "-wal";
  store.SetInt("Old", 1);
  ASSERT_TRUE(store.Flush());
  const int before = CommitsInWal(wal);

  // One frame's writes: many keys, repeated keys, a type change and a delete.
  for (int i = 0; i < 50; ++i) store.SetInt("Key" + std::to_string(i), i);
  store.SetInt("Key7", 700);
  store.SetString("Key8", "eight");
  store.DeleteKey("Old");
  EXPECT_EQ(ReadFromOtherConnection(dbPath, "Key7"), "") << "nothing reaches the file before Flush";
  ASSERT_TRUE(store.Flush());
  EXPECT_EQ(CommitsInWal(wal), before + 1);
  EXPECT_EQ(ReadFromOtherConnection(dbPath, "Key7"), "integer:700");
  EXPECT_EQ(ReadFromOtherConnection(dbPath, "Key8"), "text:eight");
  EXPECT_EQ(ReadFromOtherConnection(dbPath, "Old"), "");

  // Frames without changes, or that only rewrite the stored values, commit nothing.
  ASSERT_TRUE(store.Flush());
  store.SetInt("Key3", 3);
  store.SetString("Key8", "eight");
  EXPECT_EQ(store.PendingCount(), 0u);
  ASSERT_TRUE(store.Flush());
  EXPECT_EQ(CommitsInWal(wal), before + 1);

  // A single change is still exactly one transaction.
  store.SetFloat("Volume", 0.5f);
  ASSERT_TRUE(store.Flush());
  EXPECT_EQ(CommitsInWal(wal), before + 2);
}

TEST_F(PrefStoreTest, DeletesPersist) {
  {
    PrefStore store;
    ASSERT_TRUE(store.Open(dbPath));
    store.SetInt("A", 1);
    store.SetInt("B", 2);
    store.SetInt("C", 3);
    ASSERT_TRUE(store.Flush());
    store.DeleteKey("A");
    EXPECT_FALSE(store.HasKey("A"));
    ASSERT_TRUE(store.Flush());
  }
  {
    PrefStore store;
    ASSERT_TRUE(store.Open(dbPath));
    EXPECT_FALSE(store.HasKey("A"));
    EXPECT_EQ(store.GetInt("B"), 2);
    // Wipe, then write in the same frame: the write survives the wipe.
    store.DeleteAll();
    EXPECT_FALSE(store.HasKey("B"));
    store.SetInt("D", 4);
  }
  PrefStore store;
  ASSERT_TRUE(store.Open(dbPath));
  EXPECT_FALSE(store.HasKey("B"));
  EXPECT_FALSE(store.HasKey("C"));
  EXPECT_EQ(store.GetInt("D"), 4);
}

TEST_F(PrefStoreTest, CloseFlushesAndCheckpoints) {
  PrefStore store;
  ASSERT_TRUE(store.Open(dbPath));
  store.SetInt("Unflushed", 9);
  store.Close();
  EXPECT_FALSE(store.IsOpen());
  EXPECT_FALSE(std::filesystem::exists(dbPath + "-wal") &&
               std::filesystem::file_size(dbPath + "-wal") > 0);
  PrefStore again;
  ASSERT_TRUE(again.Open(dbPath));
  EXPECT_EQ(again.GetInt("Unflushed"), 9);
}

TEST_F(PrefStoreTest, FlushedFrameSurvivesKillNine) {
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    PrefStore store;
    if (!store.Open(dbPath)) ::_exit(1);
    store.SetInt("TotalCash", 4200);
    store.SetString("Name", "0123");
    store.Flush();
    store.SetInt("NeverFlushed", 1);
    ::raise(SIGKILL);
    ::_exit(2);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child status " << status;

  PrefStore store;
  ASSERT_TRUE(store.Open(dbPath));
  EXPECT_EQ(store.GetInt("TotalCash"), 4200);
  EXPECT_EQ(store.GetString("Name"), "0123");
  EXPECT_FALSE(store.HasKey("NeverFlushed"));
}

// Kills a writer from outside at random moments: every acknowledged frame is there, and a frame's
// two keys are never seen half-written.
TEST_F(PrefStoreTest, KillAtRandomMomentsLosesNoFlushedFrame) {
  std::mt19937 rng(12345);
  for (int round = 0; round < 4; ++round) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(fds[0]);
      PrefStore store;
      if (!store.Open(dbPath)) ::_exit(1);
      for (int frame = store.GetInt("Frame") + 1;; ++frame) {
        store.SetInt("Frame", frame);
        store.SetString("Check", std::string(static_cast<size_t>(frame % 300), 'c'));
        // Acknowledged once committed: a frame whose commit is held or refused stays queued.
        if (store.Flush() && ::write(fds[1], &frame, sizeof frame) != sizeof frame) ::_exit(3);
      }
    }
    ::close(fds[1]);
    const int target = std::uniform_int_distribution<int>(20, 400)(rng);
    int acked = 0, got = 0, frame = 0;
    while (got < target && ::read(fds[0], &frame, sizeof frame) == sizeof frame) {
      acked = frame;
      ++got;
    }
    ::kill(child, SIGKILL);
    while (::read(fds[0], &frame, sizeof frame) == sizeof frame) acked = frame;
    ::close(fds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "writer exited with " << status;

    PrefStore store;
    ASSERT_TRUE(store.Open(dbPath));
    const int stored = store.GetInt("Frame");
    EXPECT_GE(stored, acked) << "round " << round;
    EXPECT_LE(stored, acked + 1) << "round " << round;
    EXPECT_EQ(store.GetString("Check").size(), static_cast<size_t>(stored % 300)) << "round " << round;
  }
}

// Background checkpoints copy the log into the main file while the game keeps writing, and the
// game's next commit then starts the log over: it stays small however long the run, and another
// connection reading only the main file's pages (the log set aside) sees the copied values.
TEST_F(PrefStoreTest, BackgroundCheckpointsFoldTheLogBackWhileWritesGoOn) {
  PrefStore store;
  ASSERT_TRUE(store.Open(dbPath));
  uintmax_t largestWal = 0;
  for (int frame = 1; frame <= 3000; ++frame) {
    store.SetInt("Frame", frame);
    store.SetString("Padding", std::string(static_cast<size_t>(200 + frame % 50), 'p'));
    store.Flush();  // false while commits are held for a rewind: the frame goes with the next
    if (frame % 300 == 0) {
      ASSERT_TRUE(store.CheckpointInBackgroundAndWait(std::chrono::seconds(10)));
    }
    largestWal = std::max(largestWal, std::filesystem::file_size(dbPath + "-wal"));
  }
  // 300 frames of a page or two each, not 3000.
  EXPECT_LT(largestWal, 300u * 2 * 4200) << "the log kept growing";
  EXPECT_LE(CommitsInWal(dbPath + "-wal"), 300) << "the log was never started over";

  for (int i = 0; i < 1000 && !store.Flush(); ++i) ::usleep(1000);
  ASSERT_EQ(store.PendingCount(), 0u);
  ASSERT_TRUE(store.CheckpointInBackgroundAndWait(std::chrono::seconds(10)));
  const std::string copy = dir.File("copy.db");
  std::filesystem::copy_file(dbPath, copy);  // the main file alone, without its log
  PrefStore reader;
  ASSERT_TRUE(reader.Open(copy));
  EXPECT_EQ(reader.GetInt("Frame"), 3000);
}

// Kills a writer while its background connection is checkpointing: every acknowledged frame is
// there and whole, whatever the checkpoint had copied when the kill came.
TEST_F(PrefStoreTest, KillDuringBackgroundCheckpointLosesNoFlushedFrame) {
  std::mt19937 rng(777);
  for (int round = 0; round < 6; ++round) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(fds[0]);
      PrefStore store;
      if (!store.Open(dbPath)) ::_exit(1);
      for (int frame = store.GetInt("Frame") + 1;; ++frame) {
        store.SetInt("Frame", frame);
        store.SetString("Check", std::string(static_cast<size_t>(frame % 700) * 7, 'c'));
        const bool committed = store.Flush();
        // Checkpoints asked for often, so one is usually running when the kill comes.
        if (frame % 5 == 0) store.CheckpointInBackground();
        // Acknowledged once committed: a frame whose commit is held or refused stays queued.
        if (committed && ::write(fds[1], &frame, sizeof frame) != sizeof frame) ::_exit(3);
      }
    }
    ::close(fds[1]);
    const int target = std::uniform_int_distribution<int>(50, 2000)(rng);
    int acked = 0, got = 0, frame = 0;
    while (got < target && ::read(fds[0], &frame, sizeof frame) == sizeof frame) {
      acked = frame;
      ++got;
    }
    ::kill(child, SIGKILL);
    while (::read(fds[0], &frame, sizeof frame) == sizeof frame) acked = frame;
    ::close(fds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "writer exited with " << status;

    PrefStore store;
    ASSERT_TRUE(store.Open(dbPath));
    const int stored = store.GetInt("Frame");
    EXPECT_GE(stored, acked) << "round " << round;
    EXPECT_LE(stored, acked + 1) << "round " << round;
    EXPECT_EQ(store.GetString("Check").size(), static_cast<size_t>(stored % 700) * 7) << "round " << round;
  }
}

TEST_F(PrefStoreTest, UnopenableStoreIsReportedAndWorksFromMemory) {
  const std::string garbage(8192, 'G');
  test::WriteText(dbPath, garbage);
  std::filesystem::create_directories(dir.File("folder.db"));
  struct Case { const char* what; std::string path; const char* reason; };
  const Case cases[] = {{"corrupt file", dbPath, "file is not a database"},
                        {"a folder", dir.File("folder.db"), "it is not a regular file"},
                        {"missing parent folder", dir.File("missing/prefs.db"), "unable to open"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    log::ClearCaptured();
    PrefStore store;
    EXPECT_FALSE(store.Open(c.path));
    EXPECT_FALSE(store.IsOpen());
    EXPECT_EQ(log::ErrorCount(), 1u);
    EXPECT_TRUE(log::Contains("PrefStore: cannot open '" + c.path + "': " + c.reason))
        << (log::Captured().empty() ? "" : log::Captured().back().text);
    store.SetInt("TotalCash", 5);
    EXPECT_EQ(store.GetInt("TotalCash"), 5);
    EXPECT_FALSE(store.Flush());
    store.Close();
  }
  EXPECT_EQ(ReadText(dbPath), garbage) << "a store that failed to open must not touch the file";
  EXPECT_FALSE(std::filesystem::exists(dir.File("missing")));
}

// A database file made the way another program would: rollback journal, any layout.
void MakeDatabase(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

// Our own layout in rollback-journal mode with enough rows for a dozen pages: the step that
// switches it to WAL comes after every check, so a refusal must come before the header changes.
std::string OurLayoutWithRows() {
  std::string sql =
      "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, int_value INTEGER,"
      " float_value REAL, text_value TEXT) STRICT, WITHOUT ROWID;";
  for (int i = 0; i < 400; ++i)
    sql += "INSERT INTO prefs VALUES ('Key" + std::to_string(i) + "', 2, NULL, NULL, '" +
           std::string(100, char('a' + i % 26)) + "');";
  return sql;
}

// Whatever step refuses a store, the file stays byte for byte what it was (the journal mode in
// its header included), no log or index file is left beside it, one error line says why, the
// failure is told apart (damaged or unavailable), and the store works from memory.
TEST_F(PrefStoreTest, FailedOpenLeavesTheFileByteIdenticalWhateverStepFailed) {
  struct Case {
    const char* what;
    std::function<void(const std::string&)> make;
    OpenFailure kind;
    const char* reason;
  };
  const Case cases[] = {
      {"a prefs table of another layout",
       [](const std::string& p) { MakeDatabase(p, "CREATE TABLE prefs (name TEXT, value BLOB); INSERT INTO prefs VALUES ('TotalCash', x'01');"); },
       OpenFailure::Damaged, "no column named"},
      {"a database of someone else's",
       [](const std::string& p) { MakeDatabase(p, "CREATE TABLE scores (n INTEGER);"); },
       OpenFailure::Damaged, "it holds no prefs table"},
      {"a garbage page",
       [](const std::string& p) {
         MakeDatabase(p, OurLayoutWithRows());
         std::string bytes = ReadText(p);
         ASSERT_GT(bytes.size(), 6u * 4096);
         for (size_t i = 4 * 4096; i < 5 * 4096; ++i) bytes[i] = char(i * 131 % 251);
         test::WriteText(p, bytes);
       },
       OpenFailure::Damaged, ""},
      {"a truncated store",
       [](const std::string& p) {
         MakeDatabase(p, OurLayoutWithRows());
         std::filesystem::resize_file(p, std::filesystem::file_size(p) / 2);
       },
       OpenFailure::Damaged, ""},
      {"garbage", [](const std::string& p) { test::WriteText(p, std::string(8192, 'G')); },
       OpenFailure::Damaged, "file is not a database"},
      {"a link to /dev/null", [](const std::string& p) { std::filesystem::create_symlink("/dev/null", p); },
       OpenFailure::Damaged, "it is not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(dbPath);
    c.make(dbPath);
    if (HasFatalFailure()) return;
    const bool link = std::filesystem::is_symlink(dbPath);
    const std::string before = link ? "" : ReadText(dbPath);
    {
      PrefStore store;
      OpenFailure why = OpenFailure::None;
      std::string reason;
      EXPECT_FALSE(store.TryOpen(dbPath, &why, &reason));
      EXPECT_EQ(why, c.kind);
      EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
      log::ClearCaptured();
      EXPECT_FALSE(store.Open(dbPath));
      EXPECT_EQ(log::ErrorCount(), 1u);
      store.SetInt("TotalCash", 7);
      EXPECT_EQ(store.GetInt("TotalCash"), 7);
      store.Close();
    }
    if (link)
      EXPECT_EQ(std::filesystem::read_symlink(dbPath), "/dev/null");
    else
      EXPECT_EQ(ReadText(dbPath), before) << "a store that failed to open must not touch the file";
    EXPECT_FALSE(std::filesystem::exists(dbPath + "-wal"));
    EXPECT_FALSE(std::filesystem::exists(dbPath + "-shm"));
  }
}

// A disk that takes no more bytes at the first open: unavailable (not damaged), and the files the
// open started are gone again.
TEST_F(PrefStoreTest, FullDiskAtFirstOpenLeavesNothingBehind) {
  PrefStore store;
  OpenFailure why = OpenFailure::None;
  std::string reason;
  {
    test::FileSizeLimit full(0);
    EXPECT_FALSE(store.TryOpen(dbPath, &why, &reason));
  }
  EXPECT_EQ(why, OpenFailure::Unavailable) << reason;
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
  why = OpenFailure::None;
  EXPECT_FALSE(store.TryOpen(dir.File("missing/prefs.db"), &why, &reason));
  EXPECT_EQ(why, OpenFailure::Unavailable) << reason;
}

// A value of another type than the read asks for gives the default, and says so once per key.
TEST_F(PrefStoreTest, ReadingAnotherTypeLogsOncePerKey) {
  PrefStore store;
  ASSERT_TRUE(store.Open(dbPath));
  store.SetString("TotalCash", "1000");
  store.SetFloat("TotalDiamond", 2.5f);
  log::ClearCaptured();
  EXPECT_EQ(store.GetInt("TotalCash"), 0);
  EXPECT_EQ(store.GetInt("TotalCash", 3), 3);
  EXPECT_EQ(store.GetFloat("TotalCash"), 0.0f);
  EXPECT_EQ(log::ErrorCount(), 1u);
  EXPECT_TRUE(log::Contains("key 'TotalCash'")) << (log::Captured().empty() ? "" : log::Captured().back().text);
  EXPECT_TRUE(log::Contains("holds text, read as an integer"));
  EXPECT_EQ(store.GetString("TotalDiamond"), "");
  EXPECT_EQ(log::ErrorCount(), 2u);
  EXPECT_TRUE(log::Contains("key 'TotalDiamond'"));
  EXPECT_EQ(store.GetString("TotalCash"), "1000");
  EXPECT_EQ(log::ErrorCount(), 2u);
}

// Nobody asks for a checkpoint: a lone commit still reaches the main file, synced, on its own,
// and a long run of commits at full speed keeps the log small.
TEST_F(PrefStoreTest, CommitsReachTheMainFileWithoutAskingAndTheLogStaysSmall) {
  PrefStore store;
  ASSERT_TRUE(store.Open(dbPath));
  store.SetInt("TotalCash", 1234);
  ASSERT_TRUE(store.Flush());
  for (int i = 0; i < 500 && store.BackgroundCheckpoints() == 0; ++i) ::usleep(10000);
  EXPECT_GE(store.BackgroundCheckpoints(), 1u) << "no checkpoint came on its own";
  const std::string copy = dir.File("copy.db");
  std::filesystem::copy_file(dbPath, copy);  // the main file alone, without its log
  EXPECT_EQ(ReadFromOtherConnection(copy, "TotalCash"), "integer:1234");

  // Frames a few ms apart (the game commits once a frame), with no scene load to ask for a
  // checkpoint: 2,000 commits of a page each would make an 8 MB log.
  uintmax_t largestWal = 0;
  for (int frame = 0; frame < 2000; ++frame) {
    store.SetInt("Frame", frame);
    store.SetString("Padding", std::string(static_cast<size_t>(300 + frame % 50), 'p'));
    store.Flush();  // false while a hold lets the log be rewound: the frame waits for the next
    largestWal = std::max(largestWal, std::filesystem::file_size(dbPath + "-wal"));
    ::usleep(2000);
  }
  EXPECT_LT(largestWal, 2u << 20) << "the log grew to " << largestWal << " bytes";
}

TEST_F(PrefStoreTest, FailedFlushKeepsChangesInMemoryAndRetries) {
  PrefStore store;
  ASSERT_TRUE(store.Open(dbPath));
  const std::string big(256 * 1024, 'b');
  store.SetString("Big", big);
  {
    // Like a full disk: neither the WAL nor the database may grow.
    test::FileSizeLimit limit(std::max(std::filesystem::file_size(dbPath),
                                       std::filesystem::file_size(dbPath + "-wal")));
    EXPECT_FALSE(store.Flush());
    EXPECT_FALSE(store.Flush());
    EXPECT_EQ(log::ErrorCount(), 1u) << "a failing store logs once, not every frame";
    EXPECT_TRUE(log::Contains("could not write 1 changes"));
    EXPECT_EQ(store.GetString("Big"), big);
    EXPECT_EQ(store.PendingCount(), 1u);
  }
  EXPECT_TRUE(store.Flush());
  EXPECT_TRUE(log::Contains("succeed again"));
  store.Close();
  PrefStore again;
  ASSERT_TRUE(again.Open(dbPath));
  EXPECT_EQ(again.GetString("Big"), big);
}

}  // namespace
}  // namespace engine
