// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/conf_ini.h"

#include <algorithm>
#include <cctype>

namespace kestrova {

namespace {

std::string_view TrimBlanks(std::string_view s) {
  const std::size_t first = s.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

std::string Upper(std::string_view s) {
  std::string u(s);
  std::transform(u.begin(), u.end(), u.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return u;
}

void ApplyLine(std::string_view line, ConfIniSettings& settings) {
  if (line.empty() || line.front() == '#') return;
  const std::size_t eq = line.find('=');
  if (eq == std::string_view::npos) return;
  const std::string key = Upper(TrimBlanks(line.substr(0, eq)));
  const std::string_view value = TrimBlanks(line.substr(eq + 1));
  if (key == "IMAGE_PATH") {
    settings.imagePath = std::string(value);
  } else if (key == "SCREENSHOT") {
    settings.screenshotVisible = Upper(value) == "YES";
  }
}

}  // namespace

ConfIniSettings ParseConfIni(std::string_view content) {
  ConfIniSettings settings;
  std::size_t start = 0;
  while (start < content.size()) {
    const std::size_t cr = content.find('\r', start);
    const std::size_t end = cr == std::string_view::npos ? content.size() : cr;
    ApplyLine(content.substr(start, end - start), settings);
    if (cr == std::string_view::npos) break;
    start = cr + 1;
    if (start < content.size() && content[start] == '\n') ++start;
  }
  return settings;
}

}  // namespace kestrova
