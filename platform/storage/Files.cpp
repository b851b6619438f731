#include "platform/storage/Files.h"

#include "platform/log/Log.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace engine {
namespace fs = std::filesystem;

namespace {

std::string DataFolderPath;

constexpr const char* kTempSuffix = ".backlot-partial";

void SetError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

std::string Errno() { return std::strerror(errno); }

// Closes the descriptor it holds when it goes out of scope.
struct Fd {
  int fd = -1;
  explicit Fd(int f) : fd(f) {}
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  // Closes now and reports whether the close succeeded (a late write error can surface here).
  bool Close() {
    int f = fd;
    fd = -1;
    return ::close(f) == 0;
  }
};

}  // namespace

bool DirectoryExists(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

bool CreateDirectories(const std::string& path) {
  std::error_code ec;
  fs::create_directories(path, ec);
  std::error_code checkEc;
  if (fs::is_directory(path, checkEc)) return true;
  log::Error("Files: cannot create folder '{}': {}", path, ec ? ec.message() : "not a folder");
  return false;
}

bool FileExists(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

std::optional<std::vector<uint8_t>> ReadFile(const std::string& path, std::string* error) {
  Fd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.fd < 0) {
    SetError(error, "cannot open '" + path + "': " + Errno());
    return std::nullopt;
  }
  std::vector<uint8_t> bytes;
  uint8_t chunk[64 * 1024];
  for (;;) {
    ssize_t n = ::read(file.fd, chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      SetError(error, "cannot read '" + path + "': " + Errno());
      return std::nullopt;
    }
    if (n == 0) break;
    bytes.insert(bytes.end(), chunk, chunk + n);
  }
  return bytes;
}

bool ReadFileInto(const std::string& path, std::vector<uint8_t>& buffer, std::string* error) {
  buffer.clear();
  Fd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.fd < 0) {
    SetError(error, "cannot open '" + path + "': " + Errno());
    return false;
  }
  // This is for regular files, where a read that gives less than asked for has reached the end:
  // one read for a small file. The first read goes to a block on the stack and only the bytes read
  // are copied, so the buffer is never filled with zeros just to be overwritten.
  auto readSome = [&](uint8_t* into, size_t room) {
    ssize_t n;
    do n = ::read(file.fd, into, room);
    while (n < 0 && errno == EINTR);
    if (n < 0) {
      SetError(error, "cannot read '" + path + "': " + Errno());
      buffer.clear();
    }
    return n;
  };
  uint8_t first[4096];
  ssize_t n = readSome(first, sizeof first);
  if (n < 0) return false;
  buffer.assign(first, first + n);
  if (static_cast<size_t>(n) < sizeof first) return true;
  // A larger file: read on straight into the buffer, doubling it whenever a read fills it.
  size_t length = buffer.size();
  for (;;) {
    buffer.resize(length * 2);
    const size_t room = buffer.size() - length;
    n = readSome(buffer.data() + length, room);
    if (n < 0) return false;
    length += static_cast<size_t>(n);
    if (static_cast<size_t>(n) < room) break;
  }
  buffer.resize(length);
  return true;
}

bool WriteFileAtomic(const std::string& path, std::span<const uint8_t> bytes, std::string* error) {
  std::string temp;
  // Any failure before the rename: drop the temporary file, the old file was never touched.
  auto fail = [&](std::string why) {
    ::unlink(temp.c_str());
    SetError(error, std::move(why));
    return false;
  };

  // A fresh name, never an existing file: what is there under it is not this write's to replace.
  temp = TempFileName(path);
  Fd file(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
  for (int tries = 0; file.fd < 0 && errno == EEXIST && tries < 16; ++tries) {
    temp = TempFileName(path);
    file.fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  }
  if (file.fd < 0) {
    // Do not unlink here: the name may belong to something we did not create.
    SetError(error, "cannot create '" + temp + "': " + Errno());
    return false;
  }
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(file.fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail("cannot write '" + temp + "': " + Errno());
    }
    done += static_cast<size_t>(n);
  }
  if (::fsync(file.fd) != 0) return fail("cannot sync '" + temp + "': " + Errno());
  if (!file.Close()) return fail("cannot close '" + temp + "': " + Errno());
  if (::rename(temp.c_str(), path.c_str()) != 0)
    return fail("cannot rename '" + temp + "' to '" + path + "': " + Errno());

  // Make the rename itself durable.
  fs::path folder = fs::path(path).parent_path();
  if (folder.empty()) folder = ".";
  Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.fd < 0 || ::fsync(dir.fd) != 0) {
    // The new file is in place but its name may not survive a power cut: report the save as failed.
    SetError(error, "cannot sync folder '" + folder.string() + "': " + Errno());
    return false;
  }
  return true;
}

std::string TempFileName(const std::string& path) {
  static std::atomic<uint64_t> counter{0};
  return path + "." + std::to_string(counter.fetch_add(1, std::memory_order_relaxed)) + kTempSuffix;
}

bool IsTempFileName(const std::string& fileName) {
  // <name>.<digits>.backlot-partial, with a non-empty name.
  const size_t suffix = fileName.size() - std::min(fileName.size(), std::strlen(kTempSuffix));
  if (suffix == 0 || fileName.compare(suffix, std::string::npos, kTempSuffix) != 0) return false;
  size_t digits = suffix;
  while (digits > 0 && std::isdigit(static_cast<unsigned char>(fileName[digits - 1]))) --digits;
  return digits < suffix && digits >= 2 && fileName[digits - 1] == '.';
}

int CleanStaleTempFiles(const std::string& folder) {
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return 0;
  std::vector<fs::path> stale;
  fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
  for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    const fs::path& p = it->path();
    std::error_code typeEc;
    const fs::file_type type = it->symlink_status(typeEc).type();
    if (type == fs::file_type::directory && it.depth() >= kTempFileDepth) it.disable_recursion_pending();
    if (type == fs::file_type::regular && IsTempFileName(p.filename().string())) stale.push_back(p);
  }
  if (ec) log::Error("Files: cannot scan '{}' for temporary files: {}", folder, ec.message());
  int removed = 0;
  for (const fs::path& p : stale) {
    if (fs::remove(p, ec))
      ++removed;
    else
      log::Error("Files: cannot remove stale '{}': {}", p.string(), ec.message());
  }
  if (removed) log::Info("Files: removed {} unfinished save file(s) left in '{}'", removed, folder);
  return removed;
}

FolderLock::~FolderLock() {
  if (fd_ >= 0) ::close(fd_);
}

FolderLock::Result FolderLock::Take(const std::string& folder, std::string* error) {
  if (fd_ >= 0) return Result::Taken;
  const std::string path = (fs::path(folder) / "backlot.lock").string();
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  // A folder we may not write still locks through a lock file that is there already.
  if (fd < 0) fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    SetError(error, "cannot open '" + path + "': " + Errno());
    return Result::Unavailable;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    ::close(fd);
    if (err == EWOULDBLOCK) return Result::HeldByAnother;
    errno = err;
    SetError(error, "cannot lock '" + path + "': " + Errno());
    return Result::Unavailable;
  }
  fd_ = fd;
  return Result::Taken;
}

void SetDataFolder(const std::string& path) {
  DataFolderPath = path;
  if (!path.empty()) CreateDirectories(path);
}

const std::string& DataFolder() {
  if (DataFolderPath.empty())
    log::Error("Files: the data folder was asked for before it was set");
  else if (!DirectoryExists(DataFolderPath))
    CreateDirectories(DataFolderPath);
  return DataFolderPath;
}

}  // namespace engine
