// SPDX-License-Identifier: GPL-3.0-or-later
// conf.ini: the optional settings file beside the program.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova {

/// A line of conf.ini that sets nothing although it is neither empty nor a comment.
struct ConfIniIgnoredLine {
  enum class Reason {
    kNotText,     // holds a control character other than a tab (a NUL, say)
    kNoEquals,    // no "=" between a key and a value
    kUnknownKey,  // a key other than IMAGE_PATH and SCREENSHOT
  };
  int number = 0;    // from 1
  std::string text;  // the line's bytes, without its line end
  Reason reason = Reason::kNoEquals;
};

struct ConfIniSettings {
  std::optional<std::string> imagePath;          // IMAGE_PATH, last occurrence
  std::optional<bool> screenshotVisible;         // SCREENSHOT: YES shows the "S" button
  std::vector<ConfIniIgnoredLine> ignoredLines;  // in file order
};

/// Reads the settings from the file's bytes. Lines end at LF, CR LF or CR alike (files
/// written on any system); a UTF-8 byte order mark before the first line is skipped. A line
/// that is empty or starts with "#" is skipped; the first "=" splits key and value, blanks
/// around both are trimmed; keys and the SCREENSHOT value ignore letter case, the
/// IMAGE_PATH value keeps its case; the last occurrence of a key wins. Every other line
/// sets nothing and, unless it holds only blanks and tabs, is listed in ignoredLines.
ConfIniSettings ParseConfIni(std::string_view content);

/// "not text", "no \"=\"" or "unknown key": why a line set nothing.
std::string_view ConfIniReasonText(ConfIniIgnoredLine::Reason reason);

}  // namespace kestrova
