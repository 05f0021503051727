// SPDX-License-Identifier: GPL-3.0-or-later
#include "telemetry/field_decoders.h"

#include <bit>
#include <cmath>

namespace kestrova {

double AssembleInteger(std::span<const std::uint8_t> bytes, std::int32_t first, std::int32_t last,
                       bool isUnsigned) {
  const auto size = static_cast<std::int64_t>(bytes.size());
  if (first < 1 || last < first || last > size) return 0.0;
  double result = bytes[first - 1];
  double weight = 1.0;
  for (std::int32_t i = first + 1; i <= last; ++i) {
    weight *= 256.0;
    const int b = bytes[i - 1];
    if (i == last && !isUnsigned && b > 127) {
      result += (b - 256) * weight;
    } else {
      result += b * weight;
    }
  }
  return result;
}

namespace {

bool InBuffer(int index, int width) { return index >= 0 && index + width <= kFrameBufferSize; }

// Fills the scratch sequence least significant byte first, as AssembleInteger expects.
template <int N>
double AssembleBigEndian(const FrameBuffer& buffer, int index, bool isUnsigned) {
  std::array<std::uint8_t, N> scratch{};
  for (int k = 0; k < N; ++k) scratch[N - 1 - k] = buffer[index + k];
  return AssembleInteger(scratch, 1, N, isUnsigned);
}

}  // namespace

std::optional<double> ReadU16BE(const FrameBuffer& buffer, std::int16_t index) {
  if (!InBuffer(index, 2)) return std::nullopt;
  return unchecked::U16(buffer, index);
}

std::optional<double> ReadS16BE(const FrameBuffer& buffer, std::int16_t index) {
  if (!InBuffer(index, 2)) return std::nullopt;
  return unchecked::S16(buffer, index);
}

std::optional<double> ReadU32BE(const FrameBuffer& buffer, std::int16_t index) {
  if (!InBuffer(index, 4)) return std::nullopt;
  return unchecked::U32(buffer, index);
}

std::optional<double> ReadS64BE(const FrameBuffer& buffer, std::int16_t index) {
  if (!InBuffer(index, 8)) return std::nullopt;
  return unchecked::S64(buffer, index);
}

std::optional<std::int16_t> ReadS8(const FrameBuffer& buffer, std::int16_t index) {
  if (!InBuffer(index, 1)) return std::nullopt;
  const int b = buffer[index];
  return static_cast<std::int16_t>(b > 127 ? b - 256 : b);
}

float ReadFloatBE(const FrameBuffer& buffer, std::int16_t index) {
  std::uint32_t bits = 0;
  for (int k = 0; k < 4; ++k) {
    const int at = index + k;
    const std::uint32_t b = (at >= 0 && at < kFrameBufferSize) ? buffer[at] : 0;
    bits |= b << (8 * (3 - k));
  }
  return std::bit_cast<float>(bits);
}

namespace unchecked {

double S64(const FrameBuffer& b, int i) {
  // Values below 2^53 in magnitude come out exact in any order of addition; only the
  // others need the byte-by-byte order of AssembleInteger to round the same way.
  std::uint64_t bits = 0;
  for (int k = 0; k < 8; ++k) bits = (bits << 8) | b[i + k];
  const auto value = static_cast<std::int64_t>(bits);
  if (value >= 0 && value < (std::int64_t{1} << 53)) return static_cast<double>(value);
  return AssembleBigEndian<8>(b, i, false);
}

float Float(const FrameBuffer& b, int i) { return std::bit_cast<float>(U32Bits(b, i)); }

}  // namespace unchecked

namespace {

// Days since 1970-01-01 to a civil date (proleptic Gregorian calendar).
void CivilFromDays(std::int64_t days, int& year, int& month, int& day) {
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const auto doe = static_cast<std::int64_t>(days - era * 146097);
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

}  // namespace

std::optional<DateTime> UnixTimeToDate(double seconds) {
  constexpr double kFirst = -62135596800.0;  // 0001-01-01 00:00:00
  constexpr double kLast = 253402300799.0;   // 9999-12-31 23:59:59
  if (!std::isfinite(seconds) || seconds < kFirst || seconds > kLast) return std::nullopt;
  const auto whole = static_cast<std::int64_t>(std::floor(seconds));
  std::int64_t days = whole / 86400;
  std::int64_t rest = whole % 86400;
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  DateTime t;
  CivilFromDays(days, t.year, t.month, t.day);
  t.hour = static_cast<int>(rest / 3600);
  t.minute = static_cast<int>(rest / 60 % 60);
  t.second = static_cast<int>(rest % 60);
  t.weekday = static_cast<int>(((days % 7) + 11) % 7);  // day 0 was a Thursday (4)
  static constexpr int kDaysBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  t.yearDay = kDaysBefore[t.month - 1] + t.day - 1 + (t.month > 2 && IsLeap(t.year) ? 1 : 0);
  return t;
}

std::string PadRight(std::string_view text, std::int16_t width) {
  std::string result(text);
  if (width > 0 && result.size() < static_cast<std::size_t>(width)) result.resize(width, ' ');
  return result;
}

}  // namespace kestrova
