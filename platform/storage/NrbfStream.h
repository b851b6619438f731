#pragma once
// The per-car save file's binary wrapping: a remoting-binary stream whose one root object is a
// string (the record's JSON). Layout, little-endian:
//   00 | root id 1 | header id -1 | major 1 | minor 0 | 06 | object id 1 | 7-bit length | text | 0B
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// The stream around `utf8Text` (written as given). Empty only for a text over 2^31-1 bytes.
std::vector<uint8_t> WriteNrbfString(std::string_view utf8Text);

// The root string, or nullopt with the reason in *error (may be null). Accepts exactly the layout
// above with valid UTF-8 and nothing after the end record.
std::optional<std::string> ReadNrbfString(std::span<const uint8_t> bytes,
                                          std::string* error = nullptr);

// The same layout checks without a copy: the root string as a view into `bytes`. The text's UTF-8
// is checked only when `checkUtf8` is set; a caller that parses the text with a reader that
// rejects bad UTF-8 itself (the record's JSON reader does) may leave it to that reader.
std::optional<std::string_view> ReadNrbfStringView(std::span<const uint8_t> bytes, std::string* error = nullptr,
                                                   bool checkUtf8 = true);

}  // namespace engine
