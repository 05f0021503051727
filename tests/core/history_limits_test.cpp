// SPDX-License-Identifier: GPL-3.0-or-later
// Limits over the history: kestrova-cli history violations and history export --limits, on
// small histories of hand-made beacons.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <sstream>

#include "cli.h"
#include "cli_test_support.h"
#include "history_test_support.h"

namespace kestrova {
namespace {

using nlohmann::json;
using test::Bytes;
using test::Outcome;
using test::RunCommand;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// ---- history violations and export --limits ----

class HistoryLimits : public ::testing::Test {
 protected:
  void SetUp() override {
    std::setlocale(LC_ALL, "C");
    limits_ = dir_.Write("my limits.yaml", test::Text(test::kBatteryLimits)).string();
    // Yellow from 10:02, red from 10:04, yellow again from 10:06, green from 10:08.
    const std::string pass =
        dir_.Write("pass.kss",
                   test::BatteryRecording({8000, 8350, 8350, 8500, 8500, 8350, 8350, 8000, 8000},
                                          10, "0411", true))
            .string();
    const Outcome imported = RunCommand(History({"import", pass}));
    ASSERT_EQ(imported.code, 0) << imported.err;
  }
  std::vector<std::string> History(std::vector<std::string> args) const {
    args.insert(args.begin() + 1, {"--history", db_});
    args.insert(args.begin(), "history");
    return args;
  }
  test::ScratchDir dir_;
  std::string limits_;
  std::string db_ = (dir_.path() / "h.sqlite").string();
};

TEST_F(HistoryLimits, ViolationsArePeriodsPerStateClippedToTheRange) {
  const std::string kWhat = " LUME-1 eps_battery_voltage ";
  struct Case {
    std::vector<std::string> range;
    int code;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      // The yellow period around the red one is split; the worst value is the one farthest
      // outside the period's band.
      {{},
       4,
       {"2024-03-01 10:02:00 -> 2024-03-01 10:03:00" + kWhat + "yellow 2 samples, worst 8500 mV",
        "2024-03-01 10:04:00 -> 2024-03-01 10:05:00" + kWhat + "red 2 samples, worst 8500 mV",
        "2024-03-01 10:06:00 -> 2024-03-01 10:07:00" + kWhat + "yellow 2 samples, worst 8350 mV"}},
      // The state at the range's start comes from before it; --to is exclusive.
      {{"--from", "2024-03-01 10:05:00", "--to", "2024-03-01T10:07:00Z"},
       4,
       {"2024-03-01 10:05:00 -> 2024-03-01 10:05:00" + kWhat + "red 1 sample, worst 8350 mV",
        "2024-03-01 10:06:00 -> 2024-03-01 10:06:00" + kWhat + "yellow 1 sample, worst 8350 mV"}},
      {{"--from", "2024-03-01 10:06:00"},
       3,
       {"2024-03-01 10:06:00 -> 2024-03-01 10:07:00" + kWhat + "yellow 2 samples, worst 8350 mV"}},
      {{"--from", "2024-03-01 10:08:00"}, 0, {}},
      {{"--to", "2024-03-01 10:02:00"}, 0, {}},
      {{"--spacecraft", "aistechsat-2"}, 0, {}},
      {{"--spacecraft", "LUME-1", "--to", "2024-03-01 10:03:00"},
       3,
       {"2024-03-01 10:02:00 -> 2024-03-01 10:02:00" + kWhat + "yellow 1 sample, worst 8350 mV"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.range));
    std::vector<std::string> args = {"violations", "--limits", limits_};
    args.insert(args.end(), c.range.begin(), c.range.end());
    const Outcome r = RunCommand(History(args));
    EXPECT_EQ(r.code, c.code) << r.err;
    EXPECT_EQ(Lines(r.out), c.lines);
    EXPECT_EQ(r.err, "");
  }
}

TEST_F(HistoryLimits, ViolationsAsJsonLines) {
  const Outcome r = RunCommand(History({"violations", "--json", "--limits=" + limits_}));
  ASSERT_EQ(r.code, 4) << r.err;
  const std::vector<std::string> lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(json::parse(lines[1]), json::parse(R"({"spacecraft":"LUME-1","spacecraft_id":65,
      "key":"eps_battery_voltage","state":"red","first_rx_time_utc":"2024-03-01T10:04:00.000Z",
      "last_rx_time_utc":"2024-03-01T10:05:00.000Z","samples":2,"worst_value":8500})"));
}

TEST_F(HistoryLimits, ViolationsRefusalsAndUnusableFiles) {
  const std::string bad =
      dir_.Write("bad.yaml", test::Text("eps_battery_voltag: {red: [1, 2]}\n")).string();
  struct Case {
    std::vector<std::string> args;
    int code;
    const char* message;
  };
  const Case cases[] = {
      {History({"violations"}), 2, "needs --limits"},
      {History({"violations", "--limits", limits_, "--spacecraft", "SAT-9"}), 2, "--spacecraft"},
      {History({"violations", "--limits", limits_, "--from", "yesterday"}), 2, "--from"},
      {History({"violations", "--limits", limits_, "--type", "2"}), 2, "unknown option"},
      {History({"violations", "--limits", bad}), 1, "did you mean 'eps_battery_voltage'"},
      {{"history", "violations", "--history", (dir_.path() / "none.sqlite").string(), "--limits",
        limits_},
       1,
       "does not exist"},
      {History({"export", "--spacecraft", "LUME-1", "--type", "2", "--limits", limits_}), 2,
       "--limits goes with --format json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const Outcome r = RunCommand(c.args);
    EXPECT_EQ(r.code, c.code);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

// Each exported object gains the states after it, as json --limits gives them for the file.
TEST_F(HistoryLimits, ExportWithLimitsHasTheStatesAfterEachBeacon) {
  const Outcome r = RunCommand(History({"export", "--spacecraft", "LUME-1", "--format", "json",
                                        "--keys", "eps_battery_voltage", "--limits", limits_}));
  ASSERT_EQ(r.code, 0) << r.err;
  std::vector<std::string> states;
  for (const std::string& line : Lines(r.out)) {
    const json j = json::parse(line);
    states.push_back(j.contains("limits") ? j["limits"]["eps_battery_voltage"].get<std::string>()
                                          : "");
    EXPECT_EQ(j["values"].size(), 1u);
  }
  const std::vector<std::string> expected = {"",    "",       "yellow", "yellow", "red",
                                             "red", "yellow", "yellow", ""};
  EXPECT_EQ(states, expected);

  // The range's beacons only: the machine starts at --from.
  const Outcome part = RunCommand(History({"export", "--spacecraft", "LUME-1", "--format", "json",
                                           "--from", "2024-03-01 10:04:00", "--limits", limits_}));
  ASSERT_EQ(part.code, 0) << part.err;
  const std::vector<std::string> lines = Lines(part.out);
  ASSERT_EQ(lines.size(), 5u);
  // One red sample is no state yet; with the yellow one after it the run moves to yellow.
  EXPECT_FALSE(json::parse(lines[0]).contains("limits"));
  EXPECT_EQ(json::parse(lines[1])["limits"], json::parse(R"({"eps_battery_voltage":"yellow"})"));

  // Without --limits, no member at all.
  const Outcome plain =
      RunCommand(History({"export", "--spacecraft", "LUME-1", "--format", "json"}));
  EXPECT_EQ(plain.out.find("\"limits\""), std::string::npos);
}

}  // namespace
}  // namespace kestrova
