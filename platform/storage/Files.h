#pragma once
// Folder and file helpers, and the persistent data folder. Saves go through WriteFileAtomic so a
// crash leaves either the old file or the new one, never a torn one.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace engine {

bool DirectoryExists(const std::string& path);
// Creates the folder and any missing parents; true when it exists afterwards.
bool CreateDirectories(const std::string& path);
// True for an existing regular file (or a link to one).
bool FileExists(const std::string& path);

// The whole file, or nullopt with the reason in *error (may be null).
std::optional<std::vector<uint8_t>> ReadFile(const std::string& path, std::string* error = nullptr);

// The whole file into `buffer` (resized to the file's length; its capacity is kept for the next
// read, so a caller reading the same small file again allocates nothing). False with the reason
// in *error (may be null); `buffer` is then empty.
bool ReadFileInto(const std::string& path, std::vector<uint8_t>& buffer, std::string* error = nullptr);

// Writes a temporary file next to `path` (TempFileName), syncs it, renames it over `path` and
// syncs the folder. On any failure before the rename the old file is untouched, the temporary file
// is removed and false is returned with the reason in *error (may be null).
bool WriteFileAtomic(const std::string& path, std::span<const uint8_t> bytes,
                     std::string* error = nullptr);

// The name WriteFileAtomic writes before renaming: "<name>.<number>.backlot-partial" in the same
// folder, the number different for every write of this process (two threads replacing one file
// never share one). Nothing else writes names ending in ".backlot-partial".
std::string TempFileName(const std::string& path);
// True for a name TempFileName makes.
bool IsTempFileName(const std::string& fileName);

// Removes the temporary files a crash during a save left behind: files named by TempFileName in
// `folder` and in the folders up to kTempFileDepth levels below it (the save folders and the clip
// cache), never following links. Nothing else is touched, whatever its name. Returns how many were
// removed.
inline constexpr int kTempFileDepth = 2;
int CleanStaleTempFiles(const std::string& folder);

// An exclusive lock on a folder, held while the object lives (flock on `<folder>/backlot.lock`;
// the system drops it when the process ends, however it ends).
class FolderLock {
 public:
  enum class Result { Taken, HeldByAnother, Unavailable };
  FolderLock() = default;
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  // HeldByAnother: another process holds it. Unavailable: the lock file can be neither made nor
  // opened (a read-only folder); *error has the reason.
  Result Take(const std::string& folder, std::string* error);
  bool Held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// The per-user writable folder every save lives under. Set once at start (from --data-dir or the
// platform's per-user folder); DataFolder() creates it when missing. Empty until set.
void SetDataFolder(const std::string& path);
const std::string& DataFolder();

}  // namespace engine
