// SPDX-License-Identifier: GPL-3.0-or-later
#include "telemetry/value_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "telemetry/beacon_layouts.h"
#include "text/number_text.h"

namespace kestrova {

std::string FormatValue(int index, double value, char decimalSeparator) {
  if (Parameter(index).format == ValueFormat::kFixed2) return FormatFixed2(value, decimalSeparator);
  return FormatNumber(value, decimalSeparator);
}

namespace {

// The count of a value scaled by 0.1, written as count / 10: digits, and a point and the
// tenths where they are not 0. Gives nullptr when `value` is not the product of a whole
// count and 0.1 as the decoder forms it.
char* AppendTenths(char* p, char* end, double value) {
  constexpr double kExactCounts = 9007199254740992.0;  // 2^53
  const double count = std::round(value * 10);
  if (!(std::fabs(count) < kExactCounts) || count * 0.1 != value) return nullptr;
  const auto whole = static_cast<std::int64_t>(count);
  const std::uint64_t magnitude =
      whole < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(whole) : std::uint64_t(whole);
  if (whole < 0) *p++ = '-';
  p = std::to_chars(p, end, magnitude / 10).ptr;
  if (magnitude % 10 != 0) {
    *p++ = '.';
    *p++ = static_cast<char>('0' + magnitude % 10);
  }
  return p;
}

}  // namespace

void AppendValueText(std::string& out, int index, double value, char decimalSeparator) {
  if (!std::isfinite(value)) {
    AppendNumber(out, value, decimalSeparator);  // "NaN", "Infinity", "-Infinity"
    return;
  }
  char text[48];
  char* const end = text + sizeof text;
  char* p = nullptr;
  if (const LayoutRow* row = LayoutRowOf(index)) {
    if (row->scale == FieldScale::kTenth) {
      p = AppendTenths(text, end, value);
    } else if (row->decoder == FieldDecoder::kFloat) {
      const auto single = static_cast<float>(value);
      if (static_cast<double>(single) == value) p = std::to_chars(text, end, single).ptr;
    }
  }
  if (!p) p = std::to_chars(text, end, value).ptr;
  if (decimalSeparator != '.') std::replace(text, p, '.', decimalSeparator);
  out.append(text, p);
}

std::string ValueText(int index, double value, char decimalSeparator) {
  std::string out;
  AppendValueText(out, index, value, decimalSeparator);
  return out;
}

}  // namespace kestrova
