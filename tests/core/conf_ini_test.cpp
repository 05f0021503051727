// SPDX-License-Identifier: GPL-3.0-or-later
// conf.ini: line ends, comments, the first "=", blanks, letter case, the last key wins.
#include "config/conf_ini.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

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
      // A lone LF ends nothing: the whole file is one line, split at its first "=".
      {"LF only", "IMAGE_PATH=/a/\nSCREENSHOT=NO\n", "/a/\nSCREENSHOT=NO\n", kNoScreenshot},
      {"LF only, other order", "SCREENSHOT=NO\nIMAGE_PATH=/a/", kNoPath, false},
      {"LF only, yes", "SCREENSHOT=YES\nIMAGE_PATH=/a/", kNoPath, false},
      {"LF before key", "\nIMAGE_PATH=/a/", kNoPath, kNoScreenshot},
  };
  for (const Case& c : cases) {
    const ConfIniSettings s = ParseConfIni(c.content);
    EXPECT_EQ(s.imagePath, c.imagePath) << c.what;
    EXPECT_EQ(s.screenshotVisible, c.screenshot) << c.what;
  }
}

}  // namespace
}  // namespace kestrova
