// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/number_text.h"

#include <locale.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string_view>

#include "telemetry/beacon_layouts.h"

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
  std::snprintf(text, sizeof text, "%.14e", std::fabs(value));  // d.dddddddddddddde±XX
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

std::string FormatValue(int index, double value, char decimalSeparator) {
  if (Parameter(index).format == ValueFormat::kFixed2) return FormatFixed2(value, decimalSeparator);
  return FormatNumber(value, decimalSeparator);
}

std::string FormatJsonNumber(double value) {
  if (!std::isfinite(value)) return "null";
  char text[32];
  const auto r = std::to_chars(text, text + sizeof text, value);
  return std::string(text, r.ptr);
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
  if (AppendSpecial(out, value)) return;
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

char LocaleDecimalSeparator() {
  const std::lconv* conv = std::localeconv();
  if (conv && conv->decimal_point && conv->decimal_point[0] && !conv->decimal_point[1]) {
    return conv->decimal_point[0];
  }
  return '.';
}

namespace {

std::tm ToTm(const DateTime& t) {
  std::tm tm{};
  tm.tm_year = t.year - 1900;
  tm.tm_mon = t.month - 1;
  tm.tm_mday = t.day;
  tm.tm_hour = t.hour;
  tm.tm_min = t.minute;
  tm.tm_sec = t.second;
  tm.tm_wday = t.weekday;
  tm.tm_yday = t.yearDay;
  return tm;
}

// The text exactly as one strftime call with a 128-byte buffer makes it.
std::string DateTimeByStrftime(const std::tm& tm, bool midnight) {
  char text[128];
  const std::size_t n = std::strftime(text, sizeof text, midnight ? "%x" : "%x %X", &tm);
  return std::string(text, n);
}

// strftime is the costly part of decoding a type-1 beacon, and beacons come in runs of
// the same day. So the date text ("%x") of the last day is kept, and the time text ("%X")
// is written directly when the locale writes it as HH:MM:SS. The cache belongs to the
// LC_TIME locale it was made under and is made again when that changes.
struct DateTextCache {
  std::string localeName;
  bool made = false;
  bool plainTime = false;  // "%X" gives HH:MM:SS
  bool hasDate = false;
  int year = 0, month = 0, day = 0, weekday = 0, yearDay = 0;
  std::string dateText;
};

bool IsPlainTimeLocale() {
  struct Probe {
    int hour, minute, second;
    const char* text;
  };
  // A zero-padded 24-hour clock, no AM/PM, no other field: a space-padded or 12-hour
  // hour fails one of the two.
  static constexpr Probe kProbes[] = {{3, 4, 5, "03:04:05"}, {13, 45, 56, "13:45:56"}};
  for (const Probe& p : kProbes) {
    std::tm tm{};
    tm.tm_year = 100;
    tm.tm_mday = 1;
    tm.tm_hour = p.hour;
    tm.tm_min = p.minute;
    tm.tm_sec = p.second;
    char text[64];
    const std::size_t n = std::strftime(text, sizeof text, "%X", &tm);
    if (std::string_view(text, n) != p.text) return false;
  }
  return true;
}

void AppendTwoDigits(std::string& out, int v) {
  out += static_cast<char>('0' + v / 10);
  out += static_cast<char>('0' + v % 10);
}

}  // namespace

std::string LocaleDateTimeText(const DateTime& t) {
  const std::tm tm = ToTm(t);
  const bool midnight = t.hour == 0 && t.minute == 0 && t.second == 0;
#if defined(LC_GLOBAL_LOCALE)
  // A thread with a locale of its own is not what the cache follows.
  if (uselocale(static_cast<locale_t>(nullptr)) != LC_GLOBAL_LOCALE) {
    return DateTimeByStrftime(tm, midnight);
  }
#endif
  thread_local DateTextCache cache;
  const char* locale = std::setlocale(LC_TIME, nullptr);
  if (!locale) return DateTimeByStrftime(tm, midnight);
  if (!cache.made || cache.localeName != locale) {
    cache.localeName = locale;
    cache.made = true;
    cache.plainTime = IsPlainTimeLocale();
    cache.hasDate = false;
  }
  if (!cache.hasDate || cache.year != t.year || cache.month != t.month || cache.day != t.day ||
      cache.weekday != t.weekday || cache.yearDay != t.yearDay) {
    char text[256];
    const std::size_t n = std::strftime(text, sizeof text, "%x", &tm);
    // Nothing, or more than fits: leave it to the single call.
    if (n == 0) return DateTimeByStrftime(tm, midnight);
    cache.dateText.assign(text, n);
    cache.hasDate = true;
    cache.year = t.year;
    cache.month = t.month;
    cache.day = t.day;
    cache.weekday = t.weekday;
    cache.yearDay = t.yearDay;
  }
  // One strftime call gives nothing when its text needs 128 bytes or more.
  constexpr std::size_t kRoom = 128;
  if (midnight) return cache.dateText.size() < kRoom ? cache.dateText : std::string();

  std::string result;
  result.reserve(cache.dateText.size() + 16);
  result = cache.dateText;
  result += ' ';
  const bool clockRange = t.hour >= 0 && t.hour <= 23 && t.minute >= 0 && t.minute <= 59 &&
                          t.second >= 0 && t.second <= 60;
  if (cache.plainTime && clockRange) {
    AppendTwoDigits(result, t.hour);
    result += ':';
    AppendTwoDigits(result, t.minute);
    result += ':';
    AppendTwoDigits(result, t.second);
  } else {
    char text[256];
    const std::size_t n = std::strftime(text, sizeof text, "%X", &tm);
    if (n == 0) return DateTimeByStrftime(tm, midnight);
    result.append(text, n);
  }
  return result.size() < kRoom ? result : std::string();
}

std::string IsoDateTimeText(const DateTime& t) {
  char text[40];
  const int n = std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month,
                              t.day, t.hour, t.minute, t.second);
  return std::string(text, n > 0 ? static_cast<std::size_t>(n) : 0);
}

std::string IsoUtcText(std::int64_t millisecondsSince1970, bool withMilliseconds) {
  std::int64_t seconds = millisecondsSince1970 / 1000;
  std::int64_t milliseconds = millisecondsSince1970 % 1000;
  if (milliseconds < 0) {
    milliseconds += 1000;
    --seconds;
  }
  const auto t = UnixTimeToDate(static_cast<double>(seconds));
  if (!t) return {};
  char text[40];
  int n = std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", t->year, t->month,
                        t->day, t->hour, t->minute, t->second);
  if (withMilliseconds) {
    n += std::snprintf(text + n, sizeof text - static_cast<std::size_t>(n), ".%03d",
                       static_cast<int>(milliseconds));
  }
  return std::string(text, static_cast<std::size_t>(n)) + 'Z';
}

std::optional<std::int64_t> ParseDateTimeText(std::string_view text) {
  // YYYY-MM-DD HH:MM:SS: digits everywhere but at the five separators.
  constexpr std::string_view kShape = "dddd-dd-dd dd:dd:dd";
  if (text.size() != kShape.size()) return std::nullopt;
  for (std::size_t i = 0; i < kShape.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    if (kShape[i] == 'd' ? !digit : text[i] != kShape[i]) return std::nullopt;
  }
  auto number = [&](std::size_t at, std::size_t width) {
    int v = 0;
    for (std::size_t i = at; i < at + width; ++i) v = v * 10 + (text[i] - '0');
    return v;
  };
  using namespace std::chrono;
  const year_month_day date{year{number(0, 4)}, month{static_cast<unsigned>(number(5, 2))},
                            day{static_cast<unsigned>(number(8, 2))}};
  const int hour = number(11, 2), minute = number(14, 2), second = number(17, 2);
  if (!date.ok() || date.year() < year{1} || hour > 23 || minute > 59 || second > 59) {
    return std::nullopt;
  }
  const auto days = sys_days{date}.time_since_epoch().count();
  return std::int64_t{days} * 86400 + hour * 3600 + minute * 60 + second;
}

}  // namespace kestrova
