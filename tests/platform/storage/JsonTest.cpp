/*
 * Checks that JSON text is parsed without exceptions and written back compactly with its members
 * in their original order.
 */
#include "platform/storage/Json.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

TEST(Json, KeepsMemberOrderAndDumpsWithoutWhiteSpace) {
  std::string error;
  // The names are not in alphabetical order, so an object that sorted its members would be
  // noticed.
  auto value = ParseJson(R"( { "Zeta" : 1, "Alpha" : [ 1, 2 ], "Mid" : { "b" : true, "a" : null } } )", &error);
  ASSERT_TRUE(value.has_value()) << error;
  EXPECT_EQ(DumpCompact(*value), R"({"Zeta":1,"Alpha":[1,2],"Mid":{"b":true,"a":null}})");
  EXPECT_EQ(DumpCompact(ordered_json{{"Name", "Ünï"}}), "{\"Name\":\"Ünï\"}") << "UTF-8 kept as is";
}

TEST(Json, BadTextIsAnErrorNotAnException) {
  // Covers empty and cut-off text, a trailing comma, extra text after a complete value and invalid
  // UTF-8.
  const char* cases[] = {"", "{", R"({"a":})", "[1,]", "nul", "{\"a\":1} x", "\"\xC0\xAF\""};
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    std::string error;
    EXPECT_FALSE(ParseJson(text, &error).has_value());
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(ParseJson(text, nullptr).has_value());
  }
  // Invalid UTF-8 inside a string built in code is replaced rather than thrown at the writer.
  EXPECT_EQ(DumpCompact(ordered_json("a\xFF")), "\"a\xEF\xBF\xBD\"");
}

}  // namespace
}  // namespace engine
