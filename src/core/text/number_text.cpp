// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/number_text.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace kestrova {

namespace {

bool AppendSpecial(std::string& out, double value) {
  if (std::isnan(value)) {
    out += "NaN";
    return true;
  }
  if (std::isinf(value)) {
    out += value < 0 ? "-Infinity" : "Infinity";
    return true;
  }
  return false;
}

// The value rounded to 15 significant digits: the digits (no trailing zeros) and the
// decimal exponent of the first one, as in d.ddd × 10^exponent.
struct Digits {
  char digits[24];
  int count;
  int exponent;
  bool negative;
};

Digits SignificantDigits(double value) {
  Digits d{};
  d.negative = std::signbit(value);
  char text[40];
  // d.dddddddddddddde±XX: the digits printf's "%.14e" gives, rounded the same way, at a
  // fraction of its cost
  const auto written = std::to_chars(text, text + sizeof text - 1, std::fabs(value),
                                     std::chars_format::scientific, 14);
  *written.ptr = '\0';
  d.count = 0;
  for (const char* p = text; *p && *p != 'e'; ++p) {
    if (*p >= '0' && *p <= '9') d.digits[d.count++] = *p;
  }
  const char* e = text;
  while (*e && *e != 'e') ++e;
  d.exponent = *e ? std::atoi(e + 1) : 0;
  while (d.count > 1 && d.digits[d.count - 1] == '0') --d.count;
  return d;
}

}  // namespace

void AppendNumber(std::string& out, double value, char decimalSeparator) {
  if (AppendSpecial(out, value)) return;
  if (value == 0) {
    out += '0';
    return;
  }
  // Whole numbers below 1E+15 are by far the most common values: print them directly.
  if (std::fabs(value) < 1e15 && value == std::trunc(value)) {
    char text[24];
    const auto r = std::to_chars(text, text + sizeof text, static_cast<std::int64_t>(value));
    out.append(text, r.ptr);
    return;
  }
  const Digits d = SignificantDigits(value);
  if (d.negative) out += '-';
  if (d.exponent < -4 || d.exponent >= 15) {
    out += d.digits[0];
    if (d.count > 1) {
      out += decimalSeparator;
      out.append(d.digits + 1, d.count - 1);
    }
    out += 'E';
    out += d.exponent < 0 ? '-' : '+';
    const int e = std::abs(d.exponent);
    if (e < 10) out += '0';
    out += std::to_string(e);
    return;
  }
  if (d.exponent < 0) {
    out += '0';
    out += decimalSeparator;
    out.append(static_cast<std::size_t>(-d.exponent - 1), '0');
    out.append(d.digits, d.count);
    return;
  }
  const int whole = d.exponent + 1;  // digits before the separator
  if (d.count <= whole) {
    out.append(d.digits, d.count);
    out.append(static_cast<std::size_t>(whole - d.count), '0');
  } else {
    out.append(d.digits, whole);
    out += decimalSeparator;
    out.append(d.digits + whole, d.count - whole);
  }
}

std::string FormatNumber(double value, char decimalSeparator) {
  std::string out;
  AppendNumber(out, value, decimalSeparator);
  return out;
}

std::string FormatFixed2(double value, char decimalSeparator) {
  std::string out;
  if (AppendSpecial(out, value)) return out;
  // Round the 15-digit decimal form of the value, so that 2.675 gives 2.68 as written.
  const Digits d = SignificantDigits(value);
  // The digits of the value scaled by 100 up to its decimal point, rounded half up on the
  // first digit dropped.
  const int wholeDigits = d.exponent + 3;
  std::string scaled(wholeDigits > 0 ? static_cast<std::size_t>(wholeDigits) : 0, '0');
  for (int i = 0; i < wholeDigits && i < d.count; ++i) scaled[i] = d.digits[i];
  const bool roundUp = wholeDigits >= 0 && wholeDigits < d.count && d.digits[wholeDigits] >= '5';
  if (roundUp) {
    int i = static_cast<int>(scaled.size()) - 1;
    while (i >= 0 && scaled[i] == '9') scaled[i--] = '0';
    if (i < 0) {
      scaled.insert(scaled.begin(), '1');
    } else {
      ++scaled[i];
    }
  }
  while (scaled.size() < 3) scaled.insert(scaled.begin(), '0');
  const bool isZero = scaled.find_first_not_of('0') == std::string::npos;
  if (d.negative && !isZero) out += '-';
  out.append(scaled, 0, scaled.size() - 2);
  out += decimalSeparator;
  out.append(scaled, scaled.size() - 2, 2);
  return out;
}

std::string FormatJsonNumber(double value) {
  if (!std::isfinite(value)) return "null";
  char text[32];
  const auto r = std::to_chars(text, text + sizeof text, value);
  return std::string(text, r.ptr);
}

char LocaleDecimalSeparator() {
  const std::lconv* conv = std::localeconv();
  if (conv && conv->decimal_point && conv->decimal_point[0] && !conv->decimal_point[1]) {
    return conv->decimal_point[0];
  }
  return '.';
}

std::string CountText(long long count, std::string_view one, std::string_view many) {
  std::string text = std::to_string(count);
  text += ' ';
  text += count == 1 ? one : many;
  return text;
}

}  // namespace kestrova
