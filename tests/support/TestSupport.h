#pragma once
// Pieces every suite needs: a scratch folder per test, the log quiet and its capture empty while a
// test runs, and the error lines a test logged.
#include "platform/log/Log.h"

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace testsupport {

// A fresh, empty folder under the system's temporary folder, removed with everything in it when
// the object goes. Its name holds `prefix`, the process id and a count within the process, so
// tests running side by side (ctest runs each test in its own process) never share one.
class ScratchFolder {
 public:
  explicit ScratchFolder(std::string_view prefix = "bl_test") {
    static std::atomic<int> counter = 0;
    path_ = std::filesystem::temp_directory_path() /
            (std::string(prefix) + "_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    std::filesystem::remove_all(path_);  // left behind by an earlier process with this id
    std::filesystem::create_directories(path_);
  }
  ~ScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& inside) const { return path_ / inside; }
  // The path of `name` inside the folder, as text.
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// While alive: nothing on the console and the capture emptied at the start, so a test sees only
// its own lines. The console is back on afterwards.
class LogCapture {
 public:
  LogCapture() {
    engine::log::SetConsole(false);
    engine::log::ClearCaptured();
  }
  ~LogCapture() { engine::log::SetConsole(true); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;
};

// The error lines the capture holds, oldest first, less those whose whole text is one of
// `allowed` (lines a component writes on purpose; pass {} when none may appear).
inline std::vector<std::string> ErrorLines(const std::vector<std::string>& allowed) {
  std::vector<std::string> out;
  for (const auto& line : engine::log::Captured()) {
    if (line.level != engine::LogLevel::Error) continue;
    bool expected = false;
    for (const auto& a : allowed) expected = expected || line.text == a;
    if (!expected) out.push_back(line.text);
  }
  return out;
}

// True when an error line the capture holds contains `part`.
inline bool LoggedError(std::string_view part) {
  for (const auto& line : engine::log::Captured())
    if (line.level == engine::LogLevel::Error && line.text.find(part) != std::string::npos) return true;
  return false;
}

}  // namespace testsupport
