// SPDX-License-Identifier: GPL-3.0-or-later
// The reduction of a long series to what a chart's pixel columns can show (first, lowest,
// highest and last point of each column at their own times, breaks at pauses), and the time
// ranges the History view offers.
#include "history/series_reduction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <vector>

#include "history/history_range.h"

namespace kestrova {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr std::int64_t kMinute = 60'000;

struct Series {
  std::vector<std::int64_t> times;
  std::vector<double> values;
  void Add(std::int64_t t, double v) {
    times.push_back(t);
    values.push_back(v);
  }
};

std::vector<std::int64_t> KeptTimes(const Series& s, const ReducedSeries& r) {
  std::vector<std::int64_t> out;
  for (const std::size_t k : r.kept) out.push_back(s.times[k]);
  return out;
}

// A span with no more points than columns keeps every point; NaN values are no points; the
// line breaks at a pause of more than the limit, wherever it lies.
TEST(M4Reduction, FewPointsAreAllKeptAndBreakAtPauses) {
  Series s;
  for (int i = 0; i < 5; ++i) s.Add(i * 10'000, i);
  s.Add(50'000, kNaN);
  for (int i = 0; i < 4; ++i) s.Add(10 * kMinute + i * 10'000, 10 + i);
  const double limit = SeriesGapLimitMs(s.times, s.values);
  EXPECT_EQ(limit, 100'000.0);  // 10 times the median step of 10 s
  const ReducedSeries r = ReduceM4(s.times, s.values, 0, 11 * kMinute, 800, limit);
  EXPECT_EQ(r.kept, (std::vector<std::size_t>{0, 1, 2, 3, 4, 6, 7, 8, 9}));
  EXPECT_EQ(r.segmentStarts, (std::vector<std::size_t>{0, 5}));
  // Nothing in an empty span or for nothing at all.
  EXPECT_TRUE(ReduceM4(s.times, s.values, 5, 5, 800, limit).kept.empty());
  EXPECT_TRUE(ReduceM4({}, {}, 0, 1000, 800, limit).kept.empty());
}

// Per column the first, lowest, highest and last point, each once, in time order; a
// column's points stay joined whatever pauses lie inside it; between columns the line
// breaks where the series pauses.
TEST(M4Reduction, EachColumnKeepsItsFirstLowestHighestAndLast) {
  Series s;
  // Column 0 (0..999 ms): five points, lowest at 300, highest at 100.
  s.Add(0, 5);
  s.Add(100, 9);
  s.Add(300, 1);
  s.Add(400, 4);
  s.Add(900, 6);
  // Column 1: one point, right after.
  s.Add(1200, 7);
  // Columns 2 to 6 are empty: a pause. Column 7: three points, the lowest twice.
  s.Add(7000, 3);
  s.Add(7100, 2);
  s.Add(7200, 2);
  const ReducedSeries r = ReduceM4(s.times, s.values, 0, 8000, 8, 1000.0);
  EXPECT_EQ(KeptTimes(s, r), (std::vector<std::int64_t>{0, 100, 300, 900, 1200, 7000, 7100, 7200}));
  EXPECT_EQ(r.segmentStarts, (std::vector<std::size_t>{0, 5}));
}

// Zoomed in, the points just outside the span are kept too, so the line runs to the edges;
// a pause between them and the span still breaks it.
TEST(M4Reduction, NeighboursOutsideTheSpanLeadTheLineToItsEdges) {
  Series s;
  for (int i = 0; i < 100; ++i) s.Add(i * 1000, i % 7);
  ReducedSeries r = ReduceM4(s.times, s.values, 40'500, 60'500, 1000, 10'000.0);
  ASSERT_FALSE(r.kept.empty());
  EXPECT_EQ(s.times[r.kept.front()], 40'000);
  EXPECT_EQ(s.times[r.kept.back()], 61'000);
  EXPECT_EQ(r.kept.size(), 22u);
  EXPECT_EQ(r.segmentStarts, std::vector<std::size_t>{0});
  r = ReduceM4(s.times, s.values, 40'500, 60'500, 1000, 500.0);  // every step a pause
  EXPECT_EQ(r.segmentStarts.size(), r.kept.size());
}

// Random series and spans: whatever the zoom, every column's first, lowest, highest and
// last point is kept and no more than four per column (and the two neighbours).
TEST(M4Reduction, MatchesAPlainCountOfEveryColumn) {
  std::mt19937_64 random(19);
  for (int round = 0; round < 200; ++round) {
    Series s;
    std::int64_t t = 0;
    const int n = std::uniform_int_distribution<int>(1, 3000)(random);
    for (int i = 0; i < n; ++i) {
      t += std::uniform_int_distribution<int>(0, 4000)(random);
      s.Add(t, std::bernoulli_distribution(0.05)(random)
                   ? kNaN
                   : std::uniform_int_distribution<int>(-50, 50)(random));
    }
    const auto end = static_cast<double>(t);
    const double from = std::uniform_real_distribution<double>(-1000.0, end)(random);
    const double to = from + std::uniform_real_distribution<double>(1.0, 2.0 * end + 10)(random);
    const int columns = std::uniform_int_distribution<int>(1, 400)(random);
    const ReducedSeries r = ReduceM4(s.times, s.values, from, to, columns, 20'000.0);
    SCOPED_TRACE(::testing::Message() << "round " << round);
    ASSERT_TRUE(std::is_sorted(r.kept.begin(), r.kept.end()));
    ASSERT_TRUE(std::adjacent_find(r.kept.begin(), r.kept.end()) == r.kept.end());
    for (const std::size_t k : r.kept) ASSERT_FALSE(std::isnan(s.values[k]));
    const std::set<std::size_t> kept(r.kept.begin(), r.kept.end());
    std::size_t inside = 0;
    std::vector<std::vector<std::size_t>> perColumn(static_cast<std::size_t>(columns));
    const double columnsPerMs = columns / (to - from);
    for (std::size_t k = 0; k < s.times.size(); ++k) {
      const double tk = static_cast<double>(s.times[k]);
      if (std::isnan(s.values[k]) || tk < from || tk >= to) continue;
      ++inside;
      const auto c =
          std::min<std::size_t>(static_cast<std::size_t>(std::floor((tk - from) * columnsPerMs)),
                                static_cast<std::size_t>(columns - 1));
      perColumn[c].push_back(k);
    }
    ASSERT_LE(r.kept.size(), std::min<std::size_t>(inside, 4 * std::size_t(columns)) + 2);
    for (const auto& points : perColumn) {
      if (points.empty()) continue;
      const auto lowest = *std::min_element(
          points.begin(), points.end(), [&](auto a, auto b) { return s.values[a] < s.values[b]; });
      const auto highest = *std::max_element(
          points.begin(), points.end(), [&](auto a, auto b) { return s.values[a] < s.values[b]; });
      EXPECT_TRUE(kept.count(points.front()) && kept.count(points.back()));
      EXPECT_TRUE(kept.count(lowest) || std::any_of(points.begin(), points.end(), [&](auto k) {
                    return kept.count(k) && s.values[k] == s.values[lowest];
                  }));
      EXPECT_TRUE(kept.count(highest) || std::any_of(points.begin(), points.end(), [&](auto k) {
                    return kept.count(k) && s.values[k] == s.values[highest];
                  }));
    }
  }
}

// One outlier among a million points, in passes with pauses between them: present in what is
// drawn at every zoom level from the whole series down to a few seconds around it, and
// nothing between a thousand pixel columns grows past four points a column.
TEST(M4Reduction, ASingleSpikeAmongAMillionPointsIsDrawnAtEveryZoom) {
  Series s;
  s.times.reserve(1'000'000);
  s.values.reserve(1'000'000);
  std::mt19937_64 random(7);
  std::normal_distribution<double> noise(7.9, 0.05);
  std::int64_t t = 1'600'000'000'000;
  for (int i = 0; i < 1'000'000; ++i) {
    t += i % 40 == 0 ? 87 * kMinute : 15'000;  // passes of 40 beacons, 15 s apart
    s.Add(t, noise(random));
  }
  const std::size_t spike = 612'345;
  s.values[spike] = 12.5;
  const double limit = SeriesGapLimitMs(s.times, s.values);
  EXPECT_EQ(limit, 150'000.0);
  const double at = static_cast<double>(s.times[spike]);
  double from = static_cast<double>(s.times.front());
  double to = static_cast<double>(s.times.back()) + 1;
  int zooms = 0;
  while (to - from > 2000) {
    const ReducedSeries r = ReduceM4(s.times, s.values, from, to, 1000, limit);
    ASSERT_TRUE(std::binary_search(r.kept.begin(), r.kept.end(), spike))
        << "zoom " << zooms << ": " << from << " .. " << to;
    ASSERT_LE(r.kept.size(), 4002u);
    // Zoom in by a fifth about a point beside the spike, now left, now right, so that it
    // wanders over the columns.
    const double anchor = at + (to - from) * 0.1 * (zooms % 3 - 1);
    from = anchor - (anchor - from) * 0.8;
    to = anchor + (to - anchor) * 0.8;
    ++zooms;
  }
  EXPECT_GT(zooms, 50);
}

TEST(HistoryRanges, PresetsCountBackFromTheNewestBeacon) {
  constexpr std::int64_t kNewest = 1'605'345'125'000;  // 2020-11-14 09:12:05 UTC
  constexpr std::int64_t kPass = kNewest - 9 * kMinute;
  constexpr std::int64_t kDay = 24 * 60 * kMinute;
  struct Case {
    HistoryRangePreset preset;
    HistoryRange expected;
  };
  const Case cases[] = {
      {HistoryRangePreset::kLastPass, {kPass, kNewest + 1}},
      {HistoryRangePreset::kDay, {kNewest - kDay, kNewest + 1}},
      {HistoryRangePreset::kWeek, {kNewest - 7 * kDay, kNewest + 1}},
      {HistoryRangePreset::kMonth, {kNewest - 30 * kDay, kNewest + 1}},
      {HistoryRangePreset::kYear, {kNewest - 365 * kDay, kNewest + 1}},
      {HistoryRangePreset::kEverything, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PresetRange(c.preset, kNewest, kPass), c.expected) << static_cast<int>(c.preset);
  }
  EXPECT_FALSE(PresetRange(HistoryRangePreset::kEverything, kNewest, kPass).Bounded());
}

}  // namespace
}  // namespace kestrova
