// SPDX-License-Identifier: GPL-3.0-or-later
// Dates and times: the calendar (seconds since 1970 to a date and back), every text of a
// date and time the program writes, the years those texts can show, and the receive time as
// 8 bytes of milliseconds. All times are UTC unless a function says otherwise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrova {

/// A calendar date and time of day, no time zone.
struct DateTime {
  int year = 1970;
  int month = 1;  // 1..12
  int day = 1;    // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int weekday = 4;  // 0 = Sunday; 1970-01-01 was a Thursday
  int yearDay = 0;  // 0..365
  bool operator==(const DateTime&) const = default;
};

/// The times a date text can show, the years 1 to 9999, as seconds since 1970-01-01
/// 00:00:00: 0001-01-01 00:00:00 and 9999-12-31 23:59:59.
inline constexpr std::int64_t kFirstShownSecond = -62135596800;
inline constexpr std::int64_t kLastShownSecond = 253402300799;

/// Whether `unixSeconds` lies within the years 1 to 9999.
constexpr bool InShownYears(std::int64_t unixSeconds) {
  return unixSeconds >= kFirstShownSecond && unixSeconds <= kLastShownSecond;
}

/// 1970-01-01 00:00:00 plus `seconds` (whole seconds, no time-zone shift); nullopt when
/// the result lies outside the years 1 to 9999 or the input is not a finite number.
std::optional<DateTime> UnixTimeToDate(double seconds);

/// The seconds since 1970 of a "YYYY-MM-DD HH:MM:SS" text (UTC), or nullopt when the text is
/// not exactly that form or names no real date and time (the year 0 included).
std::optional<std::int64_t> ParseDateTimeText(std::string_view text);

/// The length of "YYYY-MM-DD HH:MM:SS".
inline constexpr std::size_t kDateTimeTextLength = 19;

/// Writes "YYYY-MM-DD HH:MM:SS" of `t` (a date of the years 1 to 9999) into the 19
/// characters from `out` on, without a NUL: the form every receive time takes.
void WriteDateTimeText(const DateTime& t, char* out);

/// "YYYY-MM-DD HH:MM:SS".
std::string IsoDateTimeText(const DateTime& t);

/// "YYYY-MM-DD HH:MM:SS" of `unixSeconds` (UTC), or empty outside the years 1 to 9999.
std::string UtcDateTimeText(std::int64_t unixSeconds);

/// "YYYY-MM-DD HH:MM:SS" of a time in milliseconds (UTC), or with `withMilliseconds`
/// "YYYY-MM-DD HH:MM:SS.mmm", as the window shows times; empty outside the years 1 to 9999.
std::string UtcDisplayText(std::int64_t millisecondsSince1970, bool withMilliseconds);

/// ISO 8601 UTC for data tools: "YYYY-MM-DDTHH:MM:SSZ", or with `withMilliseconds`
/// "YYYY-MM-DDTHH:MM:SS.mmmZ"; empty outside the years 1 to 9999.
std::string IsoUtcText(std::int64_t millisecondsSince1970, bool withMilliseconds);

/// A receive-time text ("YYYY-MM-DD HH:MM:SS", UTC) as ISO 8601 UTC in whole seconds, or
/// empty when the text is no date and time.
std::string RxTimeUtcText(std::string_view rxTimestamp);

/// The locale's date (strftime "%x"), a blank and its time ("%X") under LC_TIME; the date
/// alone when the time of day is 00:00:00.
std::string LocaleDateTimeText(const DateTime& t);

// A receive time as gr-satellites writes it after the command byte of a receive-time frame:
// milliseconds since 1970 (UTC) as 8 bytes, big-endian, the first byte 0.

/// The bytes of such a receive time.
inline constexpr std::size_t kMillisecondTimeLength = 8;

/// The last millisecond of the year 9999: the latest receive time a text can show.
inline constexpr std::int64_t kLastShownMillisecond = kLastShownSecond * 1000 + 999;

/// `millisecondsSince1970` moved into 1970 to 9999, the receive times that 8 bytes with a
/// first byte 0 hold and that the reader shows as a date.
constexpr std::int64_t ClampToShownMilliseconds(std::int64_t millisecondsSince1970) {
  return millisecondsSince1970 < 0                       ? 0
         : millisecondsSince1970 > kLastShownMillisecond ? kLastShownMillisecond
                                                         : millisecondsSince1970;
}

/// The milliseconds of the 8 bytes from `bytes` on, or nullopt when the first is not 0.
std::optional<std::int64_t> ReadMillisecondTime(const std::uint8_t* bytes);

/// Writes `millisecondsSince1970` as the 8 bytes from `out` on (two's complement for a
/// time before 1970, whose first byte is not 0).
void WriteMillisecondTime(std::int64_t millisecondsSince1970, std::uint8_t* out);

}  // namespace kestrova
