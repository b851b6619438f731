#pragma once
// The engine log: information and error lines, written to the console (and a file when asked),
// and kept in memory so tests and playtest scripts can check what was logged.
#include <fmt/format.h>

#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Error };

struct LogLine {
  LogLevel level;
  std::string text;
};

namespace log {

// Writes one line. Lines are also kept in the capture buffer (see Captured()).
void Write(LogLevel level, std::string_view text);

// Lines are formatted in a buffer on the stack (a longer one spills to the heap).
template <typename... Args>
void Info(fmt::format_string<Args...> f, Args&&... args) {
  fmt::memory_buffer line;
  fmt::format_to(std::back_inserter(line), f, std::forward<Args>(args)...);
  Write(LogLevel::Info, std::string_view(line.data(), line.size()));
}
template <typename... Args>
void Error(fmt::format_string<Args...> f, Args&&... args) {
  fmt::memory_buffer line;
  fmt::format_to(std::back_inserter(line), f, std::forward<Args>(args)...);
  Write(LogLevel::Error, std::string_view(line.data(), line.size()));
}

// Also append every line to this file (empty path: stop). Returns false when it cannot be opened.
bool SetFile(const std::string& path);
// Console output on or off (tests switch it off to keep their output readable).
void SetConsole(bool on);

// The capture buffer is bounded: once it holds CaptureLimit lines the older half is dropped, so
// it always keeps at least the newest CaptureLimit / 2 lines and never more than CaptureLimit.
inline constexpr size_t CaptureLimit = 8192;

// The lines written since the last ClearCaptured() that the buffer still holds, oldest first.
const std::vector<LogLine>& Captured();
void ClearCaptured();
// True when a line still held contains `needle`.
bool Contains(std::string_view needle);
// Number of error lines still held.
size_t ErrorCount();

}  // namespace log
}  // namespace engine
