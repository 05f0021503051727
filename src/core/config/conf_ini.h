// SPDX-License-Identifier: GPL-3.0-or-later
// conf.ini: the optional settings file beside the program.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestrova {

struct ConfIniSettings {
  std::optional<std::string> imagePath;   // IMAGE_PATH, last occurrence
  std::optional<bool> screenshotVisible;  // SCREENSHOT: YES shows the "S" button
};

/// Reads the settings from the file's bytes. Lines end at CR or CR LF (a lone LF does not
/// end a line); a line that is empty or starts with "#" is skipped; the first "=" splits
/// key and value, blanks around both are trimmed; keys and the SCREENSHOT value ignore
/// letter case, the IMAGE_PATH value keeps its case; the last occurrence of a key wins.
ConfIniSettings ParseConfIni(std::string_view content);

}  // namespace kestrova
