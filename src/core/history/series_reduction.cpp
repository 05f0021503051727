// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/series_reduction.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "presentation/time_axis.h"

namespace kestrova {

namespace {

// Marks an unset index in a column; no series index can reach it.
constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// The points of one pixel column.
struct Column {
  // Indexes into the series: the column's first, lowest, highest and last points; all kNone until
  // the first Add.
  std::size_t first = kNone, low = kNone, high = kNone, last = kNone;
  // Points must come in index order, so `last` is always the newest added.
  void Add(std::size_t k, std::span<const double> values) {
    if (first == kNone) {
      first = low = high = k;
    } else {
      // The earliest of equal values: the outlier's own beacon, not a later repeat of it.
      if (values[k] < values[low]) low = k;
      if (values[k] > values[high]) high = k;
    }
    last = k;
  }
};

}  // namespace

// Only times of non-NaN values count, and only as far as the shorter span reaches.
double SeriesGapLimitMs(std::span<const std::int64_t> timesMs, std::span<const double> values) {
  std::vector<std::int64_t> times;
  times.reserve(timesMs.size());
  for (std::size_t k = 0; k < timesMs.size() && k < values.size(); ++k) {
    if (!std::isnan(values[k])) times.push_back(timesMs[k]);
  }
  return GapLimitMs(std::span<const std::int64_t>(times));
}

ReducedSeries ReduceM4(std::span<const std::int64_t> timesMs, std::span<const double> values,
                       double fromMs, double toMs, int columns, double gapLimitMs,
                       std::span<const std::uint8_t> gapBefore) {
  ReducedSeries out;
  const std::size_t n = std::min(timesMs.size(), values.size());
  // Also returns empty when toMs is not above fromMs, or either bound is NaN.
  if (n == 0 || !(toMs > fromMs)) return out;
  columns = std::max(columns, 1);
  // First index at or after fromMs; binary search, so timesMs must ascend.
  const auto begin = static_cast<std::size_t>(
      std::lower_bound(timesMs.begin(), timesMs.begin() + static_cast<std::ptrdiff_t>(n), fromMs,
                       [](std::int64_t t, double v) { return static_cast<double>(t) < v; }) -
      timesMs.begin());
  // First index at or after toMs, so the span is [fromMs, toMs).
  const auto end = static_cast<std::size_t>(
      std::lower_bound(timesMs.begin() + static_cast<std::ptrdiff_t>(begin),
                       timesMs.begin() + static_cast<std::ptrdiff_t>(n), toMs,
                       [](std::int64_t t, double v) { return static_cast<double>(t) < v; }) -
      timesMs.begin());

  std::vector<std::size_t>& kept = out.kept;
  // The column of each point kept; every point has one of its own unless reduced.
  std::vector<long> keptColumn;
  // The point before the span.
  for (std::size_t k = begin; k-- > 0;) {
    // The nearest non-NaN point before the span, kept so the line enters from off-screen; column
    // -1 differs from every column inside.
    if (!std::isnan(values[k])) {
      kept.push_back(k);
      keptColumn.push_back(-1);
      break;
    }
  }
  std::size_t inside = 0;
  for (std::size_t k = begin; k < end; ++k) inside += std::isnan(values[k]) ? 0 : 1;
  // Few enough points to draw all: each keeps its own index as column, so a break can fall between
  // any two.
  if (inside <= static_cast<std::size_t>(columns)) {
    for (std::size_t k = begin; k < end; ++k) {
      if (std::isnan(values[k])) continue;
      kept.push_back(k);
      keptColumn.push_back(static_cast<long>(k));
    }
  } else {
    // Columns per millisecond, e.g. 10 columns over 0..1000 ms gives 0.01, so a point at 250 ms
    // lands in column floor(2.5) = 2.
    const double perColumn = static_cast<double>(columns) / (toMs - fromMs);
    Column column;
    long current = -1;
    // Sorting restores series order, and skipping repeats leaves one to four points per column.
    const auto flush = [&] {
      if (column.first == kNone) return;
      std::array<std::size_t, 4> four = {column.first, column.low, column.high, column.last};
      std::sort(four.begin(), four.end());
      for (std::size_t i = 0; i < four.size(); ++i) {
        if (i > 0 && four[i] == four[i - 1]) continue;
        kept.push_back(four[i]);
        keptColumn.push_back(current);
      }
      column = Column{};
    };
    for (std::size_t k = begin; k < end; ++k) {
      if (std::isnan(values[k])) continue;
      const long c = std::clamp(
          static_cast<long>(std::floor((static_cast<double>(timesMs[k]) - fromMs) * perColumn)), 0L,
          static_cast<long>(columns - 1));
      // Times ascend, so columns only grow and each is flushed once.
      if (c != current) {
        flush();
        current = c;
      }
      column.Add(k, values);
    }
    flush();
  }
  // The point after the span.
  for (std::size_t k = end; k < n; ++k) {
    if (!std::isnan(values[k])) {
      kept.push_back(k);
      // Column n matches no index inside, nor any column, since here n exceeds the column count.
      keptColumn.push_back(static_cast<long>(n));
      break;
    }
  }

  // Breaks: between neighbouring points of different columns whose step is a gap (kept
  // points of different columns are neighbours among the series' points).
  if (kept.empty()) return out;
  out.segmentStarts.push_back(0);
  for (std::size_t i = 1; i < kept.size(); ++i) {
    // Points of one column are drawn joined, never broken.
    if (keptColumn[i] == keptColumn[i - 1]) continue;
    const double step =
        static_cast<double>(timesMs[kept[i]]) - static_cast<double>(timesMs[kept[i - 1]]);
    // A gapBefore entry for the point decides when it has one; otherwise the step is compared with
    // gapLimitMs.
    const bool pause = kept[i] < gapBefore.size() ? gapBefore[kept[i]] != 0 : step > gapLimitMs;
    if (pause) out.segmentStarts.push_back(i);
  }
  return out;
}

}  // namespace kestrova
