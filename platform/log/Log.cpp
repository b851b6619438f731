/*
 * Sends each log line to the console, an optional file and a bounded in-memory buffer, all kept in
 * one process-wide State. Write() holds the mutex across all three, so lines from several threads
 * reach them in the same order. Contains() and ErrorCount() scan the buffer, so they know nothing
 * of lines already dropped.
 */
#include "platform/log/Log.h"

#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <cstddef>
#include <memory>
#include <mutex>

namespace engine::log {
namespace {

// The log may be written from the watchdog and analytics threads, so it takes a lock.
struct State {
  std::mutex mutex;
  std::shared_ptr<spdlog::logger> console;
  std::shared_ptr<spdlog::logger> file;
  bool consoleOn = true;
  std::vector<LogLine> captured;
};

// Built on first use, so logging also works during static initialisation.
State& S() {
  static State state;
  return state;
}

// Takes no lock: Write() calls it with the mutex held, and std::mutex cannot be locked twice by
// one thread.
std::shared_ptr<spdlog::logger> Console() {
  State& s = S();
  if (!s.console) {
    auto sink = std::make_shared<spdlog::sinks::stderr_color_sink_mt>();
    s.console = std::make_shared<spdlog::logger>("backlot", sink);
    s.console->set_pattern("[%^%l%$] %v");
  }
  return s.console;
}

}  // namespace

void Write(LogLevel level, std::string_view text) {
  State& s = S();
  std::lock_guard lock(s.mutex);
  auto lvl = level == LogLevel::Error ? spdlog::level::err : spdlog::level::info;
  if (s.consoleOn) Console()->log(lvl, "{}", text);
  if (s.file) {
    s.file->log(lvl, "{}", text);
    s.file->flush();
  }
  // Dropping 4096 lines at once spares shifting the whole vector for each new line.
  if (s.captured.size() >= CaptureLimit)
    s.captured.erase(s.captured.begin(), s.captured.begin() + static_cast<std::ptrdiff_t>(CaptureLimit / 2));
  s.captured.push_back({level, std::string(text)});
}

bool SetFile(const std::string& path) {
  State& s = S();
  std::lock_guard lock(s.mutex);
  // The old file is let go first, so a failed open leaves file logging off.
  s.file.reset();
  if (path.empty()) return true;
  try {
    auto sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(path, true);
    s.file = std::make_shared<spdlog::logger>("backlot-file", sink);
    s.file->set_pattern("[%l] %v");
    return true;
  } catch (const spdlog::spdlog_ex&) {
    return false;
  }
}

void SetConsole(bool on) {
  std::lock_guard lock(S().mutex);
  S().consoleOn = on;
}

const std::vector<LogLine>& Captured() { return S().captured; }

void ClearCaptured() {
  std::lock_guard lock(S().mutex);
  S().captured.clear();
}

bool Contains(std::string_view needle) {
  std::lock_guard lock(S().mutex);
  for (const auto& l : S().captured)
    if (l.text.find(needle) != std::string::npos) return true;
  return false;
}

size_t ErrorCount() {
  std::lock_guard lock(S().mutex);
  size_t n = 0;
  for (const auto& l : S().captured) n += l.level == LogLevel::Error;
  return n;
}

}  // namespace engine::log
