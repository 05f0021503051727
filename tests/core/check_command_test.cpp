// SPDX-License-Identifier: GPL-3.0-or-later
// kestrova-cli check and json --limits on small recordings of hand-made beacons: the changes
// printed, the exit statuses, faulty limits files and usage errors.
#include "check_command.h"

#include <gtest/gtest.h>

#include <clocale>
#include <sstream>
#include <string>
#include <vector>

#include "cli.h"
#include "cli_test_support.h"
#include "test_support.h"

namespace kestrova {
namespace {

using nlohmann::json;
using test::Bytes;
using test::Outcome;
using test::RunCommand;

// Fixture for check and json --limits: each test gets a scratch directory holding one limits file,
// and its recordings are written next to it.
class Check : public ::testing::Test {
 protected:
  void SetUp() override {
    // The "C" locale makes any output formatted through the locale use a decimal point, so the
    // expected texts do not depend on the machine running the tests.
    std::setlocale(LC_ALL, "C");
    // The file name holds a space, so every command also shows that a path with a space reaches
    // the limits reader in one piece.
    limits_ = dir_.Write("limits file.yaml", test::Text(test::kBatteryLimits)).string();
  }
  // Writes a recording under `name` in the scratch directory and returns its path, for use as a
  // command's file argument.
  std::string Kss(const std::string& name, const Bytes& bytes) {
    return dir_.Write(name, bytes).string();
  }
  test::ScratchDir dir_;
  std::string limits_;
};

// The cases show the statuses: 0 when only green is reached (or there are no beacons), 3 when
// yellow is the worst, 4 when red is reached.
TEST_F(Check, ExitStatusIsTheWorstStateReached) {
  struct Case {
    std::vector<int> millivolts;
    int code;
    std::string out;
  };
  // Each change line is the receive time, this key with the spacecraft, the value with its unit,
  // then the old and new state; with the default start the samples fall a minute apart from 10:00.
  const std::string kKey = " LUME-1 eps_battery_voltage ";
  const Case cases[] = {
      {{8000, 8300, 7400}, 0, ""},
      {{8000, 8350, 8350}, 3, "2024-03-01 10:02:00" + kKey + "8350 mV green -> yellow\n"},
      // Single samples out of range that the persistence of 2 filters are no state reached.
      {{8500, 8000, 6000, 8000}, 0, ""},
      {{8000, 8500, 8500, 8000, 8000},
       4,
       "2024-03-01 10:02:00" + kKey + "8500 mV green -> red\n" + "2024-03-01 10:04:00" + kKey +
           "8000 mV red -> green\n"},
      // A run of yellow and red moves to yellow; red follows with a red run of its own.
      {{8350, 8500, 8500},
       4,
       "2024-03-01 10:01:00" + kKey + "8500 mV green -> yellow\n" + "2024-03-01 10:02:00" + kKey +
           "8500 mV yellow -> red\n"},
      {{}, 0, ""},
  };
  for (const Case& c : cases) {
    // A recording of the same name is rewritten for each case, so every case reads only its own
    // samples.
    const Outcome r = RunCommand(
        {"check", "--limits", limits_, Kss("pass one.kss", test::BatteryRecording(c.millivolts))});
    EXPECT_EQ(r.code, c.code) << testing::PrintToString(c.millivolts);
    EXPECT_EQ(r.out, c.out) << testing::PrintToString(c.millivolts);
    EXPECT_EQ(r.err, "");
  }
}

TEST_F(Check, JsonLines) {
  // The extra arguments start this recording at 11:00 and make its beacons AISTECHSAT-2's,
  // spacecraft id 1, as the expected object shows.
  const std::string file = Kss("p.kss", test::BatteryRecording({8000, 8500, 8500}, 11, "0010"));
  const Outcome r = RunCommand({"check", "--json", "--limits=" + limits_, file});
  EXPECT_EQ(r.code, 4);
  // Parsing the whole output as one object only succeeds when a single change was printed.
  const json line = json::parse(r.out);  // one line: one change
  EXPECT_EQ(line, json::parse(R"({"rx_time_utc":"2024-03-01T11:02:00Z",
      "obc_time_utc":"1970-01-08T00:00:00.050Z","spacecraft":"AISTECHSAT-2","spacecraft_id":1,
      "key":"eps_battery_voltage","value":8500,"from":"green","to":"red"})"));
  EXPECT_EQ(r.out.back(), '\n');
}

// Status 1 wins over the 4 that the red run would give, and the changes seen in the readable files
// are still printed.
TEST_F(Check, UnusableFilesAreStatusOne) {
  const std::string red = Kss("red.kss", test::BatteryRecording({8500, 8500}));
  const std::string missing = (dir_.path() / "missing.kss").string();
  // What could not be read may have held anything: 1 even though red was seen in the rest.
  Outcome r = RunCommand({"check", "--limits", limits_, red, missing});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("green -> red"), std::string::npos);
  EXPECT_EQ(r.err, "kestrova-cli: " + missing + ": No such file or directory\n");

  // Two faults in one limits file: both are reported with line and column, so reading does not
  // stop at the first one.
  const std::string bad = dir_.Write("bad.yaml", test::Text("eps_battery_voltage:\n"
                                                            "  red: [8400, 7000]\n"
                                                            "  yelow: [1, 2]\n"))
                              .string();
  // check and json share the limits reader: a faulty or missing limits file ends either with
  // status 1 and nothing on standard output.
  for (const std::string command : {"check", "json"}) {
    r = RunCommand({command, "--limits", bad, red});
    EXPECT_EQ(r.code, 1) << command;
    EXPECT_EQ(r.out, "") << command;
    EXPECT_EQ(r.err, "kestrova-cli: " + bad +
                         ":2:8: eps_battery_voltage: red low 8400 is above its high 7000\n"
                         "kestrova-cli: " +
                         bad +
                         ":3:3: eps_battery_voltage: unknown key 'yelow'; did you mean "
                         "'yellow'?\n"
                         "kestrova-cli: " +
                         bad + ": limits not used\n")
        << command;
    r = RunCommand({command, "--limits", missing, red});
    EXPECT_EQ(r.code, 1) << command;
    EXPECT_EQ(r.err, "kestrova-cli: " + missing + ": No such file or directory\n" +
                         "kestrova-cli: " + missing + ": limits not used\n");
  }
}

// Every case is a usage error, status 2, with nothing written to standard output.
TEST_F(Check, UsageErrors) {
  const std::string f = Kss("f.kss", test::BatteryRecording({8000}));
  // In order: no --limits, --limits without a value, no files, --limits twice, an unknown option,
  // --json with a value, options and sources that check does not take, and --limits given to
  // summary.
  const std::vector<std::vector<std::string>> cases = {
      {"check", f},
      {"check", "--limits"},
      {"check", "--limits", limits_},
      {"check", "--limits", limits_, "--limits", limits_, f},
      {"check", "--limits", limits_, "--bogus", f},
      {"check", "--limits", limits_, "--json=yes", f},
      {"check", "--limits", limits_, "--no-reconnect", f},
      {"check", "--limits", limits_, "--kiss-out", "x.kss", f},
      {"check", "--limits", limits_, "tcp://127.0.0.1:1", f},
      {"check", "--limits", limits_, "tcp://[::1", f},
      {"summary", "--limits", limits_, f},
  };
  for (const auto& args : cases) {
    const Outcome r = RunCommand(args);
    EXPECT_EQ(r.code, 2) << testing::PrintToString(args);
    EXPECT_NE(r.err.find("Try 'kestrova-cli --help'."), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

TEST_F(Check, FilesReadNewestFirstAreCheckedAsReadAndTold) {
  const std::string early = Kss("early.kss", test::BatteryRecording({8000, 8500}, 9));
  const std::string late = Kss("late.kss", test::BatteryRecording({8500, 8000}, 10));
  // Oldest first the two red samples at 09:01 and 10:00 make a run.
  EXPECT_EQ(RunCommand({"check", "--limits", limits_, early, late}).code, 4);
  // Newest first, the reds at 10:00 and 09:01 are separated by 8000 at 10:01 and 8000 at 09:00, so
  // no run of two forms and the status is 0; the two early beacons are counted in the warning.
  const Outcome r = RunCommand({"check", "--limits", limits_, late, early});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.err,
            "kestrova-cli: 2 beacons were received earlier than a beacon of the same spacecraft "
            "read before them; the limits were checked in the order read (name the files oldest "
            "first)\n");
}

TEST_F(Check, JsonCarriesTheStatesThatAreNotGreen) {
  // LUME-1: yellow from the third beacon on; AISTECHSAT-2's beacons stay green.
  const std::string lume = Kss("lume.kss", test::BatteryRecording({8000, 8350, 8350, 8350}));
  // A single 8350 sample is one out of range, which the persistence of 2 does not turn into
  // yellow.
  const std::string aistech = Kss("aistech.kss", test::BatteryRecording({8350}, 11, "0010"));
  const Outcome r = RunCommand({"json", "--limits", limits_, lume, aistech});
  EXPECT_EQ(r.code, 0);
  std::vector<json> lines;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);) lines.push_back(json::parse(line));
  // Four LUME-1 lines followed by one AISTECHSAT-2 line.
  ASSERT_EQ(lines.size(), 5u);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const bool yellow = i == 2 || i == 3;
    EXPECT_EQ(lines[i].contains("limits"), yellow) << i;
    if (yellow) {
      EXPECT_EQ(lines[i]["limits"], json::parse(R"({"eps_battery_voltage":"yellow"})"));
    }
    EXPECT_EQ(lines[i]["values"]["eps_battery_voltage"], i == 0 ? 8000 : 8350);
  }
  // Without --limits the lines are as they always were.
  const Outcome plain = RunCommand({"json", lume});
  EXPECT_EQ(plain.out.find("limits"), std::string::npos);
  // The LUME-1 text with limits is its plain text plus exactly two limits objects, and
  // AISTECHSAT-2's line is the same with or without limits.
  EXPECT_EQ(
      plain.out.size() + 2 * std::string(R"(,"limits":{"eps_battery_voltage":"yellow"})").size(),
      r.out.size() - RunCommand({"json", aistech}).out.size());
}

// Formats a change with no receive time and a spacecraft id of no known name.
TEST(CheckText, ChangeLinesAndObjects) {
  LimitChange c;
  c.spacecraftId = 12;
  c.type = 1;
  c.index = IndexOfKey("obc_temp_a");
  c.value = -21.5;
  c.from = LimitState::kYellow;
  c.to = LimitState::kRed;
  c.obcTimeMs = 1549966785000;
  // The second argument is the decimal separator, giving -21,5; the missing receive time prints as
  // "-" and the spacecraft goes by its number.
  EXPECT_EQ(ChangeText(c, ','), "- spacecraft 12 obc_temp_a -21,5 C yellow -> red");
  // Unknown values are JSON nulls rather than dropped keys, and obcTimeMs 1549966785000 becomes
  // 2019-02-12T10:19:45Z.
  EXPECT_EQ(ChangeJson(c),
            R"({"rx_time_utc":null,"obc_time_utc":"2019-02-12T10:19:45Z","spacecraft":null,)"
            R"("spacecraft_id":12,"key":"obc_temp_a","value":-21.5,"from":"yellow","to":"red"})");
}

}  // namespace
}  // namespace kestrova
