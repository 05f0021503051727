// SPDX-License-Identifier: GPL-3.0-or-later
// Limits over the history: acknowledged alarms kept in the file (and the migration that made
// room for them), kestrova-cli history violations and history export --limits, on small
// histories of hand-made beacons.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <sstream>

#include "cli.h"
#include "history/history_schema.h"
#include "history/history_store.h"
#include "history_test_support.h"

namespace kestrova {
namespace {

using nlohmann::json;
using test::Bytes;
using test::QueryInt;

struct Outcome {
  int code;
  std::string out;
  std::string err;
};

Outcome RunCommand(const std::vector<std::string>& args) {
  std::ostringstream out;
  std::ostringstream err;
  const int code = RunCli(args, out, err);
  return {code, out.str(), err.str()};
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// ---- acknowledged alarms in the file ----

class AlarmAcks : public ::testing::Test {
 protected:
  test::ScratchDir dir;
  std::filesystem::path file = dir.path() / "hist ory.sqlite";
};

TEST_F(AlarmAcks, AreKeptOnePerAlarmAndReadBack) {
  HistoryStore store;
  ASSERT_EQ(store.Open(file).status, HistoryOpenStatus::kOk);
  const std::vector<HistoryAlarmAck> first = {
      {65, "eps_battery_voltage", 1709287200000, "yellow", 1709290000000, std::nullopt},
      {1, "obc_temp_a", -5, "red", 7, 9},
      // An alarm whose change had no receive time.
      {65, "obc_temp_a", std::numeric_limits<std::int64_t>::min(), "red", 8, std::nullopt}};
  ASSERT_TRUE(store.SaveAlarmAcks(first)) << store.Error();
  // The same alarm acknowledged again, now red, then seen to end: one row, the latest.
  const HistoryAlarmAck again = {65,    "eps_battery_voltage", 1709287200000,
                                 "red", 1709290060000,         1709290120000};
  ASSERT_TRUE(store.SaveAlarmAcks(std::vector{again}));
  store.Close();

  HistoryStore reader;
  ASSERT_EQ(reader.Open(file, HistoryAccess::kReadOnly).status, HistoryOpenStatus::kOk);
  const auto acks = reader.AlarmAcks();
  ASSERT_TRUE(acks) << reader.Error();
  const std::vector<HistoryAlarmAck> expected = {first[1], again, first[2]};
  EXPECT_EQ(*acks, expected);
  EXPECT_EQ(QueryInt(file, "SELECT count(*) FROM alarm_acks WHERE spacecraft = 'LUME-1'"), 2);
  EXPECT_FALSE(reader.SaveAlarmAcks(std::vector{again}));  // read-only
}

TEST_F(AlarmAcks, AreWrittenBetweenARecordersBatchesWithoutLosingThem) {
  HistoryStore store;
  ASSERT_EQ(store.Open(file).status, HistoryOpenStatus::kOk);
  HistoryRecorder rec(store, "live", 0);
  ASSERT_TRUE(rec.Add(test::BeaconFrame(2), HistoryRxTime::FromMs(1000)));
  // The recorder's open transaction is committed first, the acknowledgement in its own.
  ASSERT_TRUE(store.SaveAlarmAcks(std::vector<HistoryAlarmAck>{
      {65, "eps_battery_voltage", 1000, "yellow", 2000, std::nullopt}}));
  EXPECT_EQ(QueryInt(file, "SELECT count(*) FROM frames"), 1);
  EXPECT_EQ(QueryInt(file, "SELECT count(*) FROM alarm_acks"), 1);
  ASSERT_TRUE(rec.Add(test::BeaconFrame(3), HistoryRxTime::FromMs(3000)));
  ASSERT_TRUE(rec.Commit());
  EXPECT_EQ(QueryInt(file, "SELECT count(*) FROM frames"), 2);
}

// A file of schema 1 (before acknowledgements were kept) gains the table when opened for
// writing, in the same transaction as its version; opened read-only it stays as it is and
// simply has none.
TEST_F(AlarmAcks, ASchemaOneFileIsMigrated) {
  {
    HistoryStore store;
    ASSERT_EQ(store.Open(file).status, HistoryOpenStatus::kOk);
    HistoryRecorder rec(store, "a.kss");
    ASSERT_TRUE(rec.Add(test::BeaconFrame(2), HistoryRxTime::FromMs(1000)));
  }
  // What Kestrova of schema 1 left: the same tables without alarm_acks.
  test::ExecSql(file,
                "DROP TABLE alarm_acks; PRAGMA user_version = 1; "
                "UPDATE meta SET value = '1' WHERE key = 'schema_version'");
  ASSERT_EQ(QueryInt(file, "SELECT count(*) FROM sqlite_schema WHERE name = 'alarm_acks'"), 0);

  HistoryStore reader;
  const HistoryOpenResult ro = reader.Open(file, HistoryAccess::kReadOnly);
  ASSERT_EQ(ro.status, HistoryOpenStatus::kOk) << ro.reason;
  EXPECT_EQ(ro.schemaVersion, 1);
  const auto none = reader.AlarmAcks();
  ASSERT_TRUE(none) << reader.Error();
  EXPECT_TRUE(none->empty());
  reader.Close();
  EXPECT_EQ(QueryInt(file, "PRAGMA user_version"), 1);

  HistoryStore writer;
  const HistoryOpenResult rw = writer.Open(file);
  ASSERT_EQ(rw.status, HistoryOpenStatus::kOk) << rw.reason;
  EXPECT_EQ(rw.schemaVersion, 2);
  EXPECT_FALSE(rw.created);
  EXPECT_EQ(QueryInt(file, "PRAGMA user_version"), 2);
  EXPECT_EQ(QueryInt(file, "SELECT CAST(value AS INTEGER) FROM meta WHERE key = 'schema_version'"),
            2);
  EXPECT_EQ(QueryInt(file, "SELECT count(*) FROM frames"), 1);  // nothing else changed
  EXPECT_EQ(QueryInt(file, "SELECT count(*) FROM beacon_type2"), 1);
  ASSERT_TRUE(writer.SaveAlarmAcks(
      std::vector<HistoryAlarmAck>{{1, "obc_temp_a", 5, "red", 6, std::nullopt}}));
  EXPECT_EQ(QueryInt(file, "SELECT count(*) FROM alarm_acks"), 1);
  EXPECT_TRUE(writer.Check().ok);
}

TEST(HistorySchema, MigrationStepsLeadToTheCurrentVersion) {
  EXPECT_EQ(kHistorySchemaVersion, 2);
  for (int from = 0; from < kHistorySchemaVersion; ++from) {
    EXPECT_FALSE(HistoryMigrationSql(from).empty()) << from;
  }
  EXPECT_TRUE(HistoryMigrationSql(kHistorySchemaVersion).empty());
  EXPECT_NE(HistoryMigrationSql(1).find("CREATE TABLE alarm_acks"), std::string::npos);
}

// ---- history violations and export --limits ----

// A type-2 beacon of LUME-1 whose Battery Voltage (u16 at offset 150) is `millivolts`; its
// on-board milliseconds are `n`, so that every beacon is a frame of its own in the history.
Bytes Type2(int millivolts, int n) {
  char ms[9];
  std::snprintf(ms, sizeof ms, "%08X", static_cast<unsigned>(n));
  Bytes frame = test::Hex(test::HeaderHex(2, "0411", "0007", ms));
  frame.resize(161, 0);
  frame[150] = static_cast<std::uint8_t>(millivolts >> 8);
  frame[151] = static_cast<std::uint8_t>(millivolts & 0xFF);
  return frame;
}

// One beacon a minute from 10:00 on 2024-03-01.
Bytes Recording(const std::vector<int>& millivolts) {
  std::vector<Bytes> frames;
  for (std::size_t i = 0; i < millivolts.size(); ++i) {
    char rx[64];
    std::snprintf(rx, sizeof rx, "2024-03-01 10:%02d:00", static_cast<int>(i));
    frames.push_back(test::RxFrame(rx));
    frames.push_back(Type2(millivolts[i], static_cast<int>(i)));
  }
  return test::Kiss(frames);
}

constexpr const char* kLimits =
    "eps_battery_voltage:\n"
    "  red: [7000, 8400]\n"
    "  yellow: [7400, 8300]\n"
    "  persistence: 2\n";

class HistoryLimits : public ::testing::Test {
 protected:
  void SetUp() override {
    std::setlocale(LC_ALL, "C");
    limits_ = dir_.Write("my limits.yaml", test::Text(kLimits)).string();
    // Yellow from 10:02, red from 10:04, yellow again from 10:06, green from 10:08.
    const std::string pass =
        dir_.Write("pass.kss", Recording({8000, 8350, 8350, 8500, 8500, 8350, 8350, 8000, 8000}))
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
