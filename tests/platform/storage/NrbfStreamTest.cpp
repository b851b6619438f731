/*
 * Pins down the byte layout WriteNrbfString must produce and the inputs ReadNrbfString must accept
 * or refuse. Expected streams are put together by hand from kPrefix, a length prefix, the raw text
 * and the closing byte 0x0B, so the writer is checked against fixed bytes and not only against the
 * reader. The rejection tests start from a valid stream and damage one part of it, which ties each
 * failure to a particular check.
 */
#include "platform/storage/NrbfStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine {
namespace {

using Bytes = std::vector<uint8_t>;

// Header and string record up to (not including) the length prefix.
const Bytes kPrefix = {0x00, 0x01, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x00,
                       0x00, 0x00, 0x00, 0x00, 0x00, 0x06, 0x01, 0x00, 0x00, 0x00};

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Copies by iterator range, so embedded NULs and bytes above 0x7F arrive unchanged.
Bytes Text(const std::string& s) { return {s.begin(), s.end()}; }

TEST(NrbfStream, ShortTextHasTheExactLayout) {
  const Bytes expected = Cat({kPrefix, {0x07}, Text(R"({"a":1})"), {0x0B}});
  EXPECT_EQ(WriteNrbfString(R"({"a":1})"), expected);
  // 22 bytes of kPrefix, 1 of length, 7 of text and 1 end byte.
  EXPECT_EQ(expected.size(), 31u);
}

TEST(NrbfStream, TwoHundredByteTextHasATwoBytePrefix) {
  const std::string text(200, 'j');
  // The length goes out seven bits at a time, lowest first, with the high bit set while more
  // follow: 200 is 0x48 plus 0x80, giving 0xC8, then 200 >> 7 = 1.
  const Bytes expected = Cat({kPrefix, {0xC8, 0x01}, Text(text), {0x0B}});
  EXPECT_EQ(WriteNrbfString(text), expected);
}

TEST(NrbfStream, LengthPrefixAtEveryByteBoundary) {
  struct Case { size_t length; Bytes prefix; };
  // Lengths on both sides of a change in prefix size: 127 is the last to fit one byte, 16383 the
  // last to fit two, and 2097152 (2^21) the first to need four.
  const Case cases[] = {{0, {0x00}},          {1, {0x01}},          {127, {0x7F}},
                        {128, {0x80, 0x01}},  {16383, {0xFF, 0x7F}}, {16384, {0x80, 0x80, 0x01}},
                        {2097152, {0x80, 0x80, 0x80, 0x01}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    const std::string text(c.length, 'x');
    const Bytes stream = WriteNrbfString(text);
    // Must be fatal: the slice below would run past the end of a shorter stream.
    ASSERT_EQ(stream.size(), kPrefix.size() + c.prefix.size() + c.length + 1);
    // 22 is kPrefix.size(), the offset where the length prefix starts.
    EXPECT_EQ(Bytes(stream.begin() + 22, stream.begin() + 22 + static_cast<long>(c.prefix.size())), c.prefix);
    std::string error;
    auto back = ReadNrbfString(stream, &error);
    ASSERT_TRUE(back.has_value()) << error;
    EXPECT_EQ(*back, text);
  }
}

TEST(NrbfStream, RoundTripsValidUtf8) {
  const std::string texts[] = {
      "",
      R"({"Name":"Rex","Locked":true,"Speed":0.7878905})",
      "Ünïcødé ✓",
      "\xF0\x9F\x9A\x97",      // U+1F697, four bytes
      "\xF4\x8F\xBF\xBF",      // U+10FFFF, the last code point
      "\xED\x9F\xBF\xEE\x80\x80",  // U+D7FF and U+E000 either side of the surrogates
      "\xEF\xBF\xBF",          // U+FFFF
      std::string("nul\0inside", 10),
  };
  for (const std::string& t : texts) {
    std::string error;
    auto back = ReadNrbfString(WriteNrbfString(t), &error);
    ASSERT_TRUE(back.has_value()) << error;
    EXPECT_EQ(*back, t);
  }
}

TEST(NrbfStream, RejectsEveryMalformedStream) {
  const Bytes valid = WriteNrbfString("abc");
  // Overwrites one byte of a copy. The header's integers are little-endian, so changing the low
  // byte of a 1 or 0 gives the small number named in the message. The header id is -1, all 0xFF,
  // so its case replaces all four bytes instead.
  auto with = [&](size_t at, uint8_t value) {
    Bytes b = valid;
    b[at] = value;
    return b;
  };
  // Bypasses the writer to put bad text inside correct framing, leaving the text itself as the
  // only fault. The size is written as a single byte, so raw must stay under 128 bytes.
  auto withText = [](const std::string& raw) { return Cat({kPrefix, {uint8_t(raw.size())}, Text(raw), {0x0B}}); };
  struct Case { const char* what; Bytes bytes; const char* error; };
  // A fifth prefix byte supplies bits 28 and up: 0x08 there makes 2^31, one too many, while 0x07
  // after four 0xFF makes 2^31-1, which passes the range check and fails only because one byte is
  // left. The byte numbers in the UTF-8 messages count from the start of the text, so "ab\x80"
  // reports byte 2.
  const Case cases[] = {
      {"empty", {}, "the data is empty"},
      {"short header", Bytes(valid.begin(), valid.begin() + 10), "header is cut short (10 of 17 bytes)"},
      {"wrong header record", with(0, 0x01), "first record is 0x01"},
      {"root id 2", with(1, 0x02), "root object id is 2, expected 1"},
      {"header id 0", Cat({Bytes(valid.begin(), valid.begin() + 5), {0, 0, 0, 0},
                           Bytes(valid.begin() + 9, valid.end())}), "header id is 0, expected -1"},
      {"major version 2", with(9, 0x02), "major version is 2, expected 1"},
      {"minor version 1", with(13, 0x01), "minor version is 1, expected 0"},
      {"header only", Bytes(valid.begin(), valid.begin() + 17), "root string record is missing"},
      {"root not a string", with(17, 0x07), "root record is 0x07, not a string"},
      {"object id cut", Bytes(valid.begin(), valid.begin() + 20), "string object id is cut short"},
      {"object id 2", with(18, 0x02), "string object id is 2, expected 1"},
      {"prefix cut", Cat({kPrefix, {0x80}}), "length prefix runs past the end of the data"},
      {"no prefix", kPrefix, "length prefix runs past the end of the data"},
      {"six-byte prefix", Cat({kPrefix, {0x80, 0x80, 0x80, 0x80, 0x80, 0x01}}), "longer than 5 bytes"},
      {"prefix of 2^31", Cat({kPrefix, {0x80, 0x80, 0x80, 0x80, 0x08}}), "exceeds 2^31-1"},
      {"prefix of 2^32-1", Cat({kPrefix, {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}}), "exceeds 2^31-1"},
      {"largest prefix, no text", Cat({kPrefix, {0xFF, 0xFF, 0xFF, 0xFF, 0x07}, {0x0B}}),
       "text length 2147483647 runs past the end of the data (1 bytes left)"},
      {"length past the data", Cat({kPrefix, {0x05}, Text("abc"), {0x0B}}), "text length 5 runs past the end"},
      {"no end record", Bytes(valid.begin(), valid.end() - 1), "message end record is missing"},
      {"wrong end record", with(valid.size() - 1, 0x0C), "0x0C, not a message end"},
      {"trailing byte", Cat({valid, {0x00}}), "1 trailing bytes after the message end record"},
      {"overlong 2-byte", withText("\xC0\xAF"), "not valid UTF-8 (byte 0"},
      {"overlong 3-byte", withText("a\xE0\x80\xAF"), "not valid UTF-8 (byte 1"},
      {"overlong 4-byte", withText("\xF0\x80\x80\xAF"), "not valid UTF-8"},
      {"high surrogate", withText("\xED\xA0\x80"), "not valid UTF-8"},
      {"low surrogate", withText("\xED\xBF\xBF"), "not valid UTF-8"},
      {"above U+10FFFF", withText("\xF4\x90\x80\x80"), "not valid UTF-8"},
      {"F5 lead byte", withText("\xF5\x80\x80\x80"), "not valid UTF-8"},
      {"lone continuation", withText("ab\x80"), "not valid UTF-8 (byte 2"},
      {"sequence cut at the end", withText("\xE2\x82"), "not valid UTF-8"},
      {"bad continuation", withText("\xE2\x28\xA1"), "not valid UTF-8"},
      {"FF byte", withText("\xFF"), "not valid UTF-8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    EXPECT_FALSE(ReadNrbfString(c.bytes, &error).has_value());
    // rfind from position 0 can match only at the very start, so this tests for a leading prefix.
    EXPECT_EQ(error.rfind("save stream: ", 0), 0u) << error;
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    // The error pointer is optional; a null one must not change the verdict.
    EXPECT_FALSE(ReadNrbfString(c.bytes, nullptr).has_value());
  }
}

TEST(NrbfStream, RejectsEveryTruncationOfAValidStream) {
  // Long enough for a two-byte length prefix.
  const Bytes valid = WriteNrbfString(R"({"Name":"Ünï","Cash":)" + std::string(150, '9') + "}");
  // Stops one short of the full size, so each proper prefix is tried, including the empty one and
  // the cut between the two length bytes.
  for (size_t n = 0; n < valid.size(); ++n) {
    std::string error;
    EXPECT_FALSE(ReadNrbfString(std::span(valid.data(), n), &error).has_value()) << "length " << n;
    EXPECT_FALSE(error.empty());
  }
  // The control: the uncut stream reads, so the failures above come from the cuts alone.
  EXPECT_TRUE(ReadNrbfString(valid).has_value());
}

}  // namespace
}  // namespace engine
