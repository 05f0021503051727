// SPDX-License-Identifier: GPL-3.0-or-later
// The 187 telemetry parameters: caption, unit, beacon type (group), tab and format.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace kestrova {

inline constexpr int kParameterCount = 187;
inline constexpr int kBeaconTypeCount = 5;

/// Tabs of the main window that hold parameters.
enum class Tab : std::uint8_t { kNone, kObcAdcs, kEps, kGssbTtcTemps };

/// How a value becomes text on the panel: the default number text or two decimals.
enum class ValueFormat : std::uint8_t { kDefault, kFixed2 };

struct ParameterInfo {
  std::string_view caption;
  std::string_view unit;  // empty: no unit
  int group;              // beacon type 1..5
  Tab tab;
  ValueFormat format;
};

/// First and last parameter index of each beacon type's group, bounds included.
struct GroupRange {
  int first;
  int last;
};
inline constexpr std::array<GroupRange, kBeaconTypeCount> kGroupRanges = {
    {{0, 27}, {28, 92}, {93, 126}, {127, 157}, {158, 186}}};

/// The beacon type (1..5) whose layout fills parameter `index`, or 0 outside 0..186.
constexpr int GroupOf(int index) {
  for (int t = 0; t < kBeaconTypeCount; ++t) {
    if (index >= kGroupRanges[t].first && index <= kGroupRanges[t].last) return t + 1;
  }
  return 0;
}

extern const std::array<ParameterInfo, kParameterCount> kParameterCatalogue;

/// The catalogue row of `index` (0..186).
inline const ParameterInfo& Parameter(int index) { return kParameterCatalogue[index]; }

}  // namespace kestrova
