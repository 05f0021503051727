// SPDX-License-Identifier: GPL-3.0-or-later
// The window's acknowledged alarms as the history file keeps them, and the migration that made
// room for them in a file of schema 1.
#include <gtest/gtest.h>

#include <limits>

#include "history/history_schema.h"
#include "history/history_store.h"
#include "history_test_support.h"

namespace kestrova {
namespace {

using test::QueryInt;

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

}  // namespace
}  // namespace kestrova
