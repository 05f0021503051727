// SPDX-License-Identifier: GPL-3.0-or-later
// Rules of the charts' time axes that do not depend on the chart component: where a line
// through timed points breaks for lack of data, and round UTC ticks for a visible span.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova {

/// A step between neighbouring points is a gap in the data when it is longer than both
/// kGapFactor times the median step and kMinimumGapMs: beacons come every few seconds to a
/// minute during a pass, passes hours apart, so a pause between passes breaks the line while a
/// beacon or two lost within a pass does not.
inline constexpr double kGapFactor = 10.0;
inline constexpr double kMinimumGapMs = 60'000.0;

/// The step between neighbouring points of `times` (ascending, milliseconds) above which a
/// line through them breaks: kGapFactor times the median step, and at least kMinimumGapMs.
double GapLimitMs(std::span<const double> times);
/// The same for whole milliseconds.
double GapLimitMs(std::span<const std::int64_t> times);

/// The indexes at which a line through `times` (ascending, milliseconds) starts anew: 0, and
/// every point after a gap. Empty for no points.
std::vector<std::size_t> SegmentStarts(std::span<const double> times);

/// Ticks of a time axis: round UTC times and their label texts, and the step between them.
struct TimeTicks {
  std::vector<double> positions;  // milliseconds since 1970-01-01 UTC, ascending
  std::vector<std::string> labels;
  std::int64_t stepMs = 0;
};

/// The ticks of the span `firstMs` to `lastMs` (milliseconds since 1970, UTC): the smallest
/// round step (1 ms ... 1 s, 5 s ... 1 h, 6 h, 1 d, 7 d, 14 d, then calendar months and
/// years) that gives at most `maxTicks` ticks, the ticks at multiples of it inside the span.
/// The label shows what the step resolves and no more: HH:MM:SS.mmm below a second, HH:MM:SS
/// below a minute, HH:MM below a day (with MM-DD in front when the span covers more than one
/// day), YYYY-MM-DD from a day on, YYYY-MM for months and YYYY for years. Calendar steps are
/// months long; their stepMs is a mean month's.
TimeTicks MakeTimeTicks(double firstMs, double lastMs, int maxTicks);

/// A text as wide as the widest label MakeTimeTicks gives, in digits, for measuring.
inline constexpr std::string_view kWidestTimeLabel = "00:00:00.000";

}  // namespace kestrova
