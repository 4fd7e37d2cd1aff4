// The one UTF-8 decoder: well-formed sequences decode and advance; every
// malformed kind is refused with the position left at the offending byte.
#include <gtest/gtest.h>

#include <string>

#include "formula/Utf8.h"

namespace {

// Each row: bytes, the code point of the first sequence, its length (0: refused).
struct Case {
  const char* id;
  std::string bytes;
  char32_t cp;
  size_t len;
};

TEST(Utf8, DecodesWellFormedAndRefusesTheRest) {
  const Case cases[] = {
      // well-formed, one of each length and the range ends
      {"ascii", "A", 0x41, 1},
      {"nul", std::string(1, '\0'), 0, 1},
      {"two", "\xC3\xA9", 0xE9, 2},
      {"two-min", "\xC2\x80", 0x80, 2},
      {"three", "\xE2\x88\xAB", 0x222B, 3},
      {"three-max", "\xEF\xBF\xBF", 0xFFFF, 3},
      {"four", "\xF0\x9D\x90\x80", 0x1D400, 4},
      {"four-max", "\xF4\x8F\xBF\xBF", 0x10FFFF, 4},
      // malformed
      {"stray-continuation", "\x80", 0, 0},
      {"overlong-two", "\xC0\x80", 0, 0},
      {"overlong-two-C1", "\xC1\xBF", 0, 0},
      {"overlong-three", "\xE0\x80\xAF", 0, 0},
      {"overlong-four", "\xF0\x8F\xBF\xBF", 0, 0},
      {"surrogate", "\xED\xA0\x80", 0, 0},
      {"above-max", "\xF4\x90\x80\x80", 0, 0},
      {"F5", "\xF5\x80\x80\x80", 0, 0},
      {"FF", "\xFF", 0, 0},
      {"truncated", "\xE2\x88", 0, 0},
      {"bad-continuation", "\xE2\x41\xAB", 0, 0},
  };
  for (const Case& c : cases) {
    size_t pos = 0;
    char32_t cp = 0x7777;
    const bool ok = DecodeUtf8(c.bytes, &pos, &cp);
    EXPECT_EQ(ok, c.len != 0) << c.id;
    EXPECT_EQ(pos, c.len) << c.id;
    EXPECT_EQ(cp, c.len ? c.cp : 0x7777) << c.id;
    EXPECT_EQ(IsUtf8(c.bytes), c.len != 0) << c.id;
  }
}

TEST(Utf8, ReadsOnFromThePositionAndStopsAtTheEnd) {
  const std::string s = "x\xC3\xA9\xE2\x88\xAB";
  size_t pos = 1;
  char32_t cp;
  ASSERT_TRUE(DecodeUtf8(s, &pos, &cp));
  EXPECT_EQ(cp, 0xE9u);
  ASSERT_TRUE(DecodeUtf8(s, &pos, &cp));
  EXPECT_EQ(cp, 0x222Bu);
  EXPECT_EQ(pos, s.size());
  EXPECT_FALSE(DecodeUtf8(s, &pos, &cp));
  EXPECT_EQ(pos, s.size());
  EXPECT_FALSE(IsUtf8("ok\xC3"));
}

}  // namespace
