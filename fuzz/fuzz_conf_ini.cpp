// SPDX-License-Identifier: GPL-3.0-or-later
// Arbitrary bytes as conf.ini.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "config/conf_ini.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view content(reinterpret_cast<const char*>(data), size);
  const kestrova::ConfIniSettings settings = kestrova::ParseConfIni(content);
  if (settings.imagePath) {
    // A value ends at its line's end and comes trimmed of blanks.
    const std::string_view path = *settings.imagePath;
    if (path.find_first_of("\r\n") != std::string_view::npos) __builtin_trap();
    if (!path.empty() && (path.front() == ' ' || path.back() == ' ')) __builtin_trap();
    if (path.size() >= size) __builtin_trap();
  }
  // Every line named is one line of the file, numbered in order.
  int previous = 0;
  for (const kestrova::ConfIniIgnoredLine& line : settings.ignoredLines) {
    if (line.number <= previous || line.text.empty()) __builtin_trap();
    if (line.text.find_first_of("\r\n") != std::string::npos) __builtin_trap();
    if (kestrova::ConfIniReasonText(line.reason).empty()) __builtin_trap();
    previous = line.number;
  }
  return 0;
}
