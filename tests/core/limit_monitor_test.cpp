// SPDX-License-Identifier: GPL-3.0-or-later
// The limit monitor a display keeps: record states in step with a store (rolling or not),
// alarms from their change out of green to their change back, acknowledgements and what
// ends or escalates them, and the new reds a live display announces.
#include "limits/limit_monitor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "telemetry/parameter_catalogue.h"

namespace kestrova {
namespace {

int IndexOf(std::string_view key) {
  for (const ParameterInfo& p : kParameterCatalogue) {
    if (p.key == key) return p.index;
  }
  ADD_FAILURE() << "no parameter " << key;
  return 0;
}

const int kBattery = IndexOf("eps_battery_voltage");  // type 2
const int kCurrent = IndexOf("eps_current_system");   // type 2, no band below
constexpr int kLume = 65;
constexpr int kAistechsat = 1;

std::shared_ptr<const LimitSet> Limits(std::string_view yaml) {
  const LimitsLoadResult r = ParseLimits(yaml);
  EXPECT_TRUE(r.ok()) << (r.issues.empty() ? "" : r.issues.front().message);
  return r.limits;
}

const char* const kYaml =
    "eps_battery_voltage: {red: [7000, 8400], yellow: [7400, 8300]}\n"
    "eps_current_system: {red: [null, 600], yellow: [null, 400]}\n";

// A type-2 beacon of `spacecraft` received `minute` minutes after 10:00 on 2024-03-01 (the
// minute may run past 59: the hours follow), with the battery voltage `mv`; the other values
// NaN (no sample) unless `current` is given.
TelemetryRecord Beacon(int minute, double mv, int spacecraft = kLume, double current = NAN) {
  TelemetryRecord r;
  r.SpacecraftId = static_cast<std::int16_t>(spacecraft);
  char text[32];
  std::snprintf(text, sizeof text, "2024-03-%02d %02d:%02d:00", 1 + minute / 1440,
                10 + minute / 60 % 24, minute % 60);
  r.RxTimestamp = text;
  r.Values.fill(NAN);
  r.Values[static_cast<std::size_t>(kBattery)] = mv;
  r.Values[static_cast<std::size_t>(kCurrent)] = current;
  return r;
}

std::int64_t At(int minute) { return ReceiveTimeMs(Beacon(minute, 0)); }

TEST(LimitMonitor, RecordStatesFollowTheStoreRollingOrNot) {
  // A rolling store and the monitor side by side, over more records than the store keeps.
  LimitMonitor monitor(Limits(kYaml));
  RecordStore store;
  store.SetRolling(true);
  constexpr int kRecords = RecordStore::kCapacity + 25;
  std::vector<LimitState> expected;  // the state after each record
  for (int n = 0; n < kRecords; ++n) {
    const double mv = n % 7 == 3 ? 8350 : (n % 11 == 5 ? 6900 : 8000);
    const TelemetryRecord r = Beacon(n, mv);
    *store.Append() = r;
    monitor.Feed(2, r, true);
    expected.push_back(mv == 8350   ? LimitState::kYellow
                       : mv == 6900 ? LimitState::kRed
                                    : LimitState::kGreen);
  }
  ASSERT_EQ(monitor.RecordCount(2), RecordStore::kCapacity);
  for (int slot = 1; slot <= store.StoredCount(); ++slot) {
    const std::size_t beacon =
        static_cast<std::size_t>(kRecords - RecordStore::kCapacity + slot - 1);
    ASSERT_EQ(monitor.RecordState(slot, kBattery), expected[beacon]) << "slot " << slot;
    ASSERT_EQ(monitor.RecordSpacecraft(2, slot), store.Slot(slot)->SpacecraftId);
  }
  // A parameter without a band, and records the monitor does not hold.
  EXPECT_EQ(monitor.RecordState(1, kBattery + 1), LimitState::kNoLimit);
  EXPECT_EQ(monitor.RecordState(RecordStore::kCapacity + 1, kBattery), std::nullopt);
  EXPECT_EQ(monitor.RecordState(1, 0), std::nullopt);  // type 1: nothing fed

  // A load's store keeps its first 1000: beacons beyond it are checked but hold no record.
  LimitMonitor load(Limits(kYaml));
  for (int n = 0; n < RecordStore::kCapacity + 3; ++n) {
    load.Feed(2, Beacon(n, n >= RecordStore::kCapacity ? 6900 : 8000), n < RecordStore::kCapacity);
  }
  EXPECT_EQ(load.RecordCount(2), RecordStore::kCapacity);
  EXPECT_EQ(load.RecordState(RecordStore::kCapacity, kBattery), LimitState::kGreen);
  ASSERT_NE(load.FindAlarm(kLume, kBattery), nullptr);
  EXPECT_EQ(load.FindAlarm(kLume, kBattery)->state, LimitState::kRed);
}

TEST(LimitMonitor, AnAlarmLastsFromItsChangeOutOfGreenToItsChangeBack) {
  LimitMonitor monitor(
      Limits("eps_battery_voltage: {red: [7000, 8400], yellow: [7400, 8300], persistence: 2}\n"));
  const double volts[] = {8000, 8350, 8350, 8500, 8500, 8350, 8000, 8000, 8100};
  std::vector<std::optional<LimitState>> alarmState;
  for (int n = 0; n < 9; ++n) {
    monitor.Feed(2, Beacon(n, volts[n]), true);
    const Alarm* a = monitor.FindAlarm(kLume, kBattery);
    alarmState.push_back(a ? std::optional(a->state) : std::nullopt);
    if (n == 5) {
      // Back inside the red band but not yet for two samples: red still, with the red limit
      // it crossed; its last sample outside a band the latest.
      ASSERT_TRUE(a);
      EXPECT_EQ(a->firstMs, At(2));
      EXPECT_EQ(a->lastMs, At(5));
      EXPECT_EQ(a->count, 4u);  // 8350, 8500, 8500, 8350 from the change on
      EXPECT_EQ(a->value, 8350);
      EXPECT_EQ(a->crossed, (CrossedLimit{LimitState::kRed, true, 8400}));
    }
    if (n == 6) {  // yellow again: the yellow limit on the same side
      ASSERT_TRUE(a);
      EXPECT_EQ(a->crossed, (CrossedLimit{LimitState::kYellow, true, 8300}));
    }
  }
  const std::vector<std::optional<LimitState>> expected = {
      std::nullopt,     std::nullopt,     LimitState::kYellow, LimitState::kYellow,
      LimitState::kRed, LimitState::kRed, LimitState::kYellow, std::nullopt,
      std::nullopt};  // two samples in the yellow band or below take red back to yellow
  EXPECT_EQ(alarmState, expected);
  EXPECT_EQ(monitor.AlarmCount(), 0u);
}

TEST(LimitMonitor, AlarmsAreSortedBySeverityThenNewestFirst) {
  LimitMonitor monitor(Limits(kYaml));
  monitor.Feed(2, Beacon(0, 8350, kLume, 100), true);        // LUME-1 battery yellow
  monitor.Feed(2, Beacon(1, 6900, kAistechsat, 450), true);  // AISTECHSAT-2 both out
  monitor.Feed(2, Beacon(2, 8350, kLume, 700), true);        // LUME-1 current red
  std::vector<std::tuple<LimitState, int, int>> order;
  for (const Alarm& a : monitor.Alarms()) order.emplace_back(a.state, a.spacecraftId, a.index);
  const std::vector<std::tuple<LimitState, int, int>> expected = {
      {LimitState::kRed, kLume, kCurrent},
      {LimitState::kRed, kAistechsat, kBattery},
      {LimitState::kYellow, kAistechsat, kCurrent},
      {LimitState::kYellow, kLume, kBattery}};
  EXPECT_EQ(order, expected);
}

TEST(LimitMonitor, NewRedsAreToldOnceAndAcknowledgedOnesNotAgain) {
  LimitMonitor monitor(Limits(kYaml));
  monitor.Feed(2, Beacon(0, 8350), true);
  EXPECT_TRUE(monitor.TakeNewReds().empty());  // yellow is no red
  monitor.Feed(2, Beacon(1, 6900), true);
  std::vector<Alarm> reds = monitor.TakeNewReds();
  ASSERT_EQ(reds.size(), 1u);
  EXPECT_EQ(reds[0].index, kBattery);
  EXPECT_EQ(reds[0].value, 6900);
  EXPECT_EQ(reds[0].count, 2u);  // the alarm began yellow
  monitor.Feed(2, Beacon(2, 6800), true);
  EXPECT_TRUE(monitor.TakeNewReds().empty());  // still the same red

  // Acknowledged at red: yellow and red again are no news.
  ASSERT_TRUE(monitor.Acknowledge(kLume, kBattery, 1000));
  monitor.Feed(2, Beacon(3, 8350), true);
  monitor.Feed(2, Beacon(4, 6900), true);
  EXPECT_TRUE(monitor.TakeNewReds().empty());
  EXPECT_TRUE(monitor.FindAlarm(kLume, kBattery)->acknowledged);
}

TEST(LimitMonitor, AnAlarmMoreSevereThanAcknowledgedAsksAgain) {
  LimitMonitor monitor(Limits(kYaml));
  monitor.Feed(2, Beacon(0, 8350), true);
  const std::optional<AlarmAck> ack = monitor.Acknowledge(kLume, kBattery, 5000);
  ASSERT_TRUE(ack);
  EXPECT_EQ(*ack, (AlarmAck{kLume, kBattery, At(0), LimitState::kYellow, 5000, std::nullopt}));
  EXPECT_TRUE(monitor.FindAlarm(kLume, kBattery)->acknowledged);
  EXPECT_FALSE(monitor.Acknowledge(kLume, kCurrent, 5000));  // in limits: nothing to do

  monitor.Feed(2, Beacon(1, 6900), true);
  EXPECT_FALSE(monitor.FindAlarm(kLume, kBattery)->acknowledged);
  EXPECT_EQ(monitor.TakeNewReds().size(), 1u);
  // Acknowledged at red, the same acknowledgement (same alarm) now says red.
  const std::optional<AlarmAck> again = monitor.Acknowledge(kLume, kBattery, 6000);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->sinceMs, At(0));
  EXPECT_EQ(again->state, LimitState::kRed);
  EXPECT_EQ(monitor.Acks().size(), 1u);

  // The alarm ends: its acknowledgement is told so, once.
  monitor.Feed(2, Beacon(2, 8000), true);
  EXPECT_EQ(monitor.FindAlarm(kLume, kBattery), nullptr);
  const std::vector<AlarmAck> ended = monitor.TakeEndedAcks();
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_EQ(ended[0].endedMs, At(2));
  EXPECT_TRUE(monitor.TakeEndedAcks().empty());
  // A new alarm after it is a new one.
  monitor.Feed(2, Beacon(3, 8350), true);
  EXPECT_FALSE(monitor.FindAlarm(kLume, kBattery)->acknowledged);
}

// A restart: a monitor of its own, given the acknowledgements the history kept.
TEST(LimitMonitor, AcknowledgementsCoverTheirAlarmsAfterARestart) {
  std::vector<AlarmAck> kept;
  {
    LimitMonitor before(Limits(kYaml));
    before.Feed(2, Beacon(0, 8000, kLume, 100), true);
    before.Feed(2, Beacon(1, 8350, kLume, 450), true);  // both yellow from 10:01
    kept.push_back(*before.Acknowledge(kLume, kBattery, 1));
    kept.push_back(*before.Acknowledge(kLume, kCurrent, 1));
    before.Feed(2, Beacon(2, 8350, kLume, 100), true);  // the current's alarm ends
    for (const AlarmAck& e : before.TakeEndedAcks()) {
      for (AlarmAck& k : kept) {
        if (k.index == e.index) k = e;
      }
    }
  }
  ASSERT_TRUE(kept[1].endedMs);

  struct Case {
    const char* name;
    std::vector<TelemetryRecord> beacons;
    bool batteryAcknowledged;
    bool currentAcknowledged;
  };
  const Case cases[] = {
      // The same data read again: the same alarms, acknowledged as before.
      {"same data",
       {Beacon(0, 8000, kLume, 100), Beacon(1, 8350, kLume, 450), Beacon(2, 8350, kLume, 100)},
       true,
       false},  // the current is back in limits: no alarm
      {"same data, current's alarm",
       {Beacon(0, 8000, kLume, 100), Beacon(1, 8350, kLume, 450)},
       true,
       true},
      // A live session going on later: the battery's alarm, never seen to end, goes on; the
      // current's alarm ended, so one later is a new one.
      {"later, out from the first sample", {Beacon(30, 8350, kLume, 450)}, true, false},
      // A value in limits first: whatever came later is a new alarm.
      {"later, in limits first", {Beacon(30, 8000), Beacon(31, 8350)}, false, false},
      // More severe than acknowledged.
      {"later, red", {Beacon(30, 6900)}, false, false},
      // Another spacecraft's alarm is another alarm.
      {"other spacecraft", {Beacon(30, 8350, kAistechsat)}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LimitMonitor after(Limits(kYaml));
    after.SetAcks(kept);
    for (const TelemetryRecord& r : c.beacons) after.Feed(2, r, true);
    const int spacecraft = c.beacons.back().SpacecraftId;
    const Alarm* battery = after.FindAlarm(spacecraft, kBattery);
    ASSERT_NE(battery, nullptr);
    EXPECT_EQ(battery->acknowledged, c.batteryAcknowledged);
    const Alarm* current = after.FindAlarm(spacecraft, kCurrent);
    EXPECT_EQ(current && current->acknowledged, c.currentAcknowledged);
  }

  // Acknowledgements given after the alarms came (the history opened late) count as well.
  LimitMonitor late(Limits(kYaml));
  late.Feed(2, Beacon(1, 8350), true);
  EXPECT_FALSE(late.FindAlarm(kLume, kBattery)->acknowledged);
  late.SetAcks(kept);
  EXPECT_TRUE(late.FindAlarm(kLume, kBattery)->acknowledged);
}

TEST(LimitMonitor, ResetForgetsStatesButKeepsAcknowledgements) {
  LimitMonitor monitor(Limits(kYaml));
  monitor.Feed(2, Beacon(0, 8350), true);
  monitor.Acknowledge(kLume, kBattery, 1);
  monitor.Reset();
  EXPECT_EQ(monitor.AlarmCount(), 0u);
  EXPECT_EQ(monitor.RecordCount(2), 0);
  EXPECT_EQ(monitor.Checker().State(kLume, kBattery), LimitState::kGreen);
  EXPECT_EQ(monitor.Acks().size(), 1u);
  monitor.Feed(2, Beacon(0, 8350), true);  // the same file loaded again
  EXPECT_TRUE(monitor.FindAlarm(kLume, kBattery)->acknowledged);
}

}  // namespace
}  // namespace kestrova
