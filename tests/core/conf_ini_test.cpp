// SPDX-License-Identifier: GPL-3.0-or-later
// conf.ini: line ends, comments, the first "=", blanks, letter case, the last key wins, the
// lines that set nothing.
#include "config/conf_ini.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova {
namespace {

TEST(ConfIni, Lines) {
  struct Case {
    const char* what;
    std::string content;
    std::optional<std::string> imagePath;
    std::optional<bool> screenshot;
  };
  const std::optional<std::string> kNoPath;
  const std::optional<bool> kNoScreenshot;
  const Case cases[] = {
      {"empty file", "", kNoPath, kNoScreenshot},
      {"lower case, blanks around =", "screenshot = yes", kNoPath, true},
      {"NO hides", "SCREENSHOT=NO", kNoPath, false},
      {"Y hides", "SCREENSHOT=Y", kNoPath, false},
      {"empty value hides", "SCREENSHOT=", kNoPath, false},
      {"blanks only hide", "SCREENSHOT=   ", kNoPath, false},
      {"a tab is not trimmed", "SCREENSHOT=\tYES", kNoPath, false},
      // The path keeps its letter case; blanks around it are trimmed, nothing is appended.
      {"path trimmed", "image_path = /home/Jo/Shots/ ", "/home/Jo/Shots/", kNoScreenshot},
      {"path case kept", "Image_Path=c:\\shots\\", "c:\\shots\\", kNoScreenshot},
      {"first = splits", "IMAGE_PATH=c:\\a=b\\", "c:\\a=b\\", kNoScreenshot},
      {"empty path", "IMAGE_PATH=", "", kNoScreenshot},
      {"comment", "#IMAGE_PATH=/x/", kNoPath, kNoScreenshot},
      {"comment of anything", "#SCREENSHOT=NO", kNoPath, kNoScreenshot},
      {"blank then # is a key", " # IMAGE_PATH=/x/", kNoPath, kNoScreenshot},
      {"tab before =", "IMAGE_PATH\t=/x/", kNoPath, kNoScreenshot},
      {"no =", "IMAGE_PATH /x/\r\nSCREENSHOT=yes", kNoPath, true},
      {"other key", "OTHER=1\r\nIMAGE_PATH=/y/", "/y/", kNoScreenshot},
      {"last wins", "IMAGE_PATH=/a/\r\nIMAGE_PATH=/b/", "/b/", kNoScreenshot},
      {"last wins, screenshot", "SCREENSHOT = yes \r\nSCREENSHOT=no", kNoPath, false},
      {"CR ends a line", "SCREENSHOT=NO\rIMAGE_PATH=/a/", "/a/", false},
      {"empty lines", "\r\n\r\n\rSCREENSHOT=YES\r\n", kNoPath, true},
      {"CR CR LF", "IMAGE_PATH=/a/\r\r\nSCREENSHOT=YES", "/a/", true},
  };
  for (const Case& c : cases) {
    const ConfIniSettings s = ParseConfIni(c.content);
    EXPECT_EQ(s.imagePath, c.imagePath) << c.what;
    EXPECT_EQ(s.screenshotVisible, c.screenshot) << c.what;
  }
}

// A file reads the same whichever line ends its editor wrote, mixed ones included.
TEST(ConfIni, LineEnds) {
  struct Case {
    const char* what;
    std::string content;
  };
  const Case cases[] = {
      {"LF", "# shots\nIMAGE_PATH = /a/\nSCREENSHOT=NO\nOTHER=1\n"},
      {"CR LF", "# shots\r\nIMAGE_PATH = /a/\r\nSCREENSHOT=NO\r\nOTHER=1\r\n"},
      {"CR", "# shots\rIMAGE_PATH = /a/\rSCREENSHOT=NO\rOTHER=1\r"},
      {"mixed", "# shots\rIMAGE_PATH = /a/\nSCREENSHOT=NO\r\nOTHER=1"},
      {"no end after the last", "# shots\nIMAGE_PATH = /a/\nSCREENSHOT=NO\nOTHER=1"},
      {"byte order mark", "\xEF\xBB\xBF# shots\nIMAGE_PATH = /a/\nSCREENSHOT=NO\nOTHER=1"},
      {"empty lines between", "# shots\n\r\nIMAGE_PATH = /a/\r\rSCREENSHOT=NO\n\nOTHER=1"},
  };
  for (const Case& c : cases) {
    const ConfIniSettings s = ParseConfIni(c.content);
    EXPECT_EQ(s.imagePath, "/a/") << c.what;
    EXPECT_EQ(s.screenshotVisible, false) << c.what;
    ASSERT_EQ(s.ignoredLines.size(), 1u) << c.what;
    EXPECT_EQ(s.ignoredLines[0].text, "OTHER=1") << c.what;
    EXPECT_EQ(s.ignoredLines[0].reason, ConfIniIgnoredLine::Reason::kUnknownKey) << c.what;
  }
  // Empty lines count: OTHER=1 is the seventh line there.
  EXPECT_EQ(ParseConfIni(cases[6].content).ignoredLines[0].number, 7);
  EXPECT_EQ(ParseConfIni(cases[0].content).ignoredLines[0].number, 4);
}

// Every line that sets nothing is named with its number and why, except empty and blank
// lines and comments.
TEST(ConfIni, LinesThatSetNothing) {
  using enum ConfIniIgnoredLine::Reason;
  static const char kContent[] =
      "# a comment\n"               // 1
      "\n"                          // 2
      "   \t \n"                    // 3: blank
      "SCREENSHOT=YES\n"            // 4
      "SCREENSHOTS=NO\n"            // 5: a misspelt key
      "IMAGE_PATH /x/\n"            // 6: no "="
      " # IMAGE_PATH=/y/\n"         // 7: not a comment, so a key
      "IMAGE_PATH\t=/z/\n"          // 8: the tab is part of the key
      "IMAGE_PATH=/a\0b/\n"         // 9: a NUL
      "\x01\x02\x03\n"              // 10: binary
      "IMAGE_PATH=/shots/\tnew\n";  // 11: a tab in a value is text
  const ConfIniSettings s = ParseConfIni(std::string_view(kContent, sizeof kContent - 1));
  EXPECT_EQ(s.imagePath, "/shots/\tnew");
  EXPECT_EQ(s.screenshotVisible, true);
  struct Expected {
    int number;
    std::string text;
    ConfIniIgnoredLine::Reason reason;
  };
  const std::vector<Expected> expected = {
      {5, "SCREENSHOTS=NO", kUnknownKey},
      {6, "IMAGE_PATH /x/", kNoEquals},
      {7, " # IMAGE_PATH=/y/", kUnknownKey},
      {8, "IMAGE_PATH\t=/z/", kUnknownKey},
      {9, std::string("IMAGE_PATH=/a\0b/", 16), kNotText},
      {10, "\x01\x02\x03", kNotText},
  };
  ASSERT_EQ(s.ignoredLines.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(s.ignoredLines[i].number, expected[i].number) << i;
    EXPECT_EQ(s.ignoredLines[i].text, expected[i].text) << i;
    EXPECT_EQ(s.ignoredLines[i].reason, expected[i].reason) << i;
  }
  EXPECT_EQ(ConfIniReasonText(kUnknownKey), "unknown key");
  EXPECT_EQ(ConfIniReasonText(kNoEquals), "no \"=\"");
  EXPECT_EQ(ConfIniReasonText(kNotText), "not text");
}

}  // namespace
}  // namespace kestrova
