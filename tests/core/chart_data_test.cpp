// SPDX-License-Identifier: GPL-3.0-or-later
// Rules of the charts' time axes (gaps, round UTC ticks), the CSV of a chart's data and the
// plain CSV of a beacon type.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "export/plain_csv.h"
#include "presentation/time_axis.h"
#include "telemetry/parameter_catalogue.h"
#include "text/date_time.h"

namespace kestrova {
namespace {

constexpr double kSecond = 1000.0;
constexpr double kMinute = 60 * kSecond;

double At(const char* isoText) {  // "YYYY-MM-DD HH:MM:SS" UTC, in ms
  return static_cast<double>(*ParseDateTimeText(isoText)) * kSecond;
}

// A run of `count` points `step` ms apart from `start`.
void AddRun(std::vector<double>& times, double start, double step, int count) {
  for (int i = 0; i < count; ++i) times.push_back(start + i * step);
}

TEST(TimeAxis, SegmentStarts) {
  struct Case {
    const char* what;
    std::vector<double> times;
    std::vector<std::size_t> starts;
  };
  std::vector<Case> cases;
  cases.push_back({"no points", {}, {}});
  cases.push_back({"one point", {5.0}, {0}});
  {
    Case c{"a pass a minute apart", {}, {0}};
    AddRun(c.times, 0, kMinute, 12);
    cases.push_back(c);
  }
  {
    Case c{"three passes 90 minutes apart", {}, {0, 12, 24}};
    AddRun(c.times, 0, kMinute, 12);
    AddRun(c.times, 100 * kMinute, kMinute, 12);
    AddRun(c.times, 200 * kMinute, kMinute, 12);
    cases.push_back(c);
  }
  {
    // 10 s apart: a 3-minute hole is more than ten steps and more than a minute.
    Case c{"a hole in a dense pass", {}, {0, 20}};
    AddRun(c.times, 0, 10 * kSecond, 20);
    AddRun(c.times, 19 * 10 * kSecond + 3 * kMinute, 10 * kSecond, 20);
    cases.push_back(c);
  }
  {
    // 5 s apart: 55 s is eleven steps but shorter than a minute.
    Case c{"short pause under a minute", {}, {0}};
    AddRun(c.times, 0, 5 * kSecond, 10);
    AddRun(c.times, 9 * 5 * kSecond + 55 * kSecond, 5 * kSecond, 10);
    cases.push_back(c);
  }
  {
    // Many beacons share a second: the median step is 0 and the minute alone decides.
    Case c{"shared seconds", {0, 0, 0, 0, 0, 61 * kSecond, 61 * kSecond, 62 * kSecond}, {0, 5}};
    cases.push_back(c);
  }
  for (const Case& c : cases) EXPECT_EQ(SegmentStarts(c.times), c.starts) << c.what;
}

TEST(TimeAxis, RoundUtcTicks) {
  struct Case {
    const char* what;
    double first, last;
    int maxTicks;
    std::vector<std::string> labels;
    double firstTick;
  };
  const Case cases[] = {
      {"seconds",
       At("2021-03-04 10:00:00"),
       At("2021-03-04 10:00:59") + 500,
       10,
       {"10:00:00", "10:00:10", "10:00:20", "10:00:30", "10:00:40", "10:00:50"},
       At("2021-03-04 10:00:00")},
      {"hours of one day",
       At("2020-11-14 09:12:05"),
       At("2020-11-14 14:17:11"),
       8,
       {"10:00", "11:00", "12:00", "13:00", "14:00"},
       At("2020-11-14 10:00:00")},
      {"hours over midnight carry the date",
       At("2021-03-04 18:00:00"),
       At("2021-03-06 06:00:00"),
       6,
       {"03-05 00:00", "03-05 12:00", "03-06 00:00"},
       At("2021-03-05 00:00:00")},
      {"milliseconds",
       At("2020-11-14 09:12:05"),
       At("2020-11-14 09:12:05") + 950,
       5,
       {"09:12:05.000", "09:12:05.200", "09:12:05.400", "09:12:05.600", "09:12:05.800"},
       At("2020-11-14 09:12:05")},
      {"weeks from a Thursday",
       At("2020-01-01 00:00:00"),
       At("2020-03-01 00:00:00"),
       10,
       {"2020-01-02", "2020-01-09", "2020-01-16", "2020-01-23", "2020-01-30", "2020-02-06",
        "2020-02-13", "2020-02-20", "2020-02-27"},
       At("2020-01-02 00:00:00")},
      {"months of a year and more",
       At("2020-11-14 09:12:05"),
       At("2021-12-01 00:00:00"),
       6,
       {"2021-01", "2021-03", "2021-05", "2021-07", "2021-09", "2021-11"},
       At("2021-01-01 00:00:00")},
      {"years",
       At("2019-02-11 14:24:30"),
       At("2026-07-01 15:31:45"),
       8,
       {"2020", "2021", "2022", "2023", "2024", "2025", "2026"},
       At("2020-01-01 00:00:00")},
      {"a tick on the first instant counts",
       At("2021-03-04 10:00:00"),
       At("2021-03-04 10:00:02"),
       3,
       {"10:00:00", "10:00:01", "10:00:02"},
       At("2021-03-04 10:00:00")},
  };
  for (const Case& c : cases) {
    const TimeTicks t = MakeTimeTicks(c.first, c.last, c.maxTicks);
    EXPECT_EQ(t.labels, c.labels) << c.what;
    ASSERT_EQ(t.positions.size(), t.labels.size()) << c.what;
    ASSERT_FALSE(t.positions.empty()) << c.what;
    EXPECT_EQ(t.positions.front(), c.firstTick) << c.what;
    const bool calendar = t.stepMs >= 28 * 86'400'000LL;  // months differ in length
    for (std::size_t i = 1; i < t.positions.size() && !calendar; ++i) {
      EXPECT_EQ(t.positions[i] - t.positions[i - 1], static_cast<double>(t.stepMs)) << c.what;
    }
  }
}

// Any span: never more ticks than asked for, all inside the span, labels distinct.
TEST(TimeAxis, TicksStayWithinTheirLimits) {
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> start(0.0, 4.0e12);
  std::uniform_real_distribution<double> exponent(0.0, 11.0);
  std::uniform_int_distribution<int> count(1, 20);
  for (int i = 0; i < 2000; ++i) {
    const double first = start(random);
    const double last = first + std::pow(10.0, exponent(random));
    const int maxTicks = count(random);
    const TimeTicks t = MakeTimeTicks(first, last, maxTicks);
    ASSERT_LE(static_cast<int>(t.positions.size()), maxTicks) << first << " " << last;
    for (std::size_t k = 0; k < t.positions.size(); ++k) {
      ASSERT_GE(t.positions[k], first);
      ASSERT_LE(t.positions[k], last);
      if (k > 0) {
        ASSERT_NE(t.labels[k], t.labels[k - 1]);
      }
    }
  }
  EXPECT_TRUE(MakeTimeTicks(10.0, 5.0, 5).positions.empty());
  EXPECT_TRUE(MakeTimeTicks(std::nan(""), 5.0, 5).positions.empty());
}

TEST(ChartCsv, PointsAsPlainCsv) {
  // A single-precision field, a count of tenths and a whole number: values as sent; a
  // beacon of the history has no record number, one of an unknown spacecraft no name.
  const int indexes[] = {9, 6, 2};  // obc_mag_x, obc_temp_a, obc_clock
  const std::vector<ChartCsvRow> rows = {
      {"2020-11-14T09:12:05Z", "LUME-1", 1, 1, {double(-36.018223f), 189 * 0.1, 1605345122.0}},
      {"2020-11-14T09:13:22Z", "AISTECHSAT-2", 1, 2, {std::nullopt, -24 * 0.1, 0.0}},
      {"10:00, \"late\"", "", 1, 7, {2.5, std::nullopt, std::nan("")}},
      {"2020-11-14T09:14:00.250Z", "LUME-1", 1, std::nullopt, {1.0, 2.0, 3.0}},
  };
  EXPECT_EQ(BuildChartCsv(indexes, rows),
            "time,spacecraft,type,record,obc_mag_x,obc_temp_a,obc_clock\r\n"
            "2020-11-14T09:12:05Z,LUME-1,1,1,-36.018223,18.9,1605345122\r\n"
            "2020-11-14T09:13:22Z,AISTECHSAT-2,1,2,,-2.4,0\r\n"
            "\"10:00, \"\"late\"\"\",,1,7,2.5,,\r\n"
            "2020-11-14T09:14:00.250Z,LUME-1,1,,1,2,3\r\n");
  EXPECT_EQ(BuildChartCsv(indexes, {}),
            "time,spacecraft,type,record,obc_mag_x,obc_temp_a,obc_clock\r\n");
}

// Both CSVs for data tools write a value that is no number, or infinite, as an empty field:
// what pandas and R read as a missing value.
TEST(PlainCsv, OneRuleForValuesThatAreNoNumbers) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  struct Case {
    double value;
    const char* field;
  };
  const Case cases[] = {{std::nan(""), ""}, {kInf, ""}, {-kInf, ""}, {-24 * 0.1, "-2.4"}};
  constexpr int kTempAocsA = 174;  // type 5, a count of tenths
  for (const Case& c : cases) {
    std::string field;
    AppendCsvValue(field, kTempAocsA, c.value);
    EXPECT_EQ(field, c.field) << c.value;

    const int indexes[] = {kTempAocsA};
    const std::vector<ChartCsvRow> rows = {{"t", "LUME-1", 5, 1, {c.value}}};
    EXPECT_EQ(
        BuildChartCsv(indexes, rows),
        std::string("time,spacecraft,type,record,temp_aocs_a\r\nt,LUME-1,5,1,") + c.field + "\r\n");

    TelemetryRecord r;
    r.RxTimestamp = "2019-02-12 10:19:47";
    r.SpacecraftId = 65;
    r.ObcTimeMs = 86'400'003;
    r.Values[kTempAocsA] = c.value;
    std::string line;
    AppendPlainCsvLine(line, 5, r);
    const ParameterRange g = ParameterRangeOf(5);
    std::string expected =
        "2019-02-12 10:19:47,2019-02-12T10:19:47Z,1970-01-02T00:00:00.003Z,LUME-1";
    for (int i = g.first; i <= g.last; ++i)
      expected += i == kTempAocsA ? std::string(",") + c.field : ",0";
    EXPECT_EQ(line, expected + "\r\n") << c.value;
  }
  const std::string header = PlainCsvHeader(5);
  EXPECT_EQ(header.find("rx_time,rx_time_utc,obc_time_utc,spacecraft,temp_sun_sensor_xp,"), 0u);
  EXPECT_EQ(header.substr(header.size() - 29), ",temp_ttc_board,temp_ttc_pa\r\n");
}

}  // namespace
}  // namespace kestrova
