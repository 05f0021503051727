// SPDX-License-Identifier: GPL-3.0-or-later
// Windows-1252 and UTF-8 both ways, invalid UTF-8 included, and the bounded line buffer the
// frame log view is fed from.
#include "text/text_encoding.h"

#include <gtest/gtest.h>

#include <string>

#include "text/line_buffer.h"

namespace kestrova {
namespace {

TEST(TextEncoding, Cp1252ToUtf8) {
  struct Case {
    std::string cp1252;
    std::string utf8;
  };
  const Case cases[] = {
      {"Kestrova 0.1", "Kestrova 0.1"},
      {"\x80", "\xE2\x82\xAC"},  // euro sign
      {"\x9F", "\xC5\xB8"},      // Y with diaeresis
      {"\x81", "\xC2\x81"},      // unassigned: the C1 control of that value
      {"\xE4\xF6\xFC", "\xC3\xA4\xC3\xB6\xC3\xBC"},
      {std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Cp1252ToUtf8(c.cp1252), c.utf8);
    EXPECT_EQ(Utf8ToCp1252(c.utf8), c.cp1252);
  }
  for (int b = 0; b < 256; ++b) {  // every byte survives the round trip
    const std::string one(1, static_cast<char>(b));
    EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(one)), one) << b;
  }
}

TEST(TextEncoding, InvalidUtf8BecomesQuestionMarks) {
  struct Case {
    std::string utf8;
    std::string cp1252;
  };
  const Case cases[] = {
      {"\x80", "?"},  // continuation byte alone
      {"\xC3", "?"},  // cut before its continuation
      {"\xC3"
       "A",
       "?A"},                        // continuation missing
      {"\xE2\x82", "??"},            // cut three-byte sequence
      {"\xC1\x81", "??"},            // overlong "A"
      {"\xED\xA0\x80", "???"},       // a surrogate
      {"\xF4\x90\x80\x80", "????"},  // beyond U+10FFFF
      {"\xFF"
       "ok",
       "?ok"},
      {"\xE2\x98\x83", "?"},      // well-formed, but not in Windows-1252
      {"\xF0\x9F\x9B\xB0", "?"},  // a satellite, four bytes, one character
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8ToCp1252(c.utf8), c.cp1252) << c.utf8;
}

TEST(TextEncoding, DecodeUtf8) {
  const std::string text = "A\xC3\xA4\xE2\x82\xAC\xF0\x9F\x9B\xB0\x80";
  const Utf8Char expected[] = {
      {U'A', 1}, {U'\u00E4', 2}, {U'\u20AC', 3}, {U'\U0001F6F0', 4}, {std::nullopt, 1}};
  std::size_t at = 0;
  for (const Utf8Char& e : expected) {
    const Utf8Char got = DecodeUtf8(text, at);
    EXPECT_EQ(got.codePoint, e.codePoint) << at;
    EXPECT_EQ(got.length, e.length) << at;
    at += got.length;
  }
  EXPECT_EQ(at, text.size());
}

TEST(BoundedLineBuffer, KeepsTheNewestLinesWithinBothLimits) {
  BoundedLineBuffer byLines(3, 1000);
  for (int i = 1; i <= 10; ++i) byLines.Append("line " + std::to_string(i));
  EXPECT_EQ(byLines.Text(), "line 8\nline 9\nline 10\n");
  EXPECT_EQ(byLines.Lines(), 3u);
  EXPECT_EQ(byLines.Dropped(), 7u);

  BoundedLineBuffer byBytes(100, 10);  // "abcd\n" is 5 bytes: two lines fit
  for (const char* line : {"abcd", "efgh", "ijkl"}) byBytes.Append(line);
  EXPECT_EQ(byBytes.Text(), "efgh\nijkl\n");

  BoundedLineBuffer tooLong(100, 4);  // a line longer than the limit goes too
  tooLong.Append("abcdef");
  EXPECT_EQ(tooLong.Text(), "");
  EXPECT_EQ(tooLong.Dropped(), 1u);

  byLines.Clear();
  EXPECT_EQ(byLines.Text(), "");
  EXPECT_EQ(byLines.Dropped(), 0u);
  byLines.Append("");
  EXPECT_EQ(byLines.Text(), "\n");  // an empty line is a line
}

}  // namespace
}  // namespace kestrova
