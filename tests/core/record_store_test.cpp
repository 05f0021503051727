// SPDX-License-Identifier: GPL-3.0-or-later
// The record stores: 1000 slots, a count that goes on rising, resets that keep the slots.
#include <gtest/gtest.h>

#include <deque>
#include <iterator>
#include <string>

#include "telemetry/decoder_state.h"
#include "telemetry/telemetry_record.h"
#include "test_support.h"

namespace kestrova {
namespace {

void ExpectEmpty(const TelemetryRecord& r) {
  EXPECT_EQ(r.SwVersion, "");
  EXPECT_EQ(r.SpacecraftId, 0);
  EXPECT_EQ(r.ObcTimestamp, "");
  EXPECT_EQ(r.RxTimestamp, "");
  for (double v : r.Values) EXPECT_EQ(v, 0.0);
}

TEST(RecordStore, StartsEmpty) {
  const DecoderState state;
  for (int t = 1; t <= 5; ++t) {
    const RecordStore& s = state.Store(t);
    EXPECT_EQ(s.Count(), 0);
    EXPECT_EQ(s.StoredCount(), 0);
    EXPECT_TRUE(s.Records().empty());
    ASSERT_NE(s.Slot(1), nullptr);
    ExpectEmpty(*s.Slot(1));
    ASSERT_NE(s.Slot(1000), nullptr);
    EXPECT_EQ(s.Slot(0), nullptr);
    EXPECT_EQ(s.Slot(1001), nullptr);
  }
}

TEST(RecordStore, CountRisesPastTheCapacity) {
  RecordStore s;
  for (int n = 1; n <= 1000; ++n) {
    TelemetryRecord* r = s.Append();
    ASSERT_NE(r, nullptr) << n;
    r->RxTimestamp = std::to_string(n);
  }
  EXPECT_EQ(s.Count(), 1000);
  EXPECT_EQ(s.StoredCount(), 1000);
  EXPECT_EQ(s.Dropped(), 0);
  EXPECT_EQ(s.Slot(1000)->RxTimestamp, "1000");

  EXPECT_EQ(s.Append(), nullptr);
  EXPECT_EQ(s.Append(), nullptr);
  EXPECT_EQ(s.Count(), 1002);
  EXPECT_EQ(s.StoredCount(), 1000);
  EXPECT_EQ(s.Dropped(), 2);
  ASSERT_EQ(s.Records().size(), 1000u);
  EXPECT_EQ(s.Records().front().RxTimestamp, "1");
  EXPECT_EQ(s.Records().back().RxTimestamp, "1000");

  s.Reset();
  EXPECT_EQ(s.Count(), 0);
  EXPECT_TRUE(s.Records().empty());
  EXPECT_EQ(s.Slot(1)->RxTimestamp, "1");  // the slots keep their records
  EXPECT_EQ(s.Slot(1000)->RxTimestamp, "1000");
}

// Beacons through the decoder: the 1000th fills slot 1000, the 1001st changes nothing, and
// a later load overwrites only the slots it reaches.
TEST(RecordStore, ThroughTheDecoders) {
  DecoderState state;
  const test::Bytes header = test::Hex(test::HeaderHex(2));
  std::copy(header.begin(), header.end(), state.frameBuffer.begin());
  auto decodeNumbered = [&](int n) {
    state.frameBuffer[31] = static_cast<std::uint8_t>(n >> 8);  // Output OFF delta #0 = n
    state.frameBuffer[32] = static_cast<std::uint8_t>(n);
    state.CurrentRxTimestamp = "rx " + std::to_string(n);
    DecodeBeaconType2(state, 167);  // a type-2 beacon's length
  };
  for (int n = 1; n <= 1001; ++n) decodeNumbered(n);
  const RecordStore& s = state.Store(2);
  EXPECT_EQ(s.Count(), 1001);
  EXPECT_EQ(s.Slot(1)->Values[28], 1);
  EXPECT_EQ(s.Slot(1000)->Values[28], 1000);
  EXPECT_EQ(s.Slot(1000)->RxTimestamp, "rx 1000");
  EXPECT_EQ(state.Store(1).Count(), 0);
  ExpectEmpty(*state.Store(1).Slot(1));

  state.ResetCounts();
  for (int t = 1; t <= 5; ++t) EXPECT_EQ(state.Store(t).Count(), 0);
  EXPECT_EQ(state.CurrentRxTimestamp, "rx 1001");  // the receive time is never reset
  EXPECT_EQ(state.frameBuffer[30], 2);             // nor the buffer

  for (int n = 2001; n <= 2003; ++n) decodeNumbered(n);
  EXPECT_EQ(s.Count(), 3);
  EXPECT_EQ(s.Slot(1)->Values[28], 2001);
  EXPECT_EQ(s.Slot(3)->Values[28], 2003);
  EXPECT_EQ(s.Slot(4)->Values[28], 4);  // from the earlier load
  EXPECT_EQ(s.Slot(4)->RxTimestamp, "rx 4");
  ASSERT_EQ(s.Records().size(), 3u);
  EXPECT_EQ(s.Records()[2].RxTimestamp, "rx 2003");
}

// Rolling mode against a model (a deque of the newest 1000): appends in runs of varying
// length, each run followed by reads through Slot() or Records(), as a window refreshes.
TEST(RecordStore, RollingKeepsTheNewest) {
  RecordStore s;
  s.SetRolling(true);
  std::deque<std::string> model;
  int next = 1;
  const int runs[] = {1, 999, 1, 1, 7, 500, 1000, 1, 1500, 3, 1001};
  for (std::size_t run = 0; run < std::size(runs); ++run) {
    for (int i = 0; i < runs[run]; ++i, ++next) {
      TelemetryRecord* r = s.Append();
      ASSERT_NE(r, nullptr) << next;
      r->RxTimestamp = std::to_string(next);
      model.push_back(r->RxTimestamp);
      if (model.size() > 1000) model.pop_front();
    }
    SCOPED_TRACE("after " + std::to_string(next - 1));
    ASSERT_EQ(s.Count(), next - 1);
    ASSERT_EQ(s.StoredCount(), static_cast<int>(model.size()));
    EXPECT_EQ(s.Dropped(), next - 1 - static_cast<std::int64_t>(model.size()));
    if (run % 2 == 0) {  // slots first, the span after
      EXPECT_EQ(s.Slot(1)->RxTimestamp, model.front());
      EXPECT_EQ(s.Slot(s.StoredCount())->RxTimestamp, model.back());
    }
    const auto records = s.Records();
    ASSERT_EQ(records.size(), model.size());
    for (std::size_t i = 0; i < model.size(); ++i) ASSERT_EQ(records[i].RxTimestamp, model[i]);
    EXPECT_EQ(s.Slot(1)->RxTimestamp, model.front());
    EXPECT_EQ(&records.front(), s.Slot(1));  // a read after a read moves nothing
  }
}

// Leaving rolling mode keeps the records in order; the full store then takes no more, as
// after a file load. A reset while rolled leaves the oldest record in slot 1.
TEST(RecordStore, RollingOffAndReset) {
  RecordStore s;
  s.SetRolling(true);
  for (int n = 1; n <= 1250; ++n) s.Append()->RxTimestamp = std::to_string(n);
  s.SetRolling(false);
  EXPECT_FALSE(s.Rolling());
  EXPECT_EQ(s.Slot(1)->RxTimestamp, "251");
  EXPECT_EQ(s.Slot(1000)->RxTimestamp, "1250");
  EXPECT_EQ(s.Append(), nullptr);
  EXPECT_EQ(s.Count(), 1251);

  s.SetRolling(true);
  for (int n = 1; n <= 10; ++n) s.Append()->RxTimestamp = "new " + std::to_string(n);
  s.Reset();
  EXPECT_EQ(s.Count(), 0);
  EXPECT_EQ(s.Slot(1)->RxTimestamp, "261");  // 10 more dropped 251 to 260
  EXPECT_EQ(s.Slot(1000)->RxTimestamp, "new 10");
  s.Append()->RxTimestamp = "after reset";
  ASSERT_EQ(s.Records().size(), 1u);
  EXPECT_EQ(s.Records()[0].RxTimestamp, "after reset");
  EXPECT_EQ(s.Slot(2)->RxTimestamp, "262");
}

// Through the decoders: the state switches all five stores; a full store keeps the
// newest beacons of its own type.
TEST(RecordStore, RollingThroughTheDecoders) {
  DecoderState state;
  state.SetRolling(true);
  for (int t = 1; t <= 5; ++t) EXPECT_TRUE(state.Store(t).Rolling());
  const test::Bytes header = test::Hex(test::HeaderHex(2));
  std::copy(header.begin(), header.end(), state.frameBuffer.begin());
  for (int n = 1; n <= 1003; ++n) {
    state.frameBuffer[31] = static_cast<std::uint8_t>(n >> 8);  // Output OFF delta #0 = n
    state.frameBuffer[32] = static_cast<std::uint8_t>(n);
    state.CurrentRxTimestamp = "rx " + std::to_string(n);
    ASSERT_NE(DecodeBeaconIntoStore(2, state, 167), nullptr);
  }
  const RecordStore& s = state.Store(2);
  EXPECT_EQ(s.Count(), 1003);
  EXPECT_EQ(s.Slot(1)->Values[28], 4);
  EXPECT_EQ(s.Slot(1)->RxTimestamp, "rx 4");
  EXPECT_EQ(s.Records().back().Values[28], 1003);
  state.SetRolling(false);
  for (int t = 1; t <= 5; ++t) EXPECT_FALSE(state.Store(t).Rolling());
}

}  // namespace
}  // namespace kestrova
