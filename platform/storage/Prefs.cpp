/*
 * Opens the preference database in a folder and decides what the game does when that fails: a
 * damaged store is renamed away and opening is tried once more, while other failures leave the
 * store in memory. OpenInFolder records the outcome in state_ and notice_, which TakeMenuNotice
 * later reads. Apart from that, a frame-end hook flushes the store, and the destructor closes it.
 */
#include "platform/storage/Prefs.h"

#include "platform/log/Log.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>

namespace engine {
namespace {

namespace fs = std::filesystem;

// Looks at the path itself without following a symbolic link, so a dangling link still counts as a
// taken name. A lookup error counts as absent.
bool Exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

// <path>.damaged-<UTC date and time>, with -2, -3 ... if that name is taken already.
std::string AsideName(const std::string& path) {
  std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d-%H%M%S", &utc);
  std::string name = path + ".damaged-" + stamp;
  // The log's name is tested too, because rename replaces an existing target on POSIX and an
  // earlier store's leftover log would be lost.
  for (int n = 2; Exists(name) || Exists(name + "-wal"); ++n)
    name = fmt::format("{}.damaged-{}-{}", path, stamp, n);
  return name;
}

// Moves the store and its log files to `aside` (the log files keep their suffixes, so the copy
// stays whole). False, with the reason, when the main file could not be moved.
bool MoveAside(const std::string& path, const std::string& aside, std::string* why) {
  // The main file goes first: if it cannot be moved, the log files have not been touched and the
  // store is still together under its old name.
  if (std::rename(path.c_str(), aside.c_str()) != 0) {
    *why = std::strerror(errno);
    return false;
  }
  // SQLite finds a log by the database's name plus the suffix, so a log left here would sit beside
  // the new database made at the same path.
  for (const char* suffix : {"-wal", "-shm"})
    if (Exists(path + suffix)) std::rename((path + suffix).c_str(), (aside + suffix).c_str());
  return true;
}

}  // namespace

PrefService::PrefService(Engine& engine) : engine_(engine) {
  engine.AddHook(FramePhase::End, [this] {
    // Flushing comes before the checkpoint request, so the writes of the frame that loaded a scene
    // are already in the log when it is copied. Several loads in one frame lead to one request,
    // since only a change of the count is tested.
    store_.Flush();
    if (engine_.SceneLoadCount() != lastSceneLoads_) {
      lastSceneLoads_ = engine_.SceneLoadCount();
      store_.CheckpointInBackground();  // fold the log back off the game's thread
    }
  });
}

PrefService::~PrefService() { store_.Close(); }

bool PrefService::OpenInFolder(const std::string& folder) {
  const std::string path = (fs::path(folder) / "prefs.db").string();
  movedAside_.clear();
  OpenFailure why = OpenFailure::None;
  std::string reason;
  if (store_.TryOpen(path, &why, &reason)) {
    state_ = StoreState::OnDisk;
    notice_.clear();
    return true;
  }
  std::string aside, moveError;
  // Only damage justifies moving the file. When the folder or disk refuses, the file stays in
  // place for a later start to open.
  if (why == OpenFailure::Damaged) {
    aside = AsideName(path);
    if (MoveAside(path, aside, &moveError)) {
      OpenFailure freshWhy = OpenFailure::None;
      std::string freshReason;
      if (store_.TryOpen(path, &freshWhy, &freshReason)) {
        log::Error("PrefStore: '{}' is damaged ({}); moved it to '{}' and started a new store", path,
                   reason, aside);
        state_ = StoreState::StartedOver;
        movedAside_ = aside;
        notice_ = kStoreStartedOverNotice;
        return true;
      }
      log::Error("PrefStore: '{}' is damaged ({}); moved it to '{}', but a new store cannot be "
                 "made either ({}); keeping preferences in memory only: progress will not be kept",
                 path, reason, aside, freshReason);
      movedAside_ = aside;
    } else {
      log::Error("PrefStore: '{}' is damaged ({}) and cannot be moved aside ({}); keeping "
                 "preferences in memory only: progress will not be kept",
                 path, reason, moveError);
    }
  } else {
    log::Error("PrefStore: cannot open '{}': {}; keeping preferences in memory only: progress will "
               "not be kept",
               path, reason);
  }
  state_ = StoreState::Memory;
  notice_ = kStoreInMemoryNotice;
  return false;
}

std::string PrefService::TakeMenuNotice() {
  std::string notice = notice_;
  // The copy above is made before clearing, so after starting over the first call returns the text
  // and the second an empty string.
  if (state_ != StoreState::Memory) notice_.clear();
  return notice;
}

}  // namespace engine
