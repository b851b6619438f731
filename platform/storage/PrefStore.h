#pragma once
// The game's persistent key-value store: 32-bit ints, floats and strings under case-sensitive keys.
// Reads come from an in-memory copy loaded at Open(); writes change the copy at once and are queued
// until Flush(), which the engine calls at the end of every frame (one transaction per frame at most).
//
// The database runs in WAL mode. A flushed frame is in the operating system's hands (written to the
// log), so it survives a process kill; the game's connection never waits for the disk. Syncing is
// the checkpoint's job, done by a second connection on a thread of its own: it syncs the log,
// copies it into the main file passively (it never blocks the game's writes and never truncates the
// log under them) and syncs that file. It runs within a second of any unsynced commit, after every
// 128 commits, and when CheckpointInBackground() asks (scene loads), so a commit is on disk within
// about a second and the log stays small. The log is rewound by the game's next commit once it is
// all copied. Close() syncs and folds everything back.
#include "platform/storage/PrefKey.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

// The type a key was last written with.
enum class PrefType { None, Int, Float, String };

// Why a store did not open. Damaged: the file is there but is no store of ours (not a database, a
// damaged page, a table of another layout, not a regular file); moving it aside and starting over
// is the way on. Unavailable: the folder or the disk refused (no permission, full, I/O error);
// another file would fare no better.
enum class OpenFailure { None, Damaged, Unavailable };

class PrefStore {
 public:
  PrefStore();
  ~PrefStore();
  PrefStore(const PrefStore&) = delete;
  PrefStore& operator=(const PrefStore&) = delete;

  // Opens (creating if needed) the database file and loads every key into memory. On failure the
  // error is logged, the store stays empty and keeps working from memory only; returns false.
  // A failed open leaves the file byte-identical and removes only the files it created.
  bool Open(const std::string& dbPath);
  // The same without the log line: the caller reports the failure (and what it does about it).
  // On failure *why says which kind and *reason SQLite's (or our) message.
  bool TryOpen(const std::string& dbPath, OpenFailure* why, std::string* reason);
  // Flushes queued writes, checkpoints the WAL into the main file and closes. Safe to call twice.
  void Close();
  // True while a database is attached (Open succeeded and Close was not called).
  bool IsOpen() const { return db_ != nullptr; }
  const std::string& Path() const { return path_; }

  // Missing key, or a key holding another type: 0, 0.0f, "" (or the given default).
  int GetInt(std::string_view key, int def = 0) const;
  float GetFloat(std::string_view key, float def = 0.0f) const;
  std::string GetString(std::string_view key, const std::string& def = {}) const;
  bool HasKey(std::string_view key) const;
  PrefType TypeOf(std::string_view key) const;

  // A key holds one type; writing it with another type replaces the old value and type.
  void SetInt(std::string_view key, int value);
  void SetFloat(std::string_view key, float value);
  void SetString(std::string_view key, std::string_view value);

  // The same through a typed key: the key fixes the type, so writing a value of another type does
  // not compile. Game code uses these; the name forms above are for names that come from outside.
  template <PrefValue T>
  T Get(const PrefKey<T>& key) const {
    if constexpr (std::same_as<T, int>) return GetInt(key.Name());
    else if constexpr (std::same_as<T, float>) return GetFloat(key.Name());
    else return GetString(key.Name());
  }
  template <PrefValue T, PrefWritable<T> D>
  T Get(const PrefKey<T>& key, const D& def) const {
    if constexpr (std::same_as<T, int>) return GetInt(key.Name(), def);
    else if constexpr (std::same_as<T, float>) return GetFloat(key.Name(), def);
    else return GetString(key.Name(), std::string(std::string_view(def)));
  }
  template <PrefValue T, PrefWritable<T> V>
  void Set(const PrefKey<T>& key, const V& value) {
    if constexpr (std::same_as<T, int>) SetInt(key.Name(), value);
    else if constexpr (std::same_as<T, float>) SetFloat(key.Name(), value);
    else SetString(key.Name(), std::string_view(value));
  }
  template <PrefValue T>
  bool Has(const PrefKey<T>& key) const { return HasKey(key.Name()); }

  // For tests and tools; game code never deletes keys.
  void DeleteKey(std::string_view key);
  void DeleteAll();

  // Writes every queued change in one transaction. Returns false when the database refused it; the
  // changes then stay queued and the next Flush tries again.
  bool Flush();
  // Copies the WAL into the main file and truncates it, on this thread. Costs a few syncs: for
  // quitting and tools, never in a frame.
  bool Checkpoint();
  // Asks the background connection for a passive checkpoint and returns at once (scene loads). A
  // request made while one runs is served once that one is done. False without a database.
  bool CheckpointInBackground();
  // The same, then waits (up to `timeout`) until a checkpoint begun after the request has finished:
  // everything flushed before the call is then in the main file and synced. For tests and tools.
  bool CheckpointInBackgroundAndWait(std::chrono::milliseconds timeout);
  // Background checkpoints completed since Open (tests).
  uint64_t BackgroundCheckpoints() const;

  // Number of changes waiting for the next Flush.
  size_t PendingCount() const { return pending_.size() + (wipePending_ ? 1 : 0); }

 private:
  using Value = std::variant<int32_t, float, std::string>;

  struct KeyHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  template <typename T>
  using KeyMap = std::unordered_map<std::string, T, KeyHash, std::equal_to<>>;

  void Set(std::string_view key, Value value);
  // Logs, once per key, a read of `key` as `wanted` while it holds another type.
  void WrongType(std::string_view key, const Value& held, const char* wanted) const;
  bool OpenSteps(OpenFailure* why);
  bool LoadAll();
  bool Exec(const char* sql);
  bool Prepare();
  void FinalizeStatements();
  // Runs a prepared statement to the end and resets it; on failure keeps the message in lastError_.
  bool Step(sqlite3_stmt* stmt);
  bool WriteChange(const std::string& key, const std::optional<Value>& change);
  void StopCheckpointer();

  // The background checkpointer: its own connection, opened on first request, on its own thread.
  struct Checkpointer;
  std::unique_ptr<Checkpointer> checkpointer_;

  std::string path_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* delete_ = nullptr;
  sqlite3_stmt* deleteAll_ = nullptr;
  sqlite3_stmt* begin_ = nullptr;
  sqlite3_stmt* commit_ = nullptr;
  sqlite3_stmt* rollback_ = nullptr;

  KeyMap<Value> values_;                  // what reads see
  KeyMap<std::optional<Value>> pending_;  // last change per key since the last flush; empty = delete
  bool wipePending_ = false;              // DeleteAll() queued: runs before the per-key changes
  bool flushFailing_ = false;             // a flush failed and has not succeeded since (log once)
  mutable KeyMap<bool> wrongTypeLogged_;  // keys read as another type than they hold (log once each)
  std::string lastError_;                 // SQLite's message for the last failed statement
};

}  // namespace engine
