// SPDX-License-Identifier: GPL-3.0-or-later
#include "telemetry/field_decoders.h"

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

// Fills the scratch sequence least significant byte first, as AssembleInteger expects.
template <int N>
double AssembleBigEndian(const FrameBuffer& buffer, int index, bool isUnsigned) {
  std::array<std::uint8_t, N> scratch{};
  for (int k = 0; k < N; ++k) scratch[N - 1 - k] = buffer[index + k];
  return AssembleInteger(scratch, 1, N, isUnsigned);
}

}  // namespace

std::optional<double> ReadS64BE(const FrameBuffer& b, std::int16_t index) {
  if (!InFrameBuffer(index, 8)) return std::nullopt;
  // Values below 2^53 in magnitude come out exact in any order of addition; only the
  // others need the byte-by-byte order of AssembleInteger to round the same way.
  std::uint64_t bits = 0;
  for (int k = 0; k < 8; ++k) bits = (bits << 8) | b[index + k];
  const auto value = static_cast<std::int64_t>(bits);
  if (value >= 0 && value < (std::int64_t{1} << 53)) return static_cast<double>(value);
  return AssembleBigEndian<8>(b, index, false);
}

std::string PadRight(std::string_view text, std::int16_t width) {
  std::string result(text);
  if (width > 0 && result.size() < static_cast<std::size_t>(width)) result.resize(width, ' ');
  return result;
}

}  // namespace kestrova
