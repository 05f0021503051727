// SPDX-License-Identifier: GPL-3.0-or-later
// A series of a million points drawn in a thousand pixel columns: per column the first,
// lowest, highest and last point at their own times ("M4"), so that no single outlier is lost
// the way averages or triangle areas lose it, and the line broken where the data pause.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kestrova {

/// The points of a series a chart draws: indexes into the series (ascending, so in time
/// order) and the indexes into `kept` at which the line starts anew.
struct ReducedSeries {
  std::vector<std::size_t> kept;
  std::vector<std::size_t> segmentStarts;
};

/// The points of (`timesMs`, `values`) (times ascending; NaN values are no points) that a chart
/// of `columns` pixel columns spanning [fromMs, toMs) draws. With no more points in the span
/// than columns, every one; else per column the first, lowest, highest and last. The nearest
/// point before the span and the nearest after it come too, so that the line runs to the
/// chart's edges. The line breaks between two points kept when the series pauses between them
/// for longer than `gapLimitMs`; within one column it is drawn whole, since no pause that fits
/// into a pixel column can be seen. A series that is itself a reduction gives `gapBefore`
/// instead (per point, whether the series it was reduced from paused between the point and
/// the one before it with a value), as its neighbours may lie far apart without a pause.
ReducedSeries ReduceM4(std::span<const std::int64_t> timesMs, std::span<const double> values,
                       double fromMs, double toMs, int columns, double gapLimitMs,
                       std::span<const std::uint8_t> gapBefore = {});

/// The gap limit of a series (GapLimitMs over the times of its points, NaN values left out).
double SeriesGapLimitMs(std::span<const std::int64_t> timesMs, std::span<const double> values);

}  // namespace kestrova
