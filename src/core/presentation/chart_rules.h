// SPDX-License-Identifier: GPL-3.0-or-later
// Rules of the trend and three-axis charts that do not depend on the chart component.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace kestrova {

/// What a chart draws: one parameter, an X/Y/Z triple, or parameters laid over each other.
enum class ChartKind { kTrend, kTriad, kOverlay };

/// The parameter a load or a live session shows and charts first.
inline constexpr int kFirstShownParameter = 9;

/// What a chart showing `shown` does with one more parameter `index` asked for as an overlay:
/// takes it, has it already, is full (`maxSeries`), has both value axes in use by other units,
/// or cannot take it at all (nothing shown; another beacon type, unless `acrossTypes`: a time
/// axis places the beacons of every type at their times), so that it starts anew.
enum class OverlayVerdict { kAdd, kAlreadyShown, kFull, kNoAxisForUnit, kNewChart };
OverlayVerdict JudgeOverlay(std::span<const int> shown, int index, int maxSeries,
                            bool acrossTypes = false);

/// Rows up to which the category axis spaces its labels by itself, and the divisor of the
/// row count that gives the spacing beyond: R / 50 for the trend chart, R / 40 for the
/// three-axis chart.
inline constexpr int kTrendAutomaticRows = 100;
inline constexpr int kTrendSpacingDivisor = 50;
inline constexpr int kTriadAutomaticRows = 40;
inline constexpr int kTriadSpacingDivisor = 40;

/// `numerator / denominator` (denominator > 0, numerator >= 0) rounded to the nearest whole
/// number, a half going to the even neighbour: 125 / 50 gives 2, 175 / 50 gives 4.
std::int64_t RoundHalfEven(std::int64_t numerator, std::int64_t denominator);

/// Label and tick spacing of the category axis for `rows` rows: nullopt while the axis is
/// automatic (rows <= automaticRows), else rows / divisor rounded half to even.
std::optional<std::int64_t> CategorySpacing(std::int64_t rows, int automaticRows, int divisor);

/// The row label of a record: 8 characters of its receive time from the 12th on (the time
/// of day in "YYYY-MM-DD HH:MM:SS"); fewer where the text is shorter.
std::string_view RowLabel(std::string_view rxTimestamp);

}  // namespace kestrova
