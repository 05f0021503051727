// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/date_time.h"

#include <locale.h>

#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace kestrova {

namespace {

void PutDigits(char* out, int v, int n) {
  for (int i = n - 1; i >= 0; --i) {
    out[i] = static_cast<char>('0' + v % 10);
    v /= 10;
  }
}

}  // namespace

std::optional<DateTime> UnixTimeToDate(double seconds) {
  using namespace std::chrono;
  if (!std::isfinite(seconds) || seconds < static_cast<double>(kFirstShownSecond) ||
      seconds > static_cast<double>(kLastShownSecond)) {
    return std::nullopt;
  }
  const sys_seconds time{std::chrono::seconds{static_cast<std::int64_t>(std::floor(seconds))}};
  const sys_days day = floor<days>(time);
  const year_month_day date{day};
  const hh_mm_ss clock{time - day};
  DateTime t;
  t.year = static_cast<int>(date.year());
  t.month = static_cast<int>(static_cast<unsigned>(date.month()));
  t.day = static_cast<int>(static_cast<unsigned>(date.day()));
  t.hour = static_cast<int>(clock.hours().count());
  t.minute = static_cast<int>(clock.minutes().count());
  t.second = static_cast<int>(clock.seconds().count());
  t.weekday = static_cast<int>(weekday{day}.c_encoding());
  t.yearDay = static_cast<int>((day - sys_days{date.year() / January / 1}).count());
  return t;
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
  if (!date.ok() || hour > 23 || minute > 59 || second > 59) return std::nullopt;
  const auto days = sys_days{date}.time_since_epoch().count();
  const std::int64_t seconds = std::int64_t{days} * 86400 + hour * 3600 + minute * 60 + second;
  if (!InShownYears(seconds)) return std::nullopt;  // the year 0
  return seconds;
}

void WriteDateTimeText(const DateTime& t, char* out) {
  PutDigits(out, t.year, 4);
  out[4] = '-';
  PutDigits(out + 5, t.month, 2);
  out[7] = '-';
  PutDigits(out + 8, t.day, 2);
  out[10] = ' ';
  PutDigits(out + 11, t.hour, 2);
  out[13] = ':';
  PutDigits(out + 14, t.minute, 2);
  out[16] = ':';
  PutDigits(out + 17, t.second, 2);
}

std::string IsoDateTimeText(const DateTime& t) {
  std::string text(kDateTimeTextLength, ' ');
  WriteDateTimeText(t, text.data());
  return text;
}

std::string UtcDateTimeText(std::int64_t unixSeconds) {
  if (!InShownYears(unixSeconds)) return {};
  return IsoDateTimeText(*UnixTimeToDate(static_cast<double>(unixSeconds)));
}

std::string UtcDisplayText(std::int64_t millisecondsSince1970, bool withMilliseconds) {
  std::int64_t seconds = millisecondsSince1970 / 1000;
  std::int64_t milliseconds = millisecondsSince1970 % 1000;
  if (milliseconds < 0) {
    milliseconds += 1000;
    --seconds;
  }
  std::string text = UtcDateTimeText(seconds);
  if (!text.empty() && withMilliseconds) {
    char fraction[4] = {'.'};
    PutDigits(fraction + 1, static_cast<int>(milliseconds), 3);
    text.append(fraction, sizeof fraction);
  }
  return text;
}

std::string IsoUtcText(std::int64_t millisecondsSince1970, bool withMilliseconds) {
  std::string text = UtcDisplayText(millisecondsSince1970, withMilliseconds);
  if (text.empty()) return text;
  text[10] = 'T';
  text += 'Z';
  return text;
}

std::string RxTimeUtcText(std::string_view rxTimestamp) {
  const auto seconds = ParseDateTimeText(rxTimestamp);
  return seconds ? IsoUtcText(*seconds * 1000, false) : std::string();
}

std::optional<std::int64_t> ReadMillisecondTime(const std::uint8_t* bytes) {
  if (bytes[0] != 0) return std::nullopt;
  std::uint64_t ms = 0;
  for (std::size_t i = 0; i < kMillisecondTimeLength; ++i) ms = (ms << 8) | bytes[i];
  return static_cast<std::int64_t>(ms);
}

void WriteMillisecondTime(std::int64_t millisecondsSince1970, std::uint8_t* out) {
  const auto ms = static_cast<std::uint64_t>(millisecondsSince1970);
  for (std::size_t i = 0; i < kMillisecondTimeLength; ++i) {
    out[i] = static_cast<std::uint8_t>(ms >> (8 * (kMillisecondTimeLength - 1 - i)));
  }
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

}  // namespace kestrova
