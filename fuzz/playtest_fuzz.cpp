// Playtest script text from anywhere: the reader accepts or refuses any bytes without crashing
// (no frames run). A refusal names the file and line; an accepted script holds only non-empty
// commands on increasing lines, and reading it again gives the same script.
#include "app/Playtest.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  auto script = backlot::ParseScript(text, "fuzz.play", &error);
  if (!script) {
    if (error.rfind("fuzz.play:", 0) != 0) std::abort();  // every refusal says where
    return 0;
  }
  int last = 0;
  for (const backlot::ScriptCommand& c : script->commands) {
    if (c.words.empty() || c.line <= last) std::abort();
    last = c.line;
  }
  auto again = backlot::ParseScript(text, "fuzz.play", &error);
  if (!again || again->commands.size() != script->commands.size()) std::abort();
  for (size_t i = 0; i < script->commands.size(); ++i)
    if (again->commands[i].words != script->commands[i].words) std::abort();
  return 0;
}
