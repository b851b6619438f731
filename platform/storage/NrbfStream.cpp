/*
 * Wraps one UTF-8 string in a small binary record stream and unwraps it again. The layout is a
 * 17-byte header, a string record with its object id, a variable-length size, the text and an end
 * byte. The reader accepts only the header values and ids the writer emits, and refuses leftover
 * bytes, so a cut or extended stream fails with a reason instead of giving partial text.
 */
#include "platform/storage/NrbfStream.h"

#include <fmt/format.h>

#include <limits>

namespace engine {
namespace {

constexpr uint8_t kSerializationHeader = 0x00;
constexpr uint8_t kStringObject = 0x06;
constexpr uint8_t kMessageEnd = 0x0B;
constexpr size_t kHeaderSize = 17;  // record type + four int32
constexpr size_t kMaxPrefixBytes = 5;

void PutInt32(std::vector<uint8_t>& out, int32_t value) {
  auto u = static_cast<uint32_t>(value);
  // Low byte first whatever the machine's byte order: 1 becomes 01 00 00 00, and -1 becomes FF FF
  // FF FF.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(u >> (8 * i)));
}

// The caller must have checked that four bytes exist at this offset.
int32_t GetInt32(std::span<const uint8_t> bytes, size_t at) {
  uint32_t u = 0;
  for (int i = 0; i < 4; ++i) u |= uint32_t{bytes[at + i]} << (8 * i);
  return static_cast<int32_t>(u);
}

// Offset of the first byte that is not part of well-formed UTF-8, or npos. Rejects overlong forms,
// surrogates (U+D800..U+DFFF) and code points above U+10FFFF.
size_t FindInvalidUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    auto b = static_cast<uint8_t>(s[i]);
    if (b < 0x80) {
      ++i;
      continue;
    }
    size_t len;
    // Only the second byte has a narrower range for some lead bytes. E0 80 80 fails because 80 is
    // below A0, and the offset returned is that of E0, the start of the sequence.
    uint8_t lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (b >= 0xC2 && b <= 0xDF) {
      len = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
      len = 3;
      if (b == 0xE0) lo = 0xA0;  // overlong below U+0800
      if (b == 0xED) hi = 0x9F;  // surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
      len = 4;
      if (b == 0xF0) lo = 0x90;  // overlong below U+10000
      if (b == 0xF4) hi = 0x8F;  // above U+10FFFF
    } else {
      return i;  // continuation byte, C0/C1 (overlong) or F5..FF
    }
    // A sequence cut off by the end of the text is invalid; this test also keeps the reads below
    // in bounds.
    if (i + len > s.size()) return i;
    auto second = static_cast<uint8_t>(s[i + 1]);
    if (second < lo || second > hi) return i;
    for (size_t k = 2; k < len; ++k)
      if ((static_cast<uint8_t>(s[i + k]) & 0xC0) != 0x80) return i;
    i += len;
  }
  return std::string_view::npos;
}

std::nullopt_t Fail(std::string* error, std::string text) {
  if (error) *error = "save stream: " + std::move(text);
  return std::nullopt;
}

}  // namespace

std::vector<uint8_t> WriteNrbfString(std::string_view utf8Text) {
  // A longer text would not fit the 31-bit size the reader accepts. The empty result cannot be
  // mistaken for a stream, as even an empty text gives 24 bytes.
  if (utf8Text.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) return {};
  std::vector<uint8_t> out;
  out.reserve(kHeaderSize + 1 + 4 + kMaxPrefixBytes + utf8Text.size() + 1);
  out.push_back(kSerializationHeader);
  PutInt32(out, 1);   // root object id
  PutInt32(out, -1);  // header id
  PutInt32(out, 1);   // major version
  PutInt32(out, 0);   // minor version
  out.push_back(kStringObject);
  PutInt32(out, 1);  // object id
  auto n = static_cast<uint32_t>(utf8Text.size());
  // Seven bits go out per byte, low bits first, with the top bit meaning more follow. A size of
  // 300 is written as AC 02: 44 with the top bit set, then 2.
  while (n >= 0x80) {
    out.push_back(static_cast<uint8_t>(n | 0x80));
    n >>= 7;
  }
  out.push_back(static_cast<uint8_t>(n));
  out.insert(out.end(), utf8Text.begin(), utf8Text.end());
  out.push_back(kMessageEnd);
  return out;
}

std::optional<std::string> ReadNrbfString(std::span<const uint8_t> bytes, std::string* error) {
  std::optional<std::string_view> text = ReadNrbfStringView(bytes, error);
  if (!text) return std::nullopt;
  // Copies the text, so the result does not depend on the caller's bytes staying alive.
  return std::string(*text);
}

// The returned view points into the caller's bytes and is valid only while they stay alive and
// unchanged. With checkUtf8 off, the text may hold malformed UTF-8.
std::optional<std::string_view> ReadNrbfStringView(std::span<const uint8_t> bytes, std::string* error, bool checkUtf8) {
  if (bytes.empty()) return Fail(error, "the data is empty");
  if (bytes.size() < kHeaderSize)
    return Fail(error, fmt::format("header is cut short ({} of {} bytes)", bytes.size(), kHeaderSize));
  if (bytes[0] != kSerializationHeader)
    return Fail(error, fmt::format("first record is 0x{:02X}, not a serialization header (0x00)", bytes[0]));
  struct Field {
    const char* name;
    int32_t expected;
  };
  static constexpr Field kHeader[] = {
      {"root object id", 1}, {"header id", -1}, {"major version", 1}, {"minor version", 0}};
  for (size_t i = 0; i < 4; ++i) {
    // The four fields start at offsets 1, 5, 9 and 13, all inside the 17 bytes checked above.
    int32_t v = GetInt32(bytes, 1 + 4 * i);
    if (v != kHeader[i].expected)
      return Fail(error, fmt::format("{} is {}, expected {}", kHeader[i].name, v, kHeader[i].expected));
  }

  size_t at = kHeaderSize;
  if (at >= bytes.size()) return Fail(error, "the root string record is missing");
  if (bytes[at] != kStringObject)
    return Fail(error, fmt::format("root record is 0x{:02X}, not a string (0x06)", bytes[at]));
  ++at;
  if (bytes.size() - at < 4) return Fail(error, "string object id is cut short");
  if (int32_t id = GetInt32(bytes, at); id != 1)
    return Fail(error, fmt::format("string object id is {}, expected 1", id));
  at += 4;

  // 7 bits per byte, low bits first; at most 5 bytes, and the value must fit in 31 bits.
  uint32_t length = 0;
  for (size_t k = 0;; ++k) {
    if (at >= bytes.size()) return Fail(error, "length prefix runs past the end of the data");
    uint8_t b = bytes[at++];
    if (k == kMaxPrefixBytes - 1) {
      if (b & 0x80) return Fail(error, "length prefix is longer than 5 bytes");
      // The fifth byte lands at bit 28, so only its low three bits fit below bit 31.
      if (b & 0x78) return Fail(error, "length prefix exceeds 2^31-1");
    }
    // AC 02 gives 44, then 2 shifted by 7, which is 256: together 300.
    length |= uint32_t{b & 0x7Fu} << (7 * k);
    if (!(b & 0x80)) break;
  }
  // Compared with the bytes left, since adding an untrusted length to the offset could wrap where
  // size_t is 32 bits.
  if (length > bytes.size() - at)
    return Fail(error, fmt::format("text length {} runs past the end of the data ({} bytes left)",
                                   length, bytes.size() - at));
  std::string_view text(reinterpret_cast<const char*>(bytes.data() + at), length);
  at += length;

  if (at >= bytes.size()) return Fail(error, "message end record is missing");
  if (bytes[at] != kMessageEnd)
    return Fail(error, fmt::format("record after the string is 0x{:02X}, not a message end (0x0B)", bytes[at]));
  ++at;
  if (at != bytes.size())
    return Fail(error, fmt::format("{} trailing bytes after the message end record", bytes.size() - at));

  // The text is scanned last, so damage to the framing is reported before bad characters.
  if (size_t bad = checkUtf8 ? FindInvalidUtf8(text) : std::string_view::npos; bad != std::string_view::npos)
    return Fail(error, fmt::format("text is not valid UTF-8 (byte {} of the text)", bad));
  return text;
}

}  // namespace engine
