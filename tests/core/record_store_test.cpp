// SPDX-License-Identifier: GPL-3.0-or-later
// The record stores: 1000 slots, a count that goes on rising, resets that keep the slots.
#include <gtest/gtest.h>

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
    DecodeBeaconType2(state);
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

}  // namespace
}  // namespace kestrova
