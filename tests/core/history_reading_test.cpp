// SPDX-License-Identifier: GPL-3.0-or-later
// What the History view reads from the history: several parameters of a type over a range
// (in order, however the frames were recorded), a range page by page, counts, the time span
// and the last pass of a spacecraft, one beacon with its receptions, and whether another
// program has written since.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "history/history_export.h"
#include "history/history_store.h"
#include "history_test_support.h"

namespace kestrova {
namespace {

using test::BeaconFrame;

constexpr std::int64_t kT0 = 1605345125000;  // 2020-11-14 09:12:05 UTC
constexpr std::int64_t kMinute = 60'000;

HistoryRxTime At(std::int64_t ms) { return HistoryRxTime::FromMs(ms); }

class HistoryReadingTest : public ::testing::Test {
 protected:
  // Two passes of LUME-1 (types 2 and 3 in turn, 20 s apart), the second one recorded first
  // so that frames are not in time order; AISTECHSAT-2 in between; an undated LUME-1 beacon.
  void SetUp() override {
    ASSERT_EQ(store.Open(file).status, HistoryOpenStatus::kOk);
    HistoryRecorder rec(store, "second pass.kss");
    std::uint8_t seed = 1;
    for (const std::int64_t start : {kT0 + 100 * kMinute, kT0}) {
      for (int i = 0; i < 12; ++i) {
        const int type = i % 3 == 2 ? 3 : 2;
        ASSERT_TRUE(
            rec.Add(BeaconFrame(type, test::kLumeWord, 167, seed++), At(start + i * 20'000)));
      }
    }
    for (int i = 0; i < 5; ++i) {
      ASSERT_TRUE(rec.Add(BeaconFrame(2, test::kAistechsatWord, 167, seed++),
                          At(kT0 + 50 * kMinute + i * 10'000)));
    }
    ASSERT_TRUE(rec.Add(BeaconFrame(2, test::kLumeWord, 167, seed++), HistoryRxTime::FromText("")));
    ASSERT_TRUE(rec.Commit());
  }

  // Every beacon of `query` as ForEachBeacon gives it.
  std::vector<HistoryBeacon> All(const HistoryQuery& query, const HistoryPage& page = {}) {
    std::vector<HistoryBeacon> rows;
    EXPECT_TRUE(store.ForEachBeacon(
        query, [&](const HistoryBeacon& b) { rows.push_back(b); }, page));
    return rows;
  }

  test::ScratchDir dir;
  std::filesystem::path file = dir.path() / "history.sqlite";
  HistoryStore store;
  const int voltage = IndexOfKey("eps_battery_voltage");
  const int current = IndexOfKey("eps_current_in_0");
};

// Several parameters of a type in one read, oldest first, over any range, equal to the
// beacons ForEachBeacon reads; whether the range is read through the time index or in the
// stored order does not show.
TEST_F(HistoryReadingTest, SeriesOfSeveralParametersInTimeOrder) {
  const int both[] = {voltage, current};
  struct Case {
    const char* what;
    std::optional<std::int64_t> from, to;
  };
  const Case cases[] = {
      {"everything", {}, {}},
      {"most of it", kT0 - 1, kT0 + 200 * kMinute},
      {"one minute of a pass", kT0 + 100 * kMinute + 20'000, kT0 + 101 * kMinute + 20'000},
      {"nothing", kT0 + 30 * kMinute, kT0 + 31 * kMinute},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<HistorySeries> series = store.Series("LUME-1", both, c.from, c.to);
    ASSERT_TRUE(series) << store.Error();
    HistoryQuery query{"LUME-1", c.from, c.to, {2}, {voltage, current}};
    std::vector<HistoryBeacon> expected;
    for (const HistoryBeacon& b : All(query)) {
      if (b.rxTimeMs) expected.push_back(b);  // a series holds dated beacons only
    }
    ASSERT_EQ(series->Size(), expected.size());
    EXPECT_EQ(series->type, 2);
    for (std::size_t k = 0; k < expected.size(); ++k) {
      EXPECT_EQ(series->timesMs[k], *expected[k].rxTimeMs);
      EXPECT_EQ(series->frameIds[k], expected[k].frameId);
      EXPECT_EQ(series->values[0][k], expected[k].values[0].value_or(std::nan("")));
      EXPECT_EQ(series->values[1][k], expected[k].values[1].value_or(std::nan("")));
    }
    const auto points = store.ParameterSeries("LUME-1", voltage, c.from, c.to);
    ASSERT_TRUE(points);
    ASSERT_EQ(points->size(), expected.size());
  }
  const std::optional<HistorySeries> all = store.Series("LUME-1", both);
  ASSERT_TRUE(all);
  EXPECT_EQ(all->Size(), 16u);
  EXPECT_TRUE(std::is_sorted(all->timesMs.begin(), all->timesMs.end()));
  EXPECT_EQ(all->timesMs.front(), kT0);
  // Parameters of two types are two series.
  const int mixed[] = {voltage, IndexOfKey("obc_temp_a")};
  EXPECT_FALSE(store.Series("LUME-1", mixed));
  EXPECT_FALSE(store.Error().empty());
}

// A series long enough to be read in two halves at once is the same series as the beacons
// read one by one: nothing lost or doubled where the halves meet, in time order though the
// frames were not recorded in it. While the store's own connection holds beacons it has not
// committed, the series holds them too.
TEST(HistoryLongSeries, ReadInHalvesIsTheWholeSeriesInOrder) {
  test::ScratchDir dir;
  const std::filesystem::path file = dir.path() / "history.sqlite";
  HistoryStore store;
  ASSERT_EQ(store.Open(file).status, HistoryOpenStatus::kOk);
  const int voltage = IndexOfKey("eps_battery_voltage");
  constexpr int kBeacons = kHistorySplitFrameSpan + 1000;
  const auto frame = [](int k) {
    test::Bytes bytes = BeaconFrame(2, test::kLumeWord, 167);
    for (int b = 0; b < 4; ++b) bytes[40 + b] = static_cast<std::uint8_t>(k >> (8 * b));
    return bytes;
  };
  HistoryRecorder rec(store, "long.kss", 0);
  for (int k = 0; k < kBeacons; ++k) {
    // Frames in a scrambled time order, two of them at the same time.
    const std::int64_t second = (static_cast<std::int64_t>(k) * 7919) % (kBeacons - 1);
    ASSERT_TRUE(rec.Add(frame(k), At(kT0 + second * 1000)));
  }
  ASSERT_TRUE(rec.Commit());

  HistoryStore reader;
  ASSERT_EQ(reader.Open(file, HistoryAccess::kReadOnly).status, HistoryOpenStatus::kOk);
  std::vector<HistoryBeacon> expected;
  ASSERT_TRUE(reader.ForEachBeacon({"LUME-1", {}, {}, {2}, {voltage}},
                                   [&](const HistoryBeacon& b) { expected.push_back(b); }));
  ASSERT_EQ(expected.size(), static_cast<std::size_t>(kBeacons));
  for (HistoryStore* s : {&reader, &store}) {
    const std::optional<HistorySeries> series = s->Series("LUME-1", std::vector<int>{voltage});
    ASSERT_TRUE(series) << s->Error();
    ASSERT_EQ(series->Size(), expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k) {
      ASSERT_EQ(series->frameIds[k], expected[k].frameId) << k;
      ASSERT_EQ(series->timesMs[k], *expected[k].rxTimeMs) << k;
      ASSERT_EQ(series->values[0][k], *expected[k].values[0]) << k;
    }
  }

  ASSERT_TRUE(rec.Add(frame(kBeacons), At(kT0 + 100'000'000)));  // not committed
  const std::optional<HistorySeries> writing = store.Series("LUME-1", std::vector<int>{voltage});
  ASSERT_TRUE(writing) << store.Error();
  EXPECT_EQ(writing->Size(), expected.size() + 1);
  EXPECT_EQ(writing->timesMs.back(), kT0 + 100'000'000);
  EXPECT_EQ(reader.Series("LUME-1", std::vector<int>{voltage})->Size(), expected.size());
}

// A range read page by page, each after the last row of the one before, is the range read
// whole, undated beacons (last) included.
TEST_F(HistoryReadingTest, PagesJoinToTheWholeRange) {
  for (const std::optional<std::int64_t> from :
       {std::optional<std::int64_t>(), std::optional(kT0 + kMinute)}) {
    HistoryQuery query{"LUME-1", from, {}, {2}, {voltage}};
    const std::vector<HistoryBeacon> whole = All(query);
    ASSERT_EQ(store.CountBeacons("LUME-1", 2, from, {}), static_cast<std::int64_t>(whole.size()));
    std::vector<HistoryBeacon> paged;
    HistoryPage page{{}, 3};
    for (int n = 0; n < 20; ++n) {
      const std::vector<HistoryBeacon> rows = All(query, page);
      paged.insert(paged.end(), rows.begin(), rows.end());
      if (rows.size() < 3) break;
      page.after = HistoryRowKey{rows.back().rxTimeMs, rows.back().frameId};
    }
    ASSERT_EQ(paged.size(), whole.size());
    for (std::size_t k = 0; k < whole.size(); ++k) EXPECT_EQ(paged[k].frameId, whole[k].frameId);
    EXPECT_EQ(whole.back().rxTimeMs.has_value(), from.has_value());  // undated only unbounded
  }
}

// Which spacecraft the history holds beacons of, from when to when, and where the newest pass
// of each begins: going back from its newest beacon to a pause of more than 30 minutes.
TEST_F(HistoryReadingTest, SpansAndLastPasses) {
  EXPECT_EQ(store.SpacecraftWithBeacons(), (std::vector<std::string>{"AISTECHSAT-2", "LUME-1"}));
  const auto lume = store.BeaconTimeSpan("LUME-1");
  ASSERT_TRUE(lume);
  EXPECT_EQ(lume->first, kT0);
  EXPECT_EQ(lume->second, kT0 + 100 * kMinute + 11 * 20'000);
  EXPECT_EQ(store.LastPassStart("LUME-1", 30 * kMinute), kT0 + 100 * kMinute);
  EXPECT_EQ(store.LastPassStart("LUME-1", 120 * kMinute), kT0);  // no pause that long
  EXPECT_EQ(store.LastPassStart("AISTECHSAT-2", 30 * kMinute), kT0 + 50 * kMinute);
  EXPECT_FALSE(store.BeaconTimeSpan("unknown"));
  EXPECT_TRUE(store.Error().empty());
  EXPECT_FALSE(store.LastPassStart("unknown", 30 * kMinute));
  EXPECT_TRUE(store.Error().empty());
}

// A beacon by its frame, with every value of its type, and each of its receptions: time,
// station and the source it came from.
TEST_F(HistoryReadingTest, OneBeaconWithItsReceptions) {
  const std::vector<HistoryBeacon> rows = All({"LUME-1", kT0, kT0 + kMinute, {2}, {}});
  ASSERT_FALSE(rows.empty());
  const HistoryBeacon& first = rows.front();
  {
    HistoryRecorder rec(store, "https://db.satnogs.org export");
    const test::Bytes frame = BeaconFrame(2, test::kLumeWord, 167, 13);  // the same bytes again
    ASSERT_TRUE(rec.Add(frame, At(kT0 + 1500), "2345 - PARTNER"));
  }
  const std::optional<HistoryBeacon> beacon = store.BeaconOfFrame(first.frameId);
  ASSERT_TRUE(beacon) << store.Error();
  EXPECT_EQ(beacon->type, 2);
  EXPECT_EQ(beacon->spacecraft, "LUME-1");
  EXPECT_EQ(beacon->rxTimeMs, kT0);
  EXPECT_EQ(beacon->values, first.values);
  const auto receptions = store.Receptions(first.frameId);
  ASSERT_TRUE(receptions);
  ASSERT_EQ(receptions->size(), 2u);
  EXPECT_EQ((*receptions)[0].rxTimeMs, kT0);
  EXPECT_EQ((*receptions)[0].station, "");
  EXPECT_EQ((*receptions)[0].source, "second pass.kss");
  EXPECT_EQ((*receptions)[1].rxTimeMs, kT0 + 1500);
  EXPECT_EQ((*receptions)[1].station, "2345 - PARTNER");
  EXPECT_EQ((*receptions)[1].source, "https://db.satnogs.org export");
  EXPECT_FALSE(store.BeaconOfFrame(1'000'000));
  EXPECT_TRUE(store.Error().empty());
}

// Another connection's commit changes the data version; reading does not.
TEST_F(HistoryReadingTest, DataVersionTellsOfAnotherWriter) {
  HistoryStore reader;
  ASSERT_EQ(reader.Open(file, HistoryAccess::kReadOnly).status, HistoryOpenStatus::kOk);
  const auto before = reader.DataVersion();
  ASSERT_TRUE(before);
  ASSERT_TRUE(reader.Series("LUME-1", std::vector<int>{voltage}));
  EXPECT_EQ(reader.DataVersion(), before);
  {
    HistoryRecorder rec(store, "live");
    ASSERT_TRUE(rec.Add(BeaconFrame(2, test::kLumeWord, 167, 99), At(kT0 + 300 * kMinute)));
  }
  EXPECT_NE(reader.DataVersion(), before);
  EXPECT_EQ(reader.BeaconTimeSpan("LUME-1")->second, kT0 + 300 * kMinute);
}

}  // namespace
}  // namespace kestrova
