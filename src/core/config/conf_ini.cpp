// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/conf_ini.h"

#include <algorithm>
#include <cctype>

namespace kestrova {

namespace {

using Reason = ConfIniIgnoredLine::Reason;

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

// Control characters do not occur in a settings line that an editor wrote; a tab does.
bool IsText(std::string_view line) {
  return std::none_of(line.begin(), line.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u < 0x20 && u != '\t') || u == 0x7F;
  });
}

// Applies one line; returns why it set nothing, or nothing when it did or is blank or a
// comment.
std::optional<Reason> ApplyLine(std::string_view line, ConfIniSettings& settings) {
  if (line.empty() || line.front() == '#') return std::nullopt;
  if (line.find_first_not_of(" \t") == std::string_view::npos) return std::nullopt;  // blank
  if (!IsText(line)) return Reason::kNotText;
  const std::size_t eq = line.find('=');
  if (eq == std::string_view::npos) return Reason::kNoEquals;
  const std::string key = Upper(TrimBlanks(line.substr(0, eq)));
  const std::string_view value = TrimBlanks(line.substr(eq + 1));
  if (key == "IMAGE_PATH") {
    settings.imagePath = std::string(value);
  } else if (key == "SCREENSHOT") {
    settings.screenshotVisible = Upper(value) == "YES";
  } else {
    return Reason::kUnknownKey;
  }
  return std::nullopt;
}

}  // namespace

ConfIniSettings ParseConfIni(std::string_view content) {
  ConfIniSettings settings;
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (content.starts_with(kByteOrderMark)) content.remove_prefix(kByteOrderMark.size());
  std::size_t start = 0;
  int number = 0;
  while (start < content.size()) {
    const std::size_t lineEnd = content.find_first_of("\r\n", start);
    const std::size_t end = lineEnd == std::string_view::npos ? content.size() : lineEnd;
    const std::string_view line = content.substr(start, end - start);
    ++number;
    if (const auto reason = ApplyLine(line, settings)) {
      settings.ignoredLines.push_back({number, std::string(line), *reason});
    }
    if (lineEnd == std::string_view::npos) break;
    start = lineEnd + 1;
    if (content[lineEnd] == '\r' && start < content.size() && content[start] == '\n') ++start;
  }
  return settings;
}

std::string_view ConfIniReasonText(ConfIniIgnoredLine::Reason reason) {
  switch (reason) {
    case Reason::kNotText:
      return "not text";
    case Reason::kNoEquals:
      return "no \"=\"";
    case Reason::kUnknownKey:
      return "unknown key";
  }
  return {};
}

}  // namespace kestrova
