// SPDX-License-Identifier: GPL-3.0-or-later
// Big-endian field decoders over the frame buffer, and the small conversions the
// beacon layouts and the TLM file share.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kestrova {

/// The current frame: index 0 is the KISS command byte, index k the k-th byte after it.
/// Never cleared, so bytes beyond the current frame are what earlier frames left there.
inline constexpr int kFrameBufferSize = 513;
using FrameBuffer = std::array<std::uint8_t, kFrameBufferSize>;

/// Builds a number from positions first..last (1-based, least significant first) of
/// `bytes`, adding in double precision in exactly that order. A position outside the
/// sequence makes the result 0.
double AssembleInteger(std::span<const std::uint8_t> bytes, std::int32_t first, std::int32_t last,
                       bool isUnsigned);

/// Integer decoders: nullopt when a byte of the field lies outside the buffer.
std::optional<double> ReadU16BE(const FrameBuffer& buffer, std::int16_t index);
std::optional<double> ReadS16BE(const FrameBuffer& buffer, std::int16_t index);
std::optional<double> ReadU32BE(const FrameBuffer& buffer, std::int16_t index);
std::optional<double> ReadS64BE(const FrameBuffer& buffer, std::int16_t index);
std::optional<std::int16_t> ReadS8(const FrameBuffer& buffer, std::int16_t index);

/// Big-endian IEEE 754 single; bytes outside the buffer count as 0. Never fails.
float ReadFloatBE(const FrameBuffer& buffer, std::int16_t index);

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

/// 1970-01-01 00:00:00 plus `seconds` (whole seconds, no time-zone shift); nullopt when
/// the result lies outside the years 1 to 9999 or the input is not a finite number.
std::optional<DateTime> UnixTimeToDate(double seconds);

/// Appends blanks until the text is `width` characters long; longer texts come back whole.
std::string PadRight(std::string_view text, std::int16_t width);

// Unchecked readers for the beacon layouts, whose offsets are checked at compile time.
namespace unchecked {
inline double U16(const FrameBuffer& b, int i) { return double((b[i] << 8) | b[i + 1]); }
inline double S16(const FrameBuffer& b, int i) {
  return double(std::int16_t(std::uint16_t((b[i] << 8) | b[i + 1])));
}
inline std::uint32_t U32Bits(const FrameBuffer& b, int i) {
  return (std::uint32_t(b[i]) << 24) | (std::uint32_t(b[i + 1]) << 16) |
         (std::uint32_t(b[i + 2]) << 8) | std::uint32_t(b[i + 3]);
}
inline double U32(const FrameBuffer& b, int i) { return double(U32Bits(b, i)); }
double S64(const FrameBuffer& b, int i);
float Float(const FrameBuffer& b, int i);
}  // namespace unchecked

}  // namespace kestrova
