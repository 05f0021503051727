// SPDX-License-Identifier: GPL-3.0-or-later
// Big-endian field decoders over the frame buffer, and the small conversions the
// beacon layouts and the TLM file share.
#pragma once

#include <array>
#include <bit>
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

/// Whether the `width` bytes from `index` on lie inside the frame buffer.
constexpr bool InFrameBuffer(int index, int width) {
  return index >= 0 && index + width <= kFrameBufferSize;
}

// The integer decoders give nullopt when a byte of the field lies outside the buffer. They
// are inline: the beacon layouts call them with offsets known at compile time, where the
// check folds away.

/// Bytes index, index + 1 as an unsigned big-endian number.
inline std::optional<double> ReadU16BE(const FrameBuffer& b, std::int16_t index) {
  if (!InFrameBuffer(index, 2)) return std::nullopt;
  return double((b[index] << 8) | b[index + 1]);
}

/// Bytes index, index + 1 as a signed (two's complement) big-endian number.
inline std::optional<double> ReadS16BE(const FrameBuffer& b, std::int16_t index) {
  if (!InFrameBuffer(index, 2)) return std::nullopt;
  return double(std::int16_t(std::uint16_t((b[index] << 8) | b[index + 1])));
}

/// The four bytes from `index` on as a big-endian bit pattern; the caller checks the range.
inline std::uint32_t BigEndianBits32(const FrameBuffer& b, int index) {
  return (std::uint32_t(b[index]) << 24) | (std::uint32_t(b[index + 1]) << 16) |
         (std::uint32_t(b[index + 2]) << 8) | std::uint32_t(b[index + 3]);
}

/// Bytes index to index + 3 as an unsigned big-endian number.
inline std::optional<double> ReadU32BE(const FrameBuffer& b, std::int16_t index) {
  if (!InFrameBuffer(index, 4)) return std::nullopt;
  return double(BigEndianBits32(b, index));
}

/// Bytes index to index + 7 as a signed 64-bit big-endian number, summed in double
/// precision from the least significant byte up, as AssembleInteger does.
std::optional<double> ReadS64BE(const FrameBuffer& buffer, std::int16_t index);

/// The byte at `index` as a signed number.
inline std::optional<std::int16_t> ReadS8(const FrameBuffer& b, std::int16_t index) {
  if (!InFrameBuffer(index, 1)) return std::nullopt;
  return static_cast<std::int16_t>(static_cast<std::int8_t>(b[index]));
}

/// Big-endian IEEE 754 single; bytes outside the buffer count as 0. Never fails.
inline float ReadFloatBE(const FrameBuffer& b, std::int16_t index) {
  if (InFrameBuffer(index, 4)) return std::bit_cast<float>(BigEndianBits32(b, index));
  std::uint32_t bits = 0;
  for (int k = 0; k < 4; ++k) {
    const int at = index + k;
    const std::uint32_t byte = InFrameBuffer(at, 1) ? b[at] : 0;
    bits |= byte << (8 * (3 - k));
  }
  return std::bit_cast<float>(bits);
}

/// Appends blanks until the text is `width` characters long; longer texts come back whole.
std::string PadRight(std::string_view text, std::int16_t width);

}  // namespace kestrova
