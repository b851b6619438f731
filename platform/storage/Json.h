#pragma once
// JSON with members kept in the order they were written (records are written field by field).
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace engine {

using ordered_json = nlohmann::ordered_json;

// The parsed value, or nullopt with the parser's message in *error (may be null). Never throws.
inline std::optional<ordered_json> ParseJson(std::string_view text, std::string* error = nullptr) {
  try {
    return ordered_json::parse(text.begin(), text.end());
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    return std::nullopt;
  }
}

// One line without white space, UTF-8 as is; invalid UTF-8 inside strings becomes U+FFFD instead of
// throwing.
inline std::string DumpCompact(const ordered_json& value) {
  return value.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

}  // namespace engine
