// The JSON pieces of scorecheck: UTF-8 checking, string escapes read back by
// a real JSON parser, and base64.
#include "text/json_text.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace scorevue {
namespace {

TEST(Utf8, WellFormedOrNot) {
  struct Case {
    std::string bytes;
    bool valid;
  };
  const std::vector<Case> cases = {
      {"", true},
      {"plain ASCII", true},
      {"\xc3\xa9", true},           // U+00E9
      {"\xe2\x82\xac", true},       // U+20AC
      {"\xf0\x9f\x8e\xb5", true},   // U+1F3B5
      {"\xf4\x8f\xbf\xbf", true},   // U+10FFFF, the last
      {"\xc3", false},              // cut short
      {"\xe2\x82", false},          // cut short
      {"\x80", false},              // a continuation byte alone
      {"\xc0\xaf", false},          // overlong '/'
      {"\xe0\x80\xaf", false},      // overlong '/'
      {"\xed\xa0\x80", false},      // a surrogate
      {"\xf4\x90\x80\x80", false},  // past U+10FFFF
      {"\xf5\x80\x80\x80", false},  // no such lead byte
      {"\xff", false},
      {"ok\xc3\xa9ok\xff", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isValidUtf8(c.bytes), c.valid) << c.bytes;
}

std::string asJson(std::string_view bytes) {
  std::string out;
  appendJsonString(out, bytes);
  return out;
}

TEST(JsonString, EveryByteParsesBack) {
  for (int byte = 0; byte < 256; ++byte) {
    const std::string one(1, static_cast<char>(byte));
    const std::string text = asJson(one);
    nlohmann::json parsed;
    ASSERT_NO_THROW(parsed = nlohmann::json::parse(text)) << byte << ": " << text;
    const std::string back = parsed.get<std::string>();
    EXPECT_EQ(back, byte < 0x80 ? one : "\xef\xbf\xbd") << byte;
  }
}

TEST(JsonString, EscapesAndReplacements) {
  EXPECT_EQ(asJson("a\"b\\c"), R"("a\"b\\c")");
  EXPECT_EQ(asJson("\n\t\x01\x7f"), R"("\n\t\u0001\u007f")");
  EXPECT_EQ(asJson("m\xc3\xbasica"), "\"m\xc3\xbasica\"");
  // Each byte of a broken sequence is replaced; what follows is kept.
  EXPECT_EQ(asJson("\xe2\x82x"), "\"\xef\xbf\xbd\xef\xbf\xbdx\"");
  EXPECT_EQ(nlohmann::json::parse(asJson("\xed\xa0\x80")).get<std::string>(), "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd");
}

TEST(Base64, TheStandardVectors) {
  const std::vector<std::pair<std::string, std::string>> vectors = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {std::string("\xff\xfe\x00", 3), "//4A"},
  };
  for (const auto& [bytes, text] : vectors) EXPECT_EQ(base64(bytes), text) << text;
}

}  // namespace
}  // namespace scorevue
