// Save-file bytes from disk: the stream reader must reject or accept any input without crashing,
// and whatever it accepts must survive a write/read round trip and JSON parsing.
#include "platform/storage/Json.h"
#include "platform/storage/NrbfStream.h"

#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  auto text = engine::ReadNrbfString(std::span(data, size), &error);
  if (!text) {
    if (error.rfind("save stream: ", 0) != 0) std::abort();  // every rejection explains itself
    return 0;
  }
  auto again = engine::ReadNrbfString(engine::WriteNrbfString(*text));
  if (!again || *again != *text) std::abort();

  if (auto json = engine::ParseJson(*text, &error)) {
    auto reparsed = engine::ParseJson(engine::DumpCompact(*json));
    if (!reparsed) std::abort();
  }
  return 0;
}
