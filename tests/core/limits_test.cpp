// SPDX-License-Identifier: GPL-3.0-or-later
// Limit sets and the limit state machine: the rules of bands, persistence and stale marking,
// per-spacecraft entries, the validator's messages, and periods over a stored history.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "limits/limit_machine.h"
#include "limits/limit_set.h"
#include "test_support.h"
#include "text/date_time.h"

namespace kestrova {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr int kBattery = IndexOfKey("eps_battery_voltage");  // type 2
constexpr int kCurrent = IndexOfKey("eps_current_system");   // type 2
constexpr int kTempA = IndexOfKey("obc_temp_a");             // type 1
constexpr int kLume = 65;
constexpr int kAistech = 1;

std::shared_ptr<const LimitSet> Limits(const std::string& yaml) {
  LimitsLoadResult r = ParseLimits(yaml);
  std::string issues;
  for (const LimitsIssue& i : r.issues) issues += FormatLimitsIssue("f", i) + "\n";
  EXPECT_TRUE(r.ok()) << yaml << "\n" << issues;
  return r.limits;
}

// Issues as "LINE:COLUMN: message" lines.
std::vector<std::string> Issues(const std::string& yaml) {
  const LimitsLoadResult r = ParseLimits(yaml);
  EXPECT_FALSE(r.ok()) << yaml;
  std::vector<std::string> out;
  for (const LimitsIssue& i : r.issues) {
    out.push_back(std::to_string(i.line) + ":" + std::to_string(i.column) + ": " + i.message);
  }
  return out;
}

char Letter(LimitState s) {
  switch (s) {
    case LimitState::kGreen:
      return 'G';
    case LimitState::kYellow:
      return 'Y';
    case LimitState::kRed:
      return 'R';
    default:
      return '?';
  }
}

TEST(LimitMachine, BandsPersistenceAndRuns) {
  const LimitBand red{0, 100};
  const LimitBand yellow{10, 90};
  struct Case {
    const char* name;
    ParameterLimits limits;
    std::vector<double> values;
    const char* states;  // after each sample
  };
  const Case cases[] = {
      // A value on a limit is inside it: 90 green, 100 yellow, 10 green.
      {"bands", {red, yellow, 1}, {50, 95, 105, 90, 100, -1, 10, 0}, "GYRGYRGY"},
      {"red only, no low end", {LimitBand{-kInf, 100}, {}, 1}, {-1e9, 100, 100.5, 7}, "GGRG"},
      {"yellow only", {{}, LimitBand{-kInf, 5}, 1}, {6, 1e6, 5}, "YYG"},
      {"a lone sample is filtered", {red, yellow, 2}, {95, 50, 95, 95}, "GGGY"},
      {"a red run skips yellow", {red, yellow, 2}, {105, 105}, "GR"},
      // Yellow then red: the mixed run moves to yellow, the red samples then make their own.
      {"mixed run moves to yellow", {red, yellow, 2}, {95, 105, 105}, "GYR"},
      {"red then yellow is yellow", {red, yellow, 2}, {105, 95, 50}, "GYY"},
      {"red needs its own run", {red, yellow, 3}, {95, 105, 95, 105, 105, 105}, "GGYYYR"},
      // Back to green is a change too, after a run of its own; green and yellow mixed from red
      // move to yellow.
      {"back to green", {red, yellow, 2}, {105, 105, 50, 50}, "GRRG"},
      {"down through yellow", {red, yellow, 2}, {105, 105, 95, 50, 50}, "GRRYG"},
      {"from yellow, red and green cancel", {red, yellow, 2}, {95, 95, 105, 50, 105, 50}, "GYYYYY"},
      // NaN is no sample: it neither counts nor breaks a run.
      {"NaN skipped", {red, yellow, 2}, {95, kNaN, 95, kNaN}, "GGYY"},
      {"NaN alone", {red, yellow, 1}, {kNaN, kNaN}, "GG"},
      {"infinities are values", {red, yellow, 1}, {kInf, 50, -kInf}, "RGR"},
      {"no end on either side", {LimitBand{}, {}, 1}, {kInf, -kInf, 0}, "GGG"},
  };
  for (const Case& c : cases) {
    LimitMachine m;
    std::string got;
    for (double v : c.values) {
      const LimitState before = m.State();
      const LimitMachine::Step step = m.Feed(c.limits, v);
      EXPECT_EQ(step.from, before) << c.name;
      EXPECT_EQ(step.to, m.State()) << c.name;
      got += Letter(m.State());
    }
    EXPECT_EQ(got, c.states) << c.name;
  }
}

TEST(LimitMachine, LimitCrossed) {
  const ParameterLimits l{LimitBand{0, 100}, LimitBand{10, kInf}, 1};
  struct Case {
    double value;
    std::optional<CrossedLimit> crossed;
  };
  const Case cases[] = {
      {50, std::nullopt},
      {1e9, CrossedLimit{LimitState::kRed, true, 100}},
      {100, std::nullopt},
      {5, CrossedLimit{LimitState::kYellow, false, 10}},
      {-0.5, CrossedLimit{LimitState::kRed, false, 0}},
      {kNaN, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(LimitCrossed(l, c.value), c.crossed) << c.value;
}

// A type-2 (or type-1) beacon with `value` in parameter `index`.
TelemetryRecord Beacon(int spacecraft, const char* rx, int index, double value,
                       std::int64_t obcMs = 0) {
  TelemetryRecord r;
  r.SpacecraftId = static_cast<std::int16_t>(spacecraft);
  r.RxTimestamp = rx;
  r.ObcTimeMs = obcMs;
  r.Values[index] = value;
  return r;
}

constexpr const char* kBatteryLimits = R"(
eps_battery_voltage:
  red: [7000, 8400]
  yellow: [7400, 8300]
  persistence: 2
spacecraft:
  LUME-1:
    eps_battery_voltage: {yellow: [7500, 8300], persistence: 1}
)";

TEST(LimitChecker, SpacecraftEntriesAndTheChangesReported) {
  LimitChecker checker(Limits(kBatteryLimits));
  std::vector<LimitChange> changes;
  // 7450: yellow for LUME-1 (its own band) after one sample, green elsewhere.
  EXPECT_EQ(
      checker.FeedBeacon(2, Beacon(kLume, "2024-03-01 10:00:00", kBattery, 7450, 5), &changes), 1u);
  checker.FeedBeacon(2, Beacon(kAistech, "2024-03-01 10:00:01", kBattery, 7450), &changes);
  checker.FeedBeacon(2, Beacon(7, "2024-03-01 10:00:02", kBattery, 7450), &changes);
  // AISTECHSAT-2 with persistence 2: red at the second sample, reported with its time and value.
  checker.FeedBeacon(2, Beacon(kAistech, "2024-03-01 10:00:10", kBattery, 6900), &changes);
  checker.FeedBeacon(2, Beacon(kAistech, "2024-03-01 10:00:20", kBattery, 6800, 77), &changes);
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0].spacecraftId, kLume);
  EXPECT_EQ(changes[0].type, 2);
  EXPECT_EQ(changes[0].index, kBattery);
  EXPECT_EQ(changes[0].value, 7450);
  EXPECT_EQ(changes[0].from, LimitState::kGreen);
  EXPECT_EQ(changes[0].to, LimitState::kYellow);
  EXPECT_EQ(changes[0].rxTimeMs, 1709287200000);
  EXPECT_EQ(changes[0].obcTimeMs, 5);
  EXPECT_EQ(changes[1].spacecraftId, kAistech);
  EXPECT_EQ(changes[1].value, 6800);
  EXPECT_EQ(changes[1].to, LimitState::kRed);
  EXPECT_EQ(changes[1].rxTimeMs, 1709287220000);
  EXPECT_EQ(changes[1].obcTimeMs, 77);

  EXPECT_EQ(checker.State(kLume, kBattery), LimitState::kYellow);
  EXPECT_EQ(checker.State(7, kBattery), LimitState::kGreen);
  EXPECT_EQ(checker.State(kAistech, kBattery), LimitState::kRed);
  EXPECT_EQ(checker.State(kAistech, kCurrent), LimitState::kNoLimit);
  EXPECT_EQ(checker.State(99, kBattery), LimitState::kGreen);  // never seen
  EXPECT_EQ(checker.WorstReached(), LimitState::kRed);

  const LimitStatus s = checker.Status(kAistech, kBattery);
  EXPECT_EQ(s.samples, 3u);
  EXPECT_EQ(s.lastValue, 6800);
  EXPECT_EQ(s.sinceMs, 1709287220000);
  EXPECT_EQ(s.samplesInState, 1u);
  EXPECT_EQ(checker.OutOfOrderBeacons(), 0u);

  // A beacon received before one read earlier is still fed, and counted.
  checker.FeedBeacon(2, Beacon(kAistech, "2024-03-01 09:00:00", kBattery, 8000));
  checker.FeedBeacon(2, Beacon(kAistech, "not a time", kBattery, 8000));
  EXPECT_EQ(checker.OutOfOrderBeacons(), 1u);
  EXPECT_EQ(checker.State(kAistech, kBattery), LimitState::kGreen);
  EXPECT_EQ(checker.Status(kAistech, kBattery).lastTimeMs, kNoTime);

  checker.Reset();
  EXPECT_EQ(checker.State(kAistech, kBattery), LimitState::kGreen);
  EXPECT_EQ(checker.WorstReached(), LimitState::kGreen);
}

TEST(LimitChecker, StaleAfterTheFileTimeOrTwiceTheMedianInterval) {
  struct Case {
    const char* name;
    std::string yaml;
    std::vector<const char*> times;  // receive times of type-2 beacons of LUME-1
    std::optional<std::int64_t> staleAfterMs;
  };
  const std::string limits = "eps_battery_voltage: {red: [7000, 8400]}\n";
  const Case cases[] = {
      {"from the file", limits + "stale_after_s: 90.5\n", {"2024-03-01 10:00:00"}, 90500},
      {"one beacon: no interval yet", limits, {"2024-03-01 10:00:00"}, std::nullopt},
      // Intervals 10, 10, 600 (a gap), and none for a repeated second: median 10.
      {"median",
       limits,
       {"2024-03-01 10:00:00", "2024-03-01 10:00:10", "2024-03-01 10:00:10", "2024-03-01 10:00:20",
        "2024-03-01 10:10:20"},
       20000},
  };
  for (const Case& c : cases) {
    LimitChecker checker(Limits(c.yaml));
    std::int64_t last = 0;
    for (const char* t : c.times) {
      checker.FeedBeacon(2, Beacon(kLume, t, kBattery, 8500));
      last = *ParseDateTimeText(t) * 1000;
    }
    EXPECT_EQ(checker.StaleAfterMs(kLume, 2), c.staleAfterMs) << c.name;
    EXPECT_EQ(checker.StaleAfterMs(kLume, 1),
              c.yaml.find("stale") != std::string::npos ? c.staleAfterMs : std::nullopt)
        << c.name;
    const LimitState state = LimitState::kRed;  // 8500 is above the red band
    const std::int64_t after = c.staleAfterMs.value_or(1'000'000'000);
    EXPECT_EQ(checker.DisplayState(kLume, kBattery, last + after), state) << c.name;
    EXPECT_EQ(checker.DisplayState(kLume, kBattery, last + after + 1),
              c.staleAfterMs ? LimitState::kStale : state)
        << c.name;
    // Staleness is the age of the value, limit or not; the state behind it stays.
    EXPECT_EQ(checker.DisplayState(kLume, kCurrent, last + after + 1),
              c.staleAfterMs ? LimitState::kStale : LimitState::kNoLimit)
        << c.name;
    EXPECT_EQ(checker.State(kLume, kBattery), LimitState::kRed) << c.name;
    // Nothing of type 1 came: not stale, whatever the time.
    EXPECT_EQ(checker.DisplayState(kLume, kTempA, last + 1'000'000'000), LimitState::kNoLimit);
  }
}

TEST(LimitSet, EntriesMergedFieldByField) {
  const auto set = Limits(R"(
# comment
eps_battery_voltage:
  red: [7000, 8400]
  yellow: [7400, 8300]
  persistence: 3
obc_temp_a: {red: [-20, null], yellow: [null, 50]}
eps_current_system: {persistence: 2}
spacecraft:
  LUME-1:
    eps_battery_voltage: {yellow: [7500, 8300]}
    obc_temp_a: {red: null}
  AISTECHSAT-2:
    eps_current_system: {red: [+1e2, 5E2]}
stale_after_s: 600
)");
  ASSERT_TRUE(set);
  const ParameterLimits global{LimitBand{7000, 8400}, LimitBand{7400, 8300}, 3};
  EXPECT_EQ(*set->For(kAistech, kBattery), global);
  EXPECT_EQ(*set->For(3, kBattery), global);
  EXPECT_EQ(*set->For(kLume, kBattery),
            (ParameterLimits{LimitBand{7000, 8400}, LimitBand{7500, 8300}, 3}));
  EXPECT_EQ(*set->For(kAistech, kTempA),
            (ParameterLimits{LimitBand{-20, kInf}, LimitBand{-kInf, 50}, 1}));
  EXPECT_EQ(*set->For(kLume, kTempA), (ParameterLimits{{}, LimitBand{-kInf, 50}, 1}));
  // A persistence alone is no limit, until a spacecraft's entry adds a band.
  EXPECT_EQ(set->For(kLume, kCurrent), nullptr);
  EXPECT_EQ(*set->For(kAistech, kCurrent), (ParameterLimits{LimitBand{100, 500}, {}, 2}));
  EXPECT_EQ(set->For(kLume, 0), nullptr);
  EXPECT_EQ(set->For(kLume, kParameterCount), nullptr);
  EXPECT_EQ(set->StaleAfterMs(), 600000);
  EXPECT_EQ(set->LimitedCount(), 2 + 2 + 3);
}

TEST(LimitSet, ExampleFileIsAccepted) {
  const LimitsLoadResult r =
      LoadLimitsFile(std::filesystem::path(KESTROVA_SOURCE_DIR) / "docs/limits.example.yaml");
  for (const LimitsIssue& i : r.issues) ADD_FAILURE() << FormatLimitsIssue("example", i);
  ASSERT_TRUE(r.ok());
  EXPECT_GT(r.limits->LimitedCount(), 0);
  EXPECT_NE(r.limits->For(kLume, kBattery), r.limits->For(kAistech, kBattery));
}

TEST(LimitSet, EveryFaultWithItsPlace) {
  struct Case {
    const char* yaml;
    std::vector<std::string> issues;
  };
  const Case cases[] = {
      {"eps_battery_voltag: {red: [1, 2]}\n",
       {"1:1: unknown key 'eps_battery_voltag'; did you mean 'eps_battery_voltage'?"}},
      {"x: 1\n", {"1:1: unknown key 'x'"}},
      {"sw_version: {red: [1, 2]}\n",
       {"1:1: unknown key 'sw_version': not a numeric parameter; limits apply to the keys that "
        "'kestrova-cli parameters' lists"}},
      {"obc_temp_a:\n  red: [60, -20]\n", {"2:8: obc_temp_a: red low 60 is above its high -20"}},
      {"obc_temp_a:\n  red: [-20, 60]\n  yellow: [-30, 70]\n",
       {"3:11: obc_temp_a: yellow low -30 lies outside red [-20, 60] (line 2)",
        "3:11: obc_temp_a: yellow high 70 lies outside red [-20, 60] (line 2)"}},
      // A null yellow end is no limit on that side: it may lie anywhere.
      {"obc_temp_a: {red: [-20, 60], yellow: [70, null]}\n",
       {"1:38: obc_temp_a: yellow low 70 lies outside red [-20, 60]"}},
      {"obc_temp_a: {red: [abc, \"60\"], yellow: [.inf, [1]]}\n",
       {"1:20: obc_temp_a: red low is 'abc', not a number",
        "1:25: obc_temp_a: red high is '60', not a number",
        "1:41: obc_temp_a: yellow low is '.inf', not a number",
        "1:47: obc_temp_a: yellow high is a list, not a number"}},
      {"obc_temp_a: {red: [1, 2, 3]}\nobc_temp_b: {red: 5}\n",
       {"1:19: obc_temp_a: red takes [low, high] (null for an end without a limit)",
        "2:19: obc_temp_b: red takes [low, high] (null for an end without a limit)"}},
      {"obc_temp_a: {persistence: 0}\nobc_temp_b: {persistence: 1.5}\n"
       "eps_temp_1: {persistence: 1001}\neps_temp_2: {persistance: 2}\n",
       {"1:27: obc_temp_a: persistence takes a whole number from 1 to 1000, not '0'",
        "2:27: obc_temp_b: persistence takes a whole number from 1 to 1000, not '1.5'",
        "3:27: eps_temp_1: persistence takes a whole number from 1 to 1000, not '1001'",
        "4:14: eps_temp_2: unknown key 'persistance'; did you mean 'persistence'?"}},
      {"obc_temp_a:\nobc_temp_b: 3\n",
       {"1:1: obc_temp_a: takes a map of red, yellow and persistence, e.g. {red: [0, 50]}",
        "2:13: obc_temp_b: takes a map of red, yellow and persistence, e.g. {red: [0, 50]}"}},
      {"obc_temp_a: {red: [0, 1]}\nobc_temp_a: {red: [0, 2]}\n",
       {"2:1: 'obc_temp_a' is given twice (first on line 1)"}},
      {"spacecraft:\n  LUME1: {}\n  Voyager-1: {}\n  lume-1: {}\n",
       {"2:3: unknown spacecraft 'LUME1'; did you mean 'LUME-1'?",
        "3:3: unknown spacecraft 'Voyager-1'; the known ones are AISTECHSAT-2 and LUME-1",
        "4:3: unknown spacecraft 'lume-1'; did you mean 'LUME-1'?"}},
      // A spacecraft's entry is checked merged with the global one, at the line it changes.
      {"eps_battery_voltage:\n  red: [7000, 8400]\n  yellow: [7400, 8300]\n"
       "spacecraft:\n  LUME-1:\n    eps_battery_voltage: {red: [7500, 8400]}\n"
       "    obc_temp_b: {yellow: [1, 0]}\n    eps_temp_9: {}\n",
       {"6:32: LUME-1 eps_battery_voltage: yellow low 7400 (line 3) lies outside red [7500, "
        "8400]",
        "7:26: LUME-1 obc_temp_b: yellow low 1 is above its high 0",
        "8:5: LUME-1: unknown key 'eps_temp_9'; did you mean 'eps_temp_0'?"}},
      {"stale_after_s: 0\n",
       {"1:16: stale_after_s takes a number of seconds above 0 and at most 1e9, not 0"}},
      {"stale_after_s: ten\n", {"1:16: stale_after_s is 'ten', not a number"}},
      {"spacecraft: [LUME-1]\n",
       {"1:13: spacecraft takes a map of spacecraft names, e.g. LUME-1, to their own limits"}},
      {"? [a, b]\n: 1\n", {"1:3: a key must be a plain name"}},
      // Not a limits file at all.
      {"", {"0:0: the file is empty"}},
      {" \n\t\n", {"0:0: the file is empty"}},
      {"# only a comment\n", {"0:0: holds no limits, only comments"}},
      {"just some text\n",
       {"1:1: not a limits file: expected parameter keys with their limits, e.g. "
        "'eps_battery_voltage: {red: [7000, 8400]}'"}},
      {"- 1\n- 2\n",
       {"1:1: not a limits file: expected parameter keys with their limits, e.g. "
        "'eps_battery_voltage: {red: [7000, 8400]}'"}},
      {"obc_temp_a: {red: [0, 1]\n", {"2:1: not valid YAML: end of map flow not found"}},
      {"a: 1\n  b: 2\n", {"2:4: not valid YAML: illegal map value"}},
      {"a: *nothing\n", {"1:4: not valid YAML: the referenced anchor is not defined"}},
      {"obc_temp_a: \xff\xfe\n", {"1:13: not UTF-8 text"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Issues(c.yaml), c.issues) << c.yaml;
}

TEST(LimitSet, HostileInputIsRefusedWithAReason) {
  const std::string binary(
      "\x7f"
      "ELF\x02\x01\x01\x00\x00",
      9);
  std::string many;
  for (int i = 0; i < 300; ++i) many += "k" + std::to_string(i) + ": 1\n";
  struct Case {
    const char* name;
    std::string text;
    std::string first;
  };
  const Case cases[] = {
      {"binary", binary, "1:8: not a text file: it holds NUL bytes"},
      {"too large", std::string(kMaxLimitsFileSize + 1, '#'),
       "0:0: too large for a limits file (1048577 bytes; at most 1048576)"},
      {"nested flow", std::string(100000, '['), "1:"},
      {"nested blocks",
       [] {
         std::string s;
         for (int i = 0; i < 1000; ++i) s += std::string(std::size_t(i), ' ') + "- \n";
         return s;
       }(),
       ""},
      {"many faults", many, "1:1: unknown key 'k0'"},
  };
  for (const Case& c : cases) {
    const LimitsLoadResult r = ParseLimits(c.text);
    EXPECT_FALSE(r.ok()) << c.name;
    ASSERT_FALSE(r.issues.empty()) << c.name;
    const LimitsIssue& i = r.issues.front();
    const std::string got =
        std::to_string(i.line) + ":" + std::to_string(i.column) + ": " + i.message;
    EXPECT_EQ(got.substr(0, c.first.size()), c.first) << c.name << ": " << got;
    EXPECT_LE(r.issues.size(), kMaxLimitsIssues + 1) << c.name;
  }
  const LimitsLoadResult r = ParseLimits(many);
  EXPECT_EQ(r.issues.back().message, std::to_string(300 - kMaxLimitsIssues) + " more faults");
}

TEST(LimitSet, UnreadableFiles) {
  test::ScratchDir dir;
  const auto big = dir.Write("big limits.yaml", test::Bytes(kMaxLimitsFileSize + 1, '#'));
  const auto good = dir.Write("limits ü", test::Text("obc_temp_a: {red: [0, 1]}\n"));
  struct Case {
    std::filesystem::path path;
    std::string message;
  };
  const Case cases[] = {
      {dir.path() / "missing.yaml", "No such file or directory"},
      {dir.path(), "Is a directory"},
      {big, "too large for a limits file (at most 1048576 bytes)"},
  };
  for (const Case& c : cases) {
    const LimitsLoadResult r = LoadLimitsFile(c.path);
    EXPECT_FALSE(r.ok());
    ASSERT_EQ(r.issues.size(), 1u) << c.path;
    EXPECT_EQ(FormatLimitsIssue("F", r.issues[0]), "F: " + c.message);
  }
  EXPECT_TRUE(LoadLimitsFile(good).ok());
  EXPECT_EQ(FormatLimitsIssue("a b.yaml", {3, 7, "m"}), "a b.yaml:3:7: m");
}

TEST(LimitSet, NearestWord) {
  const std::vector<std::string_view> known = {"red", "yellow", "persistence"};
  EXPECT_EQ(NearestWord("yelow", known), "yellow");
  EXPECT_EQ(NearestWord("rde", known), "red");  // two letters swapped
  EXPECT_EQ(NearestWord("Persistance", known), "persistence");
  EXPECT_EQ(NearestWord("blue", known), "");
  EXPECT_EQ(NearestWord(std::string(1000, 'r'), known), "");
}

TEST(LimitPeriodBuilder, PeriodsSplitAndClipped) {
  const auto set = Limits("obc_temp_a: {red: [-20, 60], yellow: [-10, 50], persistence: 1}\n");
  struct Sample {
    std::int64_t t;
    double v;
  };
  // Yellow from t=2, red 4-5 (70 the worst), yellow again 6-7, green at 8; NaN is no sample;
  // a second yellow period from 9 on is clipped at 10.
  const std::vector<Sample> samples = {{1, 20}, {2, 55},   {3, 52}, {4, 65},  {5, 70},   {6, 59},
                                       {7, 51}, {7, kNaN}, {8, 0},  {9, -15}, {10, -12}, {11, -19}};
  struct Case {
    std::int64_t from, to;
    std::vector<LimitPeriod> expected;
  };
  const Case cases[] = {
      {0,
       100,
       {{kLume, kTempA, LimitState::kYellow, 2, 3, 2, 55},
        {kLume, kTempA, LimitState::kRed, 4, 5, 2, 70},
        {kLume, kTempA, LimitState::kYellow, 6, 7, 2, 59},
        {kLume, kTempA, LimitState::kYellow, 9, 11, 3, -19}}},
      // The range starts inside the red period and ends inside the last yellow one.
      {5,
       10,
       {{kLume, kTempA, LimitState::kRed, 5, 5, 1, 70},
        {kLume, kTempA, LimitState::kYellow, 6, 7, 2, 59},
        {kLume, kTempA, LimitState::kYellow, 9, 10, 2, -15}}},
      {100, 200, {}},
  };
  for (const Case& c : cases) {
    LimitPeriodBuilder builder(set, c.from, c.to);
    for (const Sample& s : samples) {
      builder.Feed(kLume, kTempA, s.v, s.t);
      builder.Feed(kLume, kBattery, 1e9, s.t);  // no limit: no period
    }
    const std::vector<LimitPeriod> got = builder.Finish();
    ASSERT_EQ(got.size(), c.expected.size()) << c.from;
    for (std::size_t i = 0; i < got.size(); ++i) {
      const LimitPeriod& g = got[i];
      const LimitPeriod& e = c.expected[i];
      EXPECT_EQ(g.spacecraftId, e.spacecraftId);
      EXPECT_EQ(g.index, e.index);
      EXPECT_EQ(g.state, e.state) << c.from << " #" << i;
      EXPECT_EQ(g.firstMs, e.firstMs) << c.from << " #" << i;
      EXPECT_EQ(g.lastMs, e.lastMs) << c.from << " #" << i;
      EXPECT_EQ(g.samples, e.samples) << c.from << " #" << i;
      EXPECT_EQ(g.worstValue, e.worstValue) << c.from << " #" << i;
    }
  }
}

}  // namespace
}  // namespace kestrova
