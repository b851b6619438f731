#include "platform/storage/PrefStore.h"

#include "platform/log/Log.h"

#include <sqlite3.h>

#include <bit>
#include <cmath>
#include <condition_variable>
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

bool SameValue(const std::variant<int32_t, float, std::string>& a,
               const std::variant<int32_t, float, std::string>& b) {
  if (a.index() != b.index()) return false;
  // Bitwise for floats, so -0.0 replaces 0.0 and NaN equals itself.
  if (const float* fa = std::get_if<float>(&a))
    return std::bit_cast<uint32_t>(*fa) == std::bit_cast<uint32_t>(std::get<float>(b));
  return a == b;
}

}  // namespace

// One thread with its own connection: waits for a request, runs a passive checkpoint, waits again.
// Passive: it copies what no reader still needs and takes no lock the game's writes wait on.
struct PrefStore::Checkpointer {
  std::string path;
  std::mutex mutex;
  std::condition_variable wake;
  bool requested = false;
  bool stop = false;
  uint64_t done = 0;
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

  void Request() {
    {
      std::lock_guard lock(mutex);
      requested = true;
    }
    wake.notify_all();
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
      wake.wait(lock, [this] { return requested || stop; });
      if (stop) break;
      requested = false;
      lock.unlock();
      if (db) sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
      lock.lock();
      ++done;
    }
    lock.unlock();
    sqlite3_close(db);
  }
};

PrefStore::PrefStore() = default;
PrefStore::~PrefStore() { Close(); }

bool PrefStore::Open(const std::string& dbPath) {
  Close();
  values_.clear();
  pending_.clear();
  wipePending_ = false;
  flushFailing_ = false;
  path_ = dbPath;

  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(dbPath.c_str(), &db,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    log::Error("PrefStore: cannot open '{}': {}; keeping preferences in memory only", dbPath,
               db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    sqlite3_close(db);
    return false;
  }
  db_ = db;
  sqlite3_extended_result_codes(db_, 1);
  sqlite3_busy_timeout(db_, 200);

  bool ok = true;
  // journal_mode answers with the mode it ended up in; anything but "wal" means no crash safety.
  sqlite3_stmt* mode = nullptr;
  if (sqlite3_prepare_v2(db_, "PRAGMA journal_mode=WAL", -1, &mode, nullptr) != SQLITE_OK ||
      sqlite3_step(mode) != SQLITE_ROW) {
    ok = false;
  } else {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(mode, 0));
    if (!text || std::string_view(text) != "wal") {
      log::Error("PrefStore: '{}' refused WAL journal mode (got '{}')", dbPath, text ? text : "");
      sqlite3_finalize(mode);
      mode = nullptr;
      ok = false;
    }
  }
  if (ok) {
    sqlite3_finalize(mode);
    // The automatic checkpoint stalls one commit in a thousand for several ms: we checkpoint by hand.
    // The game's connection never syncs: its commits are written to the log, which a kill does not
    // undo; the checkpoints, on the background connection or at Close, do the syncing.
    ok = Exec("PRAGMA synchronous=OFF") &&
         sqlite3_wal_autocheckpoint(db_, 0) == SQLITE_OK && Exec(kCreateTable) && Prepare() &&
         LoadAll();
  }
  if (!ok) {
    log::Error("PrefStore: cannot open '{}': {}; keeping preferences in memory only", dbPath,
               lastError_.empty() ? sqlite3_errmsg(db_) : lastError_);
    if (mode) sqlite3_finalize(mode);
    FinalizeStatements();
    sqlite3_close(db_);
    db_ = nullptr;
    values_.clear();
    lastError_.clear();
    return false;
  }
  log::Info("PrefStore: opened '{}' with {} keys", dbPath, values_.size());
  return true;
}

void PrefStore::Close() {
  if (!db_) return;
  if (!Flush())
    log::Error("PrefStore: closing '{}' with {} unsaved changes", path_, PendingCount());
  StopCheckpointer();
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
  const int32_t* v = std::get_if<int32_t>(&it->second);
  return v ? *v : def;
}

float PrefStore::GetFloat(std::string_view key, float def) const {
  auto it = values_.find(key);
  if (it == values_.end()) return def;
  const float* v = std::get_if<float>(&it->second);
  return v ? *v : def;
}

std::string PrefStore::GetString(std::string_view key, const std::string& def) const {
  auto it = values_.find(key);
  if (it == values_.end()) return def;
  const std::string* v = std::get_if<std::string>(&it->second);
  return v ? *v : def;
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
  if (flushFailing_) log::Info("PrefStore: writes to '{}' succeed again", path_);
  flushFailing_ = false;
  return true;
}

void PrefStore::StopCheckpointer() { checkpointer_.reset(); }

bool PrefStore::CheckpointInBackground() {
  if (!db_) return false;
  if (!checkpointer_) checkpointer_ = std::make_unique<Checkpointer>(path_);
  checkpointer_->Request();
  return true;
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
