#include "platform/storage/PrefStore.h"

#include "platform/log/Log.h"

#include <sqlite3.h>

#include <sys/stat.h>

#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <limits>
#include <mutex>
#include <thread>

namespace engine {
namespace {

// Stored in the type column; a key's value lives in the one column that matches its type.
enum : int { kTypeInt = 0, kTypeFloat = 1, kTypeString = 2 };

// STRICT keeps every value exactly as written: the text '0123' stays text. No CHECK on the type
// column: with one, every upsert sets up a temporary page cache (an 85 KB allocation per commit).
constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS prefs ("
    " key TEXT PRIMARY KEY NOT NULL,"
    " type INTEGER NOT NULL,"
    " int_value INTEGER,"
    " float_value REAL,"
    " text_value TEXT"
    ") STRICT, WITHOUT ROWID";

constexpr const char* kUpsert =
    "INSERT INTO prefs (key, type, int_value, float_value, text_value) VALUES (?1, ?2, ?3, ?4, ?5)"
    " ON CONFLICT (key) DO UPDATE SET type = excluded.type, int_value = excluded.int_value,"
    " float_value = excluded.float_value, text_value = excluded.text_value";

bool PathExists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

bool SameValue(const std::variant<int32_t, float, std::string>& a,
               const std::variant<int32_t, float, std::string>& b) {
  if (a.index() != b.index()) return false;
  // Bitwise for floats, so -0.0 replaces 0.0 and NaN equals itself.
  if (const float* fa = std::get_if<float>(&a))
    return std::bit_cast<uint32_t>(*fa) == std::bit_cast<uint32_t>(std::get<float>(b));
  return a == b;
}

}  // namespace

// One thread with its own connection: waits for a request or for unsynced commits, runs a passive
// checkpoint, waits again. Passive: it copies what no reader still needs and takes no lock the
// game's writes wait on. Its syncs (the log before copying, the main file after) are what puts a
// commit on disk: a commit waits at most kSyncDelay for one, and a burst of commits asks at once
// (every kCommitsPerCheckpoint), so the log is rewound long before it grows to megabytes.
struct PrefStore::Checkpointer {
  static constexpr std::chrono::milliseconds kSyncDelay{1000};
  static constexpr int kCommitsPerCheckpoint = 128;
  static constexpr std::chrono::milliseconds kAlignWait{100};
  // A log this long that the game's commits never let be all copied: hold the commits while the
  // rest is copied (the game then finds it all copied and rewinds it). 64 frames: about 256 KB.
  static constexpr int kHoldFrames = 64;
  static constexpr std::chrono::milliseconds kHoldWait{200};

  std::string path;
  std::mutex mutex;
  std::condition_variable wake;
  bool requested = false;
  bool stop = false;
  bool dirty = false;  // commits since the last checkpoint began
  std::chrono::steady_clock::time_point dirtySince;
  int commits = 0;         // since the last checkpoint began
  uint64_t commitsTotal = 0;
  bool armed = false;      // waiting for the next commit to start right after it
  uint64_t begun = 0;
  uint64_t done = 0;
  // Holding the game's commits: 0 no, 1 asked (the game answers at its next Flush), 2 the game
  // commits nothing until it is 0 again.
  std::atomic<int> hold{0};
  std::thread thread;

  explicit Checkpointer(std::string dbPath) : path(std::move(dbPath)) {
    thread = std::thread([this] { Run(); });
  }
  ~Checkpointer() {
    {
      std::lock_guard lock(mutex);
      stop = true;
    }
    wake.notify_all();
    thread.join();
  }

  // On the game's thread, at every Flush: true while commits are held (and answers the ask).
  bool Holding() {
    int h = hold.load(std::memory_order_acquire);
    if (h == 1) {
      {
        std::lock_guard lock(mutex);  // the ask may have been given up meanwhile
        if (hold.load(std::memory_order_relaxed) == 1) hold.store(2, std::memory_order_release);
        h = hold.load(std::memory_order_relaxed);
      }
      wake.notify_all();
    }
    return h != 0;
  }

  bool CommitsSince(uint64_t count) {
    std::lock_guard lock(mutex);
    return commitsTotal != count;
  }

  // Holds the game's commits while the rest of the log is copied and synced. Called unlocked.
  void CopyTheRestHeld(sqlite3* db) {
    std::unique_lock lock(mutex);
    hold.store(1, std::memory_order_release);
    wake.wait_for(lock, kHoldWait, [this] { return stop || hold.load(std::memory_order_relaxed) == 2; });
    if (stop || hold.load(std::memory_order_relaxed) != 2) {
      hold.store(0, std::memory_order_release);  // the game is not flushing: nothing to hold
      return;
    }
    lock.unlock();
    sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    hold.store(0, std::memory_order_release);
  }

  // The checkpoint that will serve this request is the next to begin; returns its number.
  uint64_t Request() {
    uint64_t ticket;
    {
      std::lock_guard lock(mutex);
      requested = true;
      ticket = begun + 1;
    }
    wake.notify_all();
    return ticket;
  }

  // Called after every commit of the game's connection: a mutex nobody else holds for long, and a
  // wake-up only when the thread has something new to do.
  void Committed() {
    bool notify = false;
    {
      std::lock_guard lock(mutex);
      ++commitsTotal;
      if (armed) notify = true;
      if (!dirty) {
        dirty = true;
        dirtySince = std::chrono::steady_clock::now();
        notify = true;
      }
      if (++commits >= kCommitsPerCheckpoint && !requested) {
        requested = true;
        notify = true;
      }
    }
    if (notify) wake.notify_all();
  }

  void Run() {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
      sqlite3_close(db);
      db = nullptr;
    } else {
      sqlite3_busy_timeout(db, 200);
      sqlite3_wal_autocheckpoint(db, 0);
      // The checkpoint's syncs: the log before copying it, the main file after.
      sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    }
    std::unique_lock lock(mutex);
    while (true) {
      wake.wait(lock, [this] { return requested || stop || dirty; });
      if (stop) break;
      if (!requested) {
        // Unsynced commits and no hurry: gather them for a while, then sync them all at once.
        wake.wait_until(lock, dirtySince + kSyncDelay, [this] { return requested || stop; });
        if (stop) break;
      }
      if (!requested) {
        // The log is rewound by the first commit that finds it all copied: start right after a
        // commit (the game commits at the end of a frame), so the copy has the whole next frame.
        // A game that stopped committing is synced after a short wait anyway.
        armed = true;
        const uint64_t seen = commitsTotal;
        wake.wait_for(lock, kAlignWait, [&] { return commitsTotal != seen || requested || stop; });
        armed = false;
        if (stop) break;
      }
      requested = false;
      dirty = false;
      commits = 0;
      ++begun;
      const uint64_t commitsAtStart = commitsTotal;
      lock.unlock();
      // Commits that came in during the copy (the syncs take ms) keep the log from being all
      // copied; once it is long, they are held while the rest is copied.
      // (The counts are of the log as it was when the copy began.)
      int logFrames = 0, copied = 0;
      if (db && sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logFrames, &copied) == SQLITE_OK &&
          logFrames >= kHoldFrames && CommitsSince(commitsAtStart))
        CopyTheRestHeld(db);
      lock.lock();
      ++done;
      wake.notify_all();
    }
    lock.unlock();
    sqlite3_close(db);
  }
};

PrefStore::PrefStore() = default;
PrefStore::~PrefStore() { Close(); }

bool PrefStore::Open(const std::string& dbPath) {
  OpenFailure why = OpenFailure::None;
  std::string reason;
  if (TryOpen(dbPath, &why, &reason)) return true;
  log::Error("PrefStore: cannot open '{}': {}; keeping preferences in memory only", dbPath, reason);
  return false;
}

bool PrefStore::TryOpen(const std::string& dbPath, OpenFailure* why, std::string* reason) {
  Close();
  values_.clear();
  pending_.clear();
  wrongTypeLogged_.clear();
  wipePending_ = false;
  flushFailing_ = false;
  path_ = dbPath;
  lastError_.clear();

  // What is there before we start: a failed open removes only what it made and writes nothing into
  // what was there.
  struct stat st {};
  const bool existed = ::stat(dbPath.c_str(), &st) == 0;
  const bool wasEmpty = existed && S_ISREG(st.st_mode) && st.st_size == 0;
  const bool walExisted = PathExists(dbPath + "-wal");
  const bool shmExisted = PathExists(dbPath + "-shm");
  auto fail = [&](OpenFailure kind, std::string text) {
    *why = kind;
    *reason = std::move(text);
    return false;
  };
  if (existed && !S_ISREG(st.st_mode)) return fail(OpenFailure::Damaged, "it is not a regular file");

  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(dbPath.c_str(), &db,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    std::string text = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close(db);
    return fail(OpenFailure::Unavailable, std::move(text));
  }
  db_ = db;
  sqlite3_extended_result_codes(db_, 1);
  sqlite3_busy_timeout(db_, 200);
  // Until the store is known to be good, closing must not fold a log into the file.
  sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

  OpenFailure kind = OpenFailure::None;
  if (OpenSteps(&kind)) {
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    checkpointer_ = std::make_unique<Checkpointer>(path_);
    log::Info("PrefStore: opened '{}' with {} keys", dbPath, values_.size());
    return true;
  }
  std::string text = lastError_.empty() ? sqlite3_errmsg(db_) : lastError_;
  FinalizeStatements();
  sqlite3_close(db_);
  db_ = nullptr;
  values_.clear();
  lastError_.clear();
  std::error_code ec;
  if (!existed) std::filesystem::remove(dbPath, ec);
  if (wasEmpty) std::filesystem::resize_file(dbPath, 0, ec);
  if (!walExisted) std::filesystem::remove(dbPath + "-wal", ec);
  if (!shmExisted) std::filesystem::remove(dbPath + "-shm", ec);
  return fail(kind, std::move(text));
}

// The steps of an open: everything that only reads comes first, so a file that is not a good store
// of ours is refused before a byte of it changes; only then the journal mode and the table.
bool PrefStore::OpenSteps(OpenFailure* why) {
  // A refusal by SQLite names its kind: a damaged file, or a folder or disk that will not serve.
  auto refused = [&](int code) {
    const int primary = code & 0xff;
    *why = primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB || primary == SQLITE_FORMAT
               ? OpenFailure::Damaged
               : OpenFailure::Unavailable;
    if (lastError_.empty()) lastError_ = sqlite3_errmsg(db_);
    return false;
  };
  // Reads every page: a damaged page anywhere is found now, not at some later commit.
  {
    sqlite3_stmt* check = nullptr;
    if (sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &check, nullptr) != SQLITE_OK)
      return refused(sqlite3_extended_errcode(db_));
    int rc = sqlite3_step(check);
    std::string verdict;
    if (rc == SQLITE_ROW) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
      verdict = text ? text : "";
    }
    const int code = sqlite3_extended_errcode(db_);
    sqlite3_finalize(check);
    if (rc != SQLITE_ROW) return refused(code);
    if (verdict != "ok") {
      lastError_ = "damaged: " + verdict;
      *why = OpenFailure::Damaged;
      return false;
    }
  }
  // Our table, or nothing at all (a new file): a database holding anything else is not ours.
  int tables = 0, ours = 0;
  {
    sqlite3_stmt* schema = nullptr;
    if (sqlite3_prepare_v2(db_,
                           "SELECT count(*), count(*) FILTER (WHERE type = 'table' AND name = 'prefs')"
                           " FROM sqlite_schema",
                           -1, &schema, nullptr) != SQLITE_OK)
      return refused(sqlite3_extended_errcode(db_));
    if (sqlite3_step(schema) == SQLITE_ROW) {
      tables = sqlite3_column_int(schema, 0);
      ours = sqlite3_column_int(schema, 1);
    }
    sqlite3_finalize(schema);
  }
  if (tables > 0 && ours == 0) {
    lastError_ = "it holds no prefs table";
    *why = OpenFailure::Damaged;
    return false;
  }
  // An existing table of another layout fails here ("no such column"): refused before any write.
  if (ours && (!Prepare() || !LoadAll())) {
    const int code = sqlite3_extended_errcode(db_);
    if ((code & 0xff) != SQLITE_ERROR) return refused(code);
    *why = OpenFailure::Damaged;
    return false;
  }

  // journal_mode answers with the mode it ended up in; anything but "wal" means no crash safety.
  {
    sqlite3_stmt* mode = nullptr;
    if (sqlite3_prepare_v2(db_, "PRAGMA journal_mode=WAL", -1, &mode, nullptr) != SQLITE_OK)
      return refused(sqlite3_extended_errcode(db_));
    int rc = sqlite3_step(mode);
    std::string got;
    if (rc == SQLITE_ROW) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(mode, 0));
      got = text ? text : "";
    }
    const int code = sqlite3_extended_errcode(db_);
    sqlite3_finalize(mode);
    if (rc != SQLITE_ROW) return refused(code);
    if (got != "wal") {
      lastError_ = "it refused WAL journal mode (got '" + got + "')";
      *why = OpenFailure::Unavailable;
      return false;
    }
  }
  // The automatic checkpoint stalls one commit in a thousand for several ms: we checkpoint by hand.
  // The game's connection never syncs: its commits are written to the log, which a kill does not
  // undo; the checkpoints, on the background connection or at Close, do the syncing.
  // A rewound log is cut back to 1 MB, so one long burst does not keep its size on disk.
  if (!Exec("PRAGMA synchronous=OFF") || !Exec("PRAGMA journal_size_limit=1048576") ||
      sqlite3_wal_autocheckpoint(db_, 0) != SQLITE_OK)
    return refused(sqlite3_extended_errcode(db_));
  if (!ours && (!Exec(kCreateTable) || !Prepare() || !LoadAll()))
    return refused(sqlite3_extended_errcode(db_));
  // One commit that changes nothing (the header's user version, rewritten with its own value):
  // a disk that is full at start, or a log that cannot be written, is found now and not by the
  // first frame that saves.
  if (ours && !Exec("PRAGMA user_version = 0")) return refused(sqlite3_extended_errcode(db_));
  return true;
}

void PrefStore::Close() {
  if (!db_) return;
  StopCheckpointer();  // first: a hold on commits ends with it
  if (!Flush())
    log::Error("PrefStore: closing '{}' with {} unsaved changes", path_, PendingCount());
  // The last connection's close folds the log back and removes it: sync on the way.
  Exec("PRAGMA synchronous=NORMAL");
  Checkpoint();
  FinalizeStatements();
  if (sqlite3_close(db_) != SQLITE_OK)
    log::Error("PrefStore: closing '{}' failed: {}", path_, sqlite3_errmsg(db_));
  db_ = nullptr;
  pending_.clear();
  wipePending_ = false;
}

bool PrefStore::Exec(const char* sql) {
  char* message = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
  lastError_ = message ? message : sqlite3_errmsg(db_);
  sqlite3_free(message);
  return false;
}

bool PrefStore::Prepare() {
  auto prep = [&](const char* sql, sqlite3_stmt** out) {
    if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, out, nullptr) == SQLITE_OK)
      return true;
    lastError_ = sqlite3_errmsg(db_);
    return false;
  };
  // An existing table of another layout fails here ("no such column"), which Open reports.
  return prep(kUpsert, &upsert_) && prep("DELETE FROM prefs WHERE key = ?1", &delete_) &&
         prep("DELETE FROM prefs", &deleteAll_) && prep("BEGIN", &begin_) &&
         prep("COMMIT", &commit_) && prep("ROLLBACK", &rollback_);
}

void PrefStore::FinalizeStatements() {
  for (sqlite3_stmt** s : {&upsert_, &delete_, &deleteAll_, &begin_, &commit_, &rollback_}) {
    sqlite3_finalize(*s);
    *s = nullptr;
  }
}

bool PrefStore::Step(sqlite3_stmt* stmt) {
  int rc = sqlite3_step(stmt);
  if (rc != SQLITE_DONE && rc != SQLITE_ROW) lastError_ = sqlite3_errmsg(db_);
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  return rc == SQLITE_DONE || rc == SQLITE_ROW;
}

bool PrefStore::LoadAll() {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db_, "SELECT key, type, int_value, float_value, text_value FROM prefs", -1,
                         &stmt, nullptr) != SQLITE_OK) {
    lastError_ = sqlite3_errmsg(db_);
    return false;
  }
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    const auto* keyText = static_cast<const char*>(sqlite3_column_blob(stmt, 0));
    std::string key(keyText ? keyText : "", static_cast<size_t>(sqlite3_column_bytes(stmt, 0)));
    switch (sqlite3_column_int(stmt, 1)) {
      case kTypeInt: {
        sqlite3_int64 v = sqlite3_column_int64(stmt, 2);
        if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) {
          log::Error("PrefStore: key '{}' in '{}' holds {} which is no 32-bit integer; ignored", key,
                     path_, v);
          continue;
        }
        values_.emplace(std::move(key), static_cast<int32_t>(v));
        break;
      }
      case kTypeFloat:
        // SQLite stores NaN as NULL.
        values_.emplace(std::move(key), sqlite3_column_type(stmt, 3) == SQLITE_NULL
                                            ? std::numeric_limits<float>::quiet_NaN()
                                            : static_cast<float>(sqlite3_column_double(stmt, 3)));
        break;
      case kTypeString: {
        const auto* text = static_cast<const char*>(sqlite3_column_blob(stmt, 4));
        values_.emplace(std::move(key),
                        std::string(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(stmt, 4))));
        break;
      }
      default:
        log::Error("PrefStore: key '{}' in '{}' has unknown type {}; ignored", key, path_,
                   sqlite3_column_int(stmt, 1));
        break;
    }
  }
  if (rc != SQLITE_DONE) lastError_ = sqlite3_errmsg(db_);
  sqlite3_finalize(stmt);
  return rc == SQLITE_DONE;
}

int PrefStore::GetInt(std::string_view key, int def) const {
  auto it = values_.find(key);
  if (it == values_.end()) return def;
  if (const int32_t* v = std::get_if<int32_t>(&it->second)) return *v;
  WrongType(key, it->second, "an integer");
  return def;
}

float PrefStore::GetFloat(std::string_view key, float def) const {
  auto it = values_.find(key);
  if (it == values_.end()) return def;
  if (const float* v = std::get_if<float>(&it->second)) return *v;
  WrongType(key, it->second, "a float");
  return def;
}

std::string PrefStore::GetString(std::string_view key, const std::string& def) const {
  auto it = values_.find(key);
  if (it == values_.end()) return def;
  if (const std::string* v = std::get_if<std::string>(&it->second)) return *v;
  WrongType(key, it->second, "text");
  return def;
}

void PrefStore::WrongType(std::string_view key, const Value& held, const char* wanted) const {
  if (wrongTypeLogged_.find(key) != wrongTypeLogged_.end()) return;
  wrongTypeLogged_.emplace(std::string(key), true);
  static constexpr const char* kHeld[] = {"an integer", "a float", "text"};
  log::Error("PrefStore: key '{}' in '{}' holds {}, read as {}: the default is used", key, path_,
             kHeld[held.index()], wanted);
}

bool PrefStore::HasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

PrefType PrefStore::TypeOf(std::string_view key) const {
  auto it = values_.find(key);
  if (it == values_.end()) return PrefType::None;
  if (std::holds_alternative<int32_t>(it->second)) return PrefType::Int;
  if (std::holds_alternative<float>(it->second)) return PrefType::Float;
  return PrefType::String;
}

void PrefStore::SetInt(std::string_view key, int value) { Set(key, int32_t{value}); }
void PrefStore::SetFloat(std::string_view key, float value) {
  // SQLite keeps an integral real as an integer, so -0.0 would come back as 0.0: store 0.0 up front.
  Set(key, value == 0.0f ? 0.0f : value);
}
void PrefStore::SetString(std::string_view key, std::string_view value) {
  Set(key, std::string(value));
}

void PrefStore::Set(std::string_view key, Value value) {
  auto pending = pending_.find(key);
  auto it = values_.find(key);
  if (it != values_.end()) {
    // Same value and already in the database: nothing to write (many writes repeat the old value).
    if (pending == pending_.end() && SameValue(it->second, value)) return;
    it->second = value;
  } else {
    values_.emplace(std::string(key), value);
  }
  if (pending != pending_.end())
    pending->second = std::move(value);
  else
    pending_.emplace(std::string(key), std::move(value));
}

void PrefStore::DeleteKey(std::string_view key) {
  auto it = values_.find(key);
  if (it == values_.end()) return;  // memory mirrors the database plus the queue: nothing to delete
  values_.erase(it);
  auto pending = pending_.find(key);
  if (pending != pending_.end())
    pending->second.reset();
  else
    pending_.emplace(std::string(key), std::nullopt);
}

void PrefStore::DeleteAll() {
  values_.clear();
  pending_.clear();
  wipePending_ = true;
}

bool PrefStore::WriteChange(const std::string& key, const std::optional<Value>& change) {
  auto bindKey = [&](sqlite3_stmt* s) {
    sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
  };
  if (!change) {
    bindKey(delete_);
    return Step(delete_);
  }
  bindKey(upsert_);
  if (const int32_t* i = std::get_if<int32_t>(&*change)) {
    sqlite3_bind_int(upsert_, 2, kTypeInt);
    sqlite3_bind_int(upsert_, 3, *i);
  } else if (const float* f = std::get_if<float>(&*change)) {
    sqlite3_bind_int(upsert_, 2, kTypeFloat);
    sqlite3_bind_double(upsert_, 4, *f);
  } else {
    const std::string& s = std::get<std::string>(*change);
    sqlite3_bind_int(upsert_, 2, kTypeString);
    sqlite3_bind_text(upsert_, 5, s.data(), static_cast<int>(s.size()), SQLITE_STATIC);
  }
  return Step(upsert_);
}

bool PrefStore::Flush() {
  // The background connection is copying the last frames of a long log: nothing is committed
  // until it is done (a few ms), so the next commit finds it all copied and rewinds it. The changes
  // stay queued meanwhile, as after a refused commit.
  if (checkpointer_ && checkpointer_->Holding()) return pending_.empty() && !wipePending_;
  if (pending_.empty() && !wipePending_) return true;
  if (!db_) {
    // No database (open failed or closed): memory is all there is.
    pending_.clear();
    wipePending_ = false;
    return false;
  }
  // A single change commits on its own; more go into one explicit transaction.
  const bool explicitTx = PendingCount() > 1;
  bool ok = !explicitTx || Step(begin_);
  if (ok && wipePending_) ok = Step(deleteAll_);
  for (auto it = pending_.begin(); ok && it != pending_.end(); ++it) ok = WriteChange(it->first, it->second);
  if (ok && explicitTx) ok = Step(commit_);

  if (!ok) {
    if (!sqlite3_get_autocommit(db_)) Step(rollback_);
    // Logged once per run of failures, not every frame; the queue is kept for the next try.
    if (!flushFailing_)
      log::Error("PrefStore: could not write {} changes to '{}': {}; keeping them in memory and "
                 "retrying every frame",
                 PendingCount(), path_, lastError_);
    flushFailing_ = true;
    return false;
  }
  pending_.clear();
  wipePending_ = false;
  if (checkpointer_) checkpointer_->Committed();
  if (flushFailing_) log::Info("PrefStore: writes to '{}' succeed again", path_);
  flushFailing_ = false;
  return true;
}

void PrefStore::StopCheckpointer() { checkpointer_.reset(); }

bool PrefStore::CheckpointInBackground() {
  if (!db_ || !checkpointer_) return false;
  checkpointer_->Request();
  return true;
}

bool PrefStore::CheckpointInBackgroundAndWait(std::chrono::milliseconds timeout) {
  if (!db_ || !checkpointer_) return false;
  const uint64_t ticket = checkpointer_->Request();
  std::unique_lock lock(checkpointer_->mutex);
  return checkpointer_->wake.wait_for(lock, timeout, [&] { return checkpointer_->done >= ticket; });
}

uint64_t PrefStore::BackgroundCheckpoints() const {
  if (!checkpointer_) return 0;
  std::lock_guard lock(checkpointer_->mutex);
  return checkpointer_->done;
}

bool PrefStore::Checkpoint() {
  if (!db_) return false;
  if (sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr) !=
      SQLITE_OK) {
    log::Error("PrefStore: checkpoint of '{}' failed: {}", path_, sqlite3_errmsg(db_));
    return false;
  }
  return true;
}

}  // namespace engine
