// SPDX-License-Identifier: GPL-3.0-or-later
// The history store: each frame once, each reception once, a frame's time its earliest
// reception, values decoded from the frame alone, what a file must be to be opened, the
// rebuild after a decoder change, and the order and ranges of its reads.
#include "history/history_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <unordered_map>

#include "history/history_import.h"
#include "history/history_schema.h"
#include "history_test_support.h"
#include "kiss/kiss_writer.h"
#include "telemetry/beacon_layouts.h"
#include "telemetry/decoder_state.h"
#include "text/date_time.h"

namespace kestrova {
namespace {

using test::BeaconFrame;
using test::Bytes;
using test::QueryInt;

constexpr std::int64_t kT0 = 1605345125000;  // 2020-11-14 09:12:05 UTC

HistoryRxTime At(std::int64_t ms) { return HistoryRxTime::FromMs(ms); }

class HistoryStoreTest : public ::testing::Test {
 protected:
  void OpenFresh() {
    // A failed ASSERT here returns from this helper only; the reason is streamed so a refused or
    // rebuild-needing open shows why it was not kOk.
    const HistoryOpenResult r = store.Open(file);
    ASSERT_EQ(r.status, HistoryOpenStatus::kOk) << r.reason;
  }
  test::ScratchDir dir;
  std::filesystem::path file = dir.path() / "history.sqlite";
  HistoryStore store;
};

// Six Adds name three distinct frames: beacon with three distinct receptions (its second Add
// repeats the first exactly), other, and payload, which is no beacon and so counts as a frame but
// not as a beacon.
TEST_F(HistoryStoreTest, KeepsEachFrameOnceWithEveryReceptionAndItsEarliestTime) {
  OpenFresh();
  const Bytes beacon = BeaconFrame(2);
  const Bytes other = BeaconFrame(2, test::kLumeWord, 130, 7);
  // A frame without a beacon header: it is kept as a frame with a NULL beacon type and gets no
  // decoded row.
  const Bytes payload = test::Hex("03 89 A8 41 1F 7F FF 20 00 5A 5A 5A");
  {
    HistoryRecorder rec(store, "a.kss");
    ASSERT_TRUE(rec.Add(beacon, At(kT0 + 60000)));
    ASSERT_TRUE(rec.Add(beacon, At(kT0 + 60000)));             // the same reception
    ASSERT_TRUE(rec.Add(beacon, At(kT0)));                     // heard earlier
    ASSERT_TRUE(rec.Add(beacon, At(kT0 + 60000), "PARTNER"));  // by another station
    ASSERT_TRUE(rec.Add(other, At(kT0 + 5000)));
    ASSERT_TRUE(rec.Add(payload, At(kT0 + 1000)));
    ASSERT_TRUE(rec.Commit());
    // Traced: frames 6 counts every Add; newFrames 3 is beacon, other and payload; beacons 5 is
    // beacon four times plus other; newBeacons 2; newReceptions 5 is beacon's three plus one each
    // for other and payload.
    const HistoryCounts c = rec.Counts();
    EXPECT_EQ(c.frames, 6u);
    EXPECT_EQ(c.newFrames, 3u);
    EXPECT_EQ(c.beacons, 5u);
    EXPECT_EQ(c.newBeacons, 2u);
    EXPECT_EQ(c.newReceptions, 5u);
  }
  EXPECT_EQ(QueryInt(file, "SELECT count(*) FROM frames"), 3);
  EXPECT_EQ(QueryInt(file, "SELECT count(*) FROM receptions"), 5);
  EXPECT_EQ(QueryInt(file, "SELECT count(*) FROM receptions WHERE station = 'PARTNER'"), 1);
  // The frame's time and its decoded row's time follow its earliest reception.
  EXPECT_EQ(QueryInt(file,
                     "SELECT rx_time_ms FROM frames WHERE beacon_type = 2 ORDER BY "
                     "rx_time_ms LIMIT 1"),
            kT0);
  // The first Add of beacon was at kT0 + 60000; the later Add at kT0 moved both the frame's time
  // and its decoded row's time back to kT0.
  EXPECT_EQ(QueryInt(file, "SELECT min(rx_time_ms) FROM beacon_type2"), kT0);
  // Only payload lacks a beacon type, so exactly one frame is undated by kind.
  EXPECT_EQ(QueryInt(file, "SELECT count(*) FROM frames WHERE beacon_type IS NULL"), 1);

  // Everything again, from another source: nothing new.
  HistoryRecorder again(store, "copy.kss");
  // Each distinct reception again with the same time and station; only the source name differs,
  // and since no reception is new, the source does not take part in a reception's identity.
  for (const auto& [frame, ms, station] :
       {std::tuple{beacon, kT0, ""}, std::tuple{beacon, kT0 + 60000, "PARTNER"},
        std::tuple{other, kT0 + 5000, ""}, std::tuple{payload, kT0 + 1000, ""}}) {
    ASSERT_TRUE(again.Add(frame, At(ms), station));
  }
  ASSERT_TRUE(again.Commit());
  EXPECT_EQ(again.Counts().newFrames, 0u);
  EXPECT_EQ(again.Counts().newReceptions, 0u);
  // The receptions table is unchanged at five rows, so a duplicate is skipped rather than
  // replaced.
  EXPECT_EQ(QueryInt(file, "SELECT count(*) FROM receptions"), 5);
}

// Two frames of one key: the bytes decide, and the second takes the next free key.
TEST_F(HistoryStoreTest, FramesSharingAKeyAreTwoFrames) {
  // Maps each FrameKey seen to the counter that produced it, so the first repeat yields a pair of
  // different frames with one key.
  std::unordered_map<std::int64_t, std::uint32_t> seen;
  const auto frameOf = [](std::uint32_t n) {
    // Every candidate is 40 bytes of 0x55 that differ only in bytes 26 to 29, which hold the
    // counter little-endian.
    Bytes f(40, 0x55);
    for (int i = 0; i < 4; ++i) f[26 + i] = static_cast<std::uint8_t>(n >> (8 * i));
    return f;
  };
  std::optional<std::pair<Bytes, Bytes>> pair;
  // Stops at the first collision or after 2^20 candidates; finding none ends the test at the
  // ASSERT below.
  for (std::uint32_t n = 0; n < (1u << 20) && !pair; ++n) {
    const auto [it, fresh] = seen.emplace(FrameKey(frameOf(n)), n);
    if (!fresh) pair.emplace(frameOf(it->second), frameOf(n));
  }
  ASSERT_TRUE(pair) << "no two frames share a key";
  ASSERT_EQ(FrameKey(pair->first), FrameKey(pair->second));
  OpenFresh();
  HistoryRecorder rec(store, "keys");
  // Both frames twice: the second round must match each frame to its own stored row by bytes, not
  // by key, or it would add receptions.
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(rec.Add(pair->first, At(kT0)));
    ASSERT_TRUE(rec.Add(pair->second, At(kT0)));
  }
  ASSERT_TRUE(rec.Commit());
  // Two frames with one reception each; the repeat round added nothing.
  EXPECT_EQ(rec.Counts().newFrames, 2u);
  EXPECT_EQ(rec.Counts().newReceptions, 2u);
  // The colliding frame is stored under the first one's key plus one, so the keys differ by
  // exactly one.
  EXPECT_EQ(QueryInt(file, "SELECT max(bytes_key) - min(bytes_key) FROM frames"), 1);
}

// A reception is the same only when frame, time and station all match; a text that holds no time
// takes the time's place and counts only when it is the same text.
TEST_F(HistoryStoreTest, AReceptionIsOneFrameTimeAndStation) {
  struct Case {
    const char* name;
    HistoryRxTime first;
    std::string firstStation;
    HistoryRxTime second;
    std::string secondStation;
    bool secondIsNew;
  };
  const Case cases[] = {
      {"same time and station", At(kT0), "", At(kT0), "", false},
      {"same time, another station", At(kT0), "", At(kT0), "DK3WN", true},
      {"a millisecond later", At(kT0), "", At(kT0 + 1), "", true},
      {"no time twice", HistoryRxTime::FromText(""), "", HistoryRxTime::FromText(""), "", false},
      {"the same text that is no time", HistoryRxTime::FromText("pass 7"), "",
       HistoryRxTime::FromText("pass 7"), "", false},
      {"another text that is no time", HistoryRxTime::FromText("pass 7"), "",
       HistoryRxTime::FromText(""), "", true},
      {"a time, then none", At(kT0), "", HistoryRxTime::FromText(""), "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own file so counts never carry over from an earlier case.
    test::ScratchDir here;
    HistoryStore s;
    ASSERT_EQ(s.Open(here.path() / "h.sqlite").status, HistoryOpenStatus::kOk);
    HistoryRecorder rec(s, "x");
    // The same type-3 frame both times, so only the reception can be new.
    ASSERT_TRUE(rec.Add(BeaconFrame(3), c.first, c.firstStation));
    ASSERT_TRUE(rec.Add(BeaconFrame(3), c.second, c.secondStation));
    ASSERT_TRUE(rec.Commit());
    EXPECT_EQ(rec.Counts().newReceptions, c.secondIsNew ? 2u : 1u);
    EXPECT_EQ(rec.Counts().newFrames, 1u);
  }
}

// Both answers come from the bytes only, with no store involved; the type byte sits at offset 29,
// which the typeSix and length cases rely on.
TEST(HistoryFrameRules, SpacecraftAndKindComeFromTheFrameAlone) {
  struct Case {
    const char* name;
    Bytes frame;
    std::string_view spacecraft;
    int type;
  };
  Bytes unknownId = BeaconFrame(3, "0070");  // spacecraft 7
  Bytes typeSix = BeaconFrame(3);
  // Overwrites the type byte with a value that has no beacon layout, keeping the spacecraft header
  // intact.
  typeSix[29] = 6;
  const Case cases[] = {
      {"LUME-1 beacon", BeaconFrame(3), "LUME-1", 3},
      {"AISTECHSAT-2 beacon", BeaconFrame(5, test::kAistechsatWord), "AISTECHSAT-2", 5},
      {"beacon of an unknown spacecraft", unknownId, kUnknownSpacecraft, 3},
      {"no beacon type 6, still LUME-1's header", typeSix, "LUME-1", 0},
      // As the reader tells a beacon: the type byte may not be the frame's last.
      {"the type byte last", BeaconFrame(1, test::kLumeWord, 30), "LUME-1", 0},
      {"just long enough", BeaconFrame(1, test::kLumeWord, 31), "LUME-1", 1},
      {"too short for the header word", test::Hex("82F39D0004"), kUnknownSpacecraft, 0},
      {"payload frame", test::Hex("0389A8411F7FFF2000"), kUnknownSpacecraft, 0},
  };
  // Traced from the length cases: at 30 bytes the type byte is the last one and the type is 0; at
  // 31 a byte follows it and the type is 1.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FrameSpacecraft(c.frame), c.spacecraft);
    EXPECT_EQ(FrameBeaconType(c.frame), c.type);
  }
}

// A 170-byte frame cut to 90 bytes: fields that FieldInsideFrame places within the cut must decode
// as the reader decodes the whole frame, and the rest must be NULL rather than a number.
TEST_F(HistoryStoreTest, FieldsPastTheEndOfAShortBeaconAreNull) {
  OpenFresh();
  for (const int type : {1, 2}) {
    SCOPED_TRACE("type " + std::to_string(type));
    const Bytes whole = BeaconFrame(type, test::kLumeWord, 170, 0x41);
    constexpr std::size_t kCut = 90;
    const Bytes cut(whole.begin(), whole.begin() + kCut);
    HistoryRecorder rec(store, "cut.kss");
    // Each type gets its own time so the two rows never count as one reception.
    ASSERT_TRUE(rec.Add(cut, At(kT0 + type)));
    ASSERT_TRUE(rec.Commit());

    // The reader's decoding of the whole frame: what the bytes inside must give.
    Bytes withCommand{0};
    withCommand.insert(withCommand.end(), whole.begin(), whole.end());
    TelemetryRecord full;
    DecodeBeacon(type, test::BufferWith(withCommand), static_cast<std::int64_t>(whole.size()), "",
                 full);

    HistoryQuery q{"LUME-1", {}, {}, {type}, {}};
    std::vector<HistoryBeacon> rows;
    ASSERT_TRUE(store.ForEachBeacon(q, [&](const HistoryBeacon& b) { rows.push_back(b); }));
    ASSERT_EQ(rows.size(), 1u);
    const ParameterRange g = ParameterRangeOf(type);
    int inside = 0;
    int outside = 0;
    for (int i = g.first; i <= g.last; ++i) {
      SCOPED_TRACE(std::string(Parameter(i).key));
      // Values are indexed from the first parameter of the type, hence the offset by g.first.
      const std::optional<double>& v = rows[0].values[i - g.first];
      if (FieldInsideFrame(i, kCut)) {
        ++inside;
        ASSERT_TRUE(v.has_value());
        // A NaN in the reader's record cannot equal anything under ==, so for it only the presence
        // of a value is checked.
        if (!std::isnan(full.Values[i])) {
          EXPECT_EQ(*v, full.Values[i]);
        }
      } else {
        ++outside;
        EXPECT_FALSE(v.has_value());
      }
    }
    // Both counters must be positive, or the cut would not have split the fields and the test
    // would prove nothing.
    EXPECT_GT(inside, 0);
    EXPECT_GT(outside, 0);
    if (type == 1) {
      // Type 1's version text begins past the 90-byte cut, so it is absent while the OBC time,
      // earlier in the frame, is present.
      EXPECT_FALSE(rows[0].swVersion.has_value());  // the version text starts at offset 121
      EXPECT_TRUE(rows[0].obcTimeMs.has_value());
    }
  }
}

// The reader's records of a demo recording against the history's rows of the same frames:
// for whole frames the two decodings agree value for value.
TEST_F(HistoryStoreTest, ValuesOfWholeFramesAreTheReadersValues) {
  const Bytes recording = test::DemoRecording(400);
  const std::filesystem::path kss = dir.Write("demo.kss", recording);
  OpenFresh();
  // The demo recording goes into the history through the importer, the same path the program uses
  // for a file.
  const HistoryImportResult imported = ImportFileIntoHistory(kss, store);
  ASSERT_TRUE(imported.readOk && imported.recordOk) << imported.recordError;
  EXPECT_EQ(imported.counts.beacons, 400u);

  // The sink pairs each decoded beacon with the bytes of the frame given just before it, minus the
  // leading command byte, so history rows can be matched to reader records by their bytes.
  struct Collect : ReaderSink {
    bool WantsLogLines() const override { return false; }
    bool WantsFrames() const override { return true; }
    void OnFrame(std::span<const std::uint8_t> f, std::uint64_t) override {
      last.assign(f.begin() + 1, f.end());
    }
    void OnBeacon(int, const TelemetryRecord* r, std::uint64_t) override {
      // emplace keeps the first record for bytes seen twice, which matches the history keeping
      // each frame once.
      byBytes.emplace(last, *r);
    }
    Bytes last;
    std::map<Bytes, TelemetryRecord> byBytes;
  } reader;
  DecoderState state;
  // Fed in 4096-byte chunks so frames cross chunk boundaries, as in streamed reading.
  test::FeedInChunks(recording, 4096, state, &reader, BeaconTarget::kStream);

  sql::Database db;
  ASSERT_EQ(db.Open(file.string(), SQLITE_OPEN_READONLY), SQLITE_OK);
  // One prepared statement reused per row: bind, step, copy the blob, then reset for the next
  // frame.
  sql::Statement bytesOf(db, "SELECT bytes FROM frames WHERE frame_id = ?1");
  std::size_t compared = 0;
  for (const std::string_view sc : {"LUME-1", "AISTECHSAT-2"}) {
    ASSERT_TRUE(store.ForEachBeacon({std::string(sc), {}, {}, {}, {}}, [&](const HistoryBeacon& b) {
      bytesOf.BindInt(1, b.frameId);
      ASSERT_EQ(bytesOf.Step(), SQLITE_ROW);
      // The blob is copied before Reset, since SQLite frees a column's memory when the statement
      // is reset.
      const Bytes bytes(bytesOf.Blob(0).begin(), bytesOf.Blob(0).end());
      bytesOf.Reset();
      const auto it = reader.byBytes.find(bytes);
      ASSERT_NE(it, reader.byBytes.end());
      const TelemetryRecord& r = it->second;
      EXPECT_EQ(b.spacecraftId, r.SpacecraftId);
      // The reader's receive time is text; parsed to seconds and multiplied by 1000 it must equal
      // the history's milliseconds.
      EXPECT_EQ(b.rxTimeMs, *ParseDateTimeText(r.RxTimestamp) * 1000);
      EXPECT_EQ(b.obcTimeMs, r.ObcTimeMs);
      const ParameterRange g = ParameterRangeOf(b.type);
      for (int i = g.first; i <= g.last; ++i) {
        if (std::isnan(r.Values[i])) {
          EXPECT_FALSE(b.values[i - g.first].has_value());
        } else {
          EXPECT_EQ(b.values[i - g.first], r.Values[i]) << Parameter(i).key;
        }
      }
      ++compared;
    }));
  }
  // All 400 beacons are compared, so every row of both spacecraft found a reader record.
  EXPECT_EQ(compared, 400u);
}

TEST_F(HistoryStoreTest, ReceiveTimesFromEveryFormOfReceiveTimeFrame) {
  OpenFresh();
  // A receive-time frame of the other form: a first byte of 9, then the milliseconds in eight
  // bytes, most significant first.
  const auto grSatellites = [](std::int64_t ms) {
    Bytes f{9};
    for (int i = 7; i >= 0; --i) f.push_back(static_cast<std::uint8_t>(ms >> (8 * i)));
    return f;
  };
  // A distinct type-4 beacon for each case, behind a zero command byte, so each case's reception
  // lands on its own frame.
  const auto frame = [](std::uint8_t seed) {
    Bytes f{0};
    const Bytes b = BeaconFrame(4, test::kLumeWord, 123, seed);
    f.insert(f.end(), b.begin(), b.end());
    return f;
  };
  struct Case {
    Bytes receiveTime;  // empty: none before the frame
    std::optional<std::int64_t> ms;
    std::string text;
  };
  const std::vector<Case> cases = {
      {{}, std::nullopt, ""},
      {test::RxFrame("2020-11-14 09:12:05"), kT0, ""},
      {grSatellites(kT0 + 987), kT0 + 987, ""},
      {test::RxFrame("2020-11-14T09:12:06"), kT0 + 1000, ""},
      {test::RxFrame("pass \xB0"
                     "7"),
       std::nullopt,
       "pass \xC2\xB0"
       "7"},  // Windows-1252 degree
  };
  std::vector<Bytes> frames;
  for (std::size_t k = 0; k < cases.size(); ++k) {
    // A case's receive-time frame goes just before its beacon; without one, the beacon has no
    // time.
    if (!cases[k].receiveTime.empty()) frames.push_back(cases[k].receiveTime);
    frames.push_back(frame(static_cast<std::uint8_t>(k + 1)));
  }
  {
    HistoryRecorder rec(store, "times.kss");
    HistoryFrameSink sink(rec);
    DecoderState state;
    // Fed seven bytes at a time, so a receive-time frame and its beacon are always split across
    // chunks.
    test::FeedInChunks(test::Kiss(frames), 7, state, &sink, BeaconTarget::kStream);
    ASSERT_TRUE(rec.Commit());
    // Two undated: the case with no receive-time frame and the case whose text is no date.
    EXPECT_EQ(rec.Counts().undated, 2u);
  }
  sql::Database db;
  ASSERT_EQ(db.Open(file.string(), SQLITE_OPEN_READONLY), SQLITE_OK);
  // A reception's key is its time, or the text that stood in its place.
  sql::Statement s(db,
                   "SELECT r.rx_time_ms, r.rx_key, typeof(r.rx_key) FROM receptions r "
                   "JOIN frames f USING (frame_id) ORDER BY f.frame_id");
  for (const Case& c : cases) {
    ASSERT_EQ(s.Step(), SQLITE_ROW);
    // Rows come in frame order, which is the order the cases were fed.
    EXPECT_EQ(s.IsNull(0) ? std::nullopt : std::optional(s.Int(0)), c.ms);
    if (c.ms) {
      EXPECT_EQ(s.Int(1), *c.ms);
    } else {
      // An undated reception keeps its text as its key, typed as text in SQLite, converted to
      // UTF-8 as the case's text shows.
      EXPECT_EQ(s.Text(2), "text");
      EXPECT_EQ(s.Text(1), c.text);
    }
  }
  EXPECT_EQ(QueryInt(file, "SELECT count(*) FROM beacon_type4 WHERE rx_time_ms IS NULL"), 2);
  // Stats counts the same two undated beacons as the table query.
  EXPECT_EQ(store.Stats()->undatedBeacons, 2);
}

// Data tools read the text columns; they must say what the integers say.
TEST_F(HistoryStoreTest, TimeTextColumnsAgreeWithTheMilliseconds) {
  OpenFresh();
  // Zero, a millisecond before the epoch, a leap day and the first and last millisecond of years 1
  // and 9999 test the conversion at its edges.
  const std::int64_t times[] = {0,
                                kT0,
                                kT0 + 999,
                                -1,
                                951782400123,      // 2000-02-29
                                -62135596800000,   // 0001-01-01 00:00:00.000
                                253402300799999};  // 9999-12-31 23:59:59.999
  HistoryRecorder rec(store, "t");
  std::uint8_t seed = 1;
  for (const std::int64_t ms : times) {
    // Both types for each time, each with its own seed so no two frames coincide.
    for (const int type : {1, 5}) {
      ASSERT_TRUE(rec.Add(BeaconFrame(type, test::kLumeWord, 162, seed++), At(ms)));
    }
  }
  ASSERT_TRUE(rec.Commit());
  sql::Database db;
  ASSERT_EQ(db.Open(file.string(), SQLITE_OPEN_READONLY), SQLITE_OK);
  for (const int type : {1, 5}) {
    SCOPED_TRACE("type " + std::to_string(type));
    sql::Statement s(db, "SELECT rx_time_ms, rx_time_utc, obc_time_ms, obc_time_utc FROM " +
                             HistoryTableName(type));
    std::size_t rows = 0;
    for (; s.Step() == SQLITE_ROW; ++rows) {
      // The receive-time text always agrees with IsoUtcText called with true; the OBC text uses
      // true only for type 5 here.
      EXPECT_EQ(s.Text(1), IsoUtcText(s.Int(0), true));
      EXPECT_EQ(s.Text(3), IsoUtcText(s.Int(2), type != 1));
    }
    // One row per time in each table, so no time was rejected or merged.
    EXPECT_EQ(rows, std::size(times));
  }
  EXPECT_EQ(QueryInt(file,
                     "SELECT count(*) FROM beacon_type5 WHERE obc_time_utc = "
                     "'1970-01-08T00:00:00.050Z'"),
            7);  // the test header's day 7 and 50 ms
}

// Reads are ordered by time, then by frame id, with undated beacons last; from is inclusive and to
// is exclusive.
TEST_F(HistoryStoreTest, ReadsInTimeOrderWithinHalfOpenRanges) {
  OpenFresh();
  {
    // The scope ends without Commit; the reads below still see every beacon.
    HistoryRecorder rec(store, "r");
    // Added out of order, two types, one undated, and two beacons of the same time.
    ASSERT_TRUE(rec.Add(BeaconFrame(2, test::kLumeWord, 167, 1), At(kT0 + 3000)));
    ASSERT_TRUE(rec.Add(BeaconFrame(3, test::kLumeWord, 112, 2), At(kT0 + 1000)));
    ASSERT_TRUE(rec.Add(BeaconFrame(2, test::kLumeWord, 167, 3), HistoryRxTime::FromText("")));
    ASSERT_TRUE(rec.Add(BeaconFrame(3, test::kLumeWord, 112, 4), At(kT0 + 2000)));
    ASSERT_TRUE(rec.Add(BeaconFrame(2, test::kLumeWord, 167, 5), At(kT0 + 2000)));
    // The AISTECHSAT-2 beacon at kT0 + 1500 must appear in no LUME-1 read.
    ASSERT_TRUE(rec.Add(BeaconFrame(2, test::kAistechsatWord, 167, 6), At(kT0 + 1500)));
    ASSERT_TRUE(rec.Add(BeaconFrame(3, test::kLumeWord, 112, 7), At(kT0)));
  }
  struct Case {
    const char* name;
    std::optional<std::int64_t> from;
    std::optional<std::int64_t> to;
    std::vector<std::pair<std::optional<std::int64_t>, std::int64_t>> expected;  // time, frame
  };
  const Case cases[] = {
      {"everything, undated last",
       {},
       {},
       {{kT0, 7}, {kT0 + 1000, 2}, {kT0 + 2000, 4}, {kT0 + 2000, 5}, {kT0 + 3000, 1}, {{}, 3}}},
      {"from inclusive, to exclusive",
       kT0 + 1000,
       kT0 + 3000,
       {{kT0 + 1000, 2}, {kT0 + 2000, 4}, {kT0 + 2000, 5}}},
      {"from alone", kT0 + 2000, {}, {{kT0 + 2000, 4}, {kT0 + 2000, 5}, {kT0 + 3000, 1}}},
      {"an empty range", kT0 + 3000, kT0 + 3000, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::pair<std::optional<std::int64_t>, std::int64_t>> got;
    // Empty types and parameters: every type of the spacecraft is read.
    ASSERT_TRUE(store.ForEachBeacon({"LUME-1", c.from, c.to, {}, {}}, [&](const HistoryBeacon& b) {
      got.emplace_back(b.rxTimeMs, b.frameId);
    }));
    // Frames 4 and 5 share kT0 + 2000 and come out by frame id; an equal from and to give nothing.
    EXPECT_EQ(got, c.expected);
  }
  // One parameter over everything, and the newest beacons of one type.
  const int voltage = IndexOfKey("eps_battery_voltage");
  // The voltage belongs to type 2 only, so of LUME-1's type-2 beacons just frames 5 and 1 are
  // dated.
  const auto series = store.ParameterSeries("LUME-1", voltage);
  ASSERT_TRUE(series);
  ASSERT_EQ(series->size(), 2u);  // the undated beacon has no place on a time axis
  EXPECT_EQ((*series)[0].rxTimeMs, kT0 + 2000);
  EXPECT_EQ((*series)[1].rxTimeMs, kT0 + 3000);
  // The two newest type-3 beacons, still oldest first: of kT0, kT0 + 1000 and kT0 + 2000, the last
  // two.
  const auto newest = store.Newest("LUME-1", 3, 2);
  ASSERT_TRUE(newest);
  ASSERT_EQ(newest->size(), 2u);
  EXPECT_EQ((*newest)[0].rxTimeMs, kT0 + 1000);
  EXPECT_EQ((*newest)[1].rxTimeMs, kT0 + 2000);
}

TEST_F(HistoryStoreTest, ArchiveLinesKeepStationsAndMilliseconds) {
  OpenFresh();
  HistoryRecorder rec(store, "export.csv");
  ArchiveHistoryAdapter adapter(rec);
  const Bytes frame = BeaconFrame(1);
  // A time in microseconds; the history keeps milliseconds, so kT0 * 1000 + 123456 is stored as
  // kT0 + 123, the rest dropped.
  const std::int64_t us = kT0 * 1000 + 123456;
  adapter.OnArchiveLine(us, frame, "PARTNER: station-1");
  // An identical line, which must not add a reception.
  adapter.OnArchiveLine(us, frame, "PARTNER: station-1");
  adapter.OnArchiveLine(us, frame, "DK3WN");
  ASSERT_TRUE(rec.Commit());
  // Two receptions: the repeated line counts once and the second station adds one.
  EXPECT_EQ(rec.Counts().newReceptions, 2u);
  EXPECT_EQ(QueryInt(file, "SELECT rx_time_ms FROM frames"), kT0 + 123);
  const auto stats = store.Stats();
  ASSERT_TRUE(stats);
  ASSERT_EQ(stats->stations.size(), 2u);
}

TEST_F(HistoryStoreTest, RebuildDecodesEveryFrameAgainAfterADecoderChange) {
  const std::filesystem::path kss = dir.Write("demo.kss", test::DemoRecording(200));
  OpenFresh();
  ASSERT_TRUE(ImportFileIntoHistory(kss, store).recordOk);
  const auto before = store.ParameterSeries("LUME-1", IndexOfKey("eps_battery_voltage"));
  ASSERT_TRUE(before && !before->empty());
  // A freshly imported file passes Check before it is tampered with.
  EXPECT_TRUE(store.Check(1000).ok);
  store.Close();

  // As if an older program had decoded it: one value off, one row missing, an older version.
  test::ExecSql(
      file,
      "UPDATE beacon_type2 SET eps_battery_voltage = -1 WHERE frame_id = "
      "(SELECT min(frame_id) FROM beacon_type2 WHERE spacecraft = 'LUME-1');"
      "DELETE FROM beacon_type3 WHERE frame_id = (SELECT min(frame_id) FROM beacon_type3);"
      "UPDATE meta SET value = '1' WHERE key = 'decoder_version';");
  // The stored decoder version differs, so Open asks for a rebuild instead of opening as kOk.
  const HistoryOpenResult opened = store.Open(file);
  ASSERT_EQ(opened.status, HistoryOpenStatus::kRebuildNeeded);
  EXPECT_NE(opened.reason.find("version 1"), std::string::npos) << opened.reason;
  EXPECT_EQ(opened.decoderVersion, 1);

  // Check must name all three changes: the version, the missing type-3 row and the altered voltage
  // column.
  const HistoryCheckResult broken = store.Check(1000);
  EXPECT_FALSE(broken.ok);
  std::string all;
  for (const std::string& p : broken.problems) all += p + "\n";
  EXPECT_NE(all.find("decoder version 1"), std::string::npos) << all;
  EXPECT_NE(all.find("beacon_type3: 39 rows for 40"), std::string::npos) << all;
  EXPECT_NE(all.find("eps_battery_voltage"), std::string::npos) << all;

  std::vector<std::int64_t> progress;
  // Progress reports frames done; the last report equals the frame count, so every frame was
  // decoded again.
  ASSERT_TRUE(store.Rebuild([&](std::int64_t done, std::int64_t) { progress.push_back(done); }))
      << store.Error();
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back(), *QueryInt(file, "SELECT count(*) FROM frames"));
  EXPECT_TRUE(store.Check(1000).ok);
  const auto after = store.ParameterSeries("LUME-1", IndexOfKey("eps_battery_voltage"));
  ASSERT_TRUE(after);
  // Rebuilding from the frames restores the series exactly, undoing the -1 and the deleted row.
  ASSERT_EQ(after->size(), before->size());
  for (std::size_t k = 0; k < after->size(); ++k) {
    EXPECT_EQ((*after)[k].rxTimeMs, (*before)[k].rxTimeMs);
    EXPECT_EQ((*after)[k].value, (*before)[k].value);
  }
  store.Close();
  // After a rebuild the file opens plainly again.
  EXPECT_EQ(store.Open(file).status, HistoryOpenStatus::kOk);
}

// Every refused file keeps its bytes and gets no write-ahead log beside it; the path has spaces
// and a non-ASCII letter to exercise path handling.
TEST_F(HistoryStoreTest, RefusesEveryFileThatIsNoHistoryAndLeavesItAsItWas) {
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path&)> make;
    std::string reason;
  };
  // The 16-byte SQLite header followed by 4080 more bytes, 4096 in all, so the file looks like
  // SQLite but cannot be read as a database.
  const std::string damagedHead = std::string("SQLite format 3\0", 16) + std::string(4080, '\x5A');
  const Case cases[] = {
      {"text", [](const auto& p) { std::ofstream(p) << "2020-11-14 09:12:05|8A0B\n"; },
       "not an SQLite database"},
      {"a picture",
       [](const auto& p) { std::ofstream(p, std::ios::binary) << "\x89PNG\r\n\x1A\n"; },
       "not an SQLite database"},
      {"another program's database",
       [](const auto& p) {
         // A valid SQLite database without the history's tables is refused as another program's,
         // not taken over.
         test::ExecSql(p, "CREATE TABLE notes (text TEXT); INSERT INTO notes VALUES ('mine');");
       },
       "another program"},
      {"damaged", [&](const auto& p) { std::ofstream(p, std::ios::binary) << damagedHead; },
       "damaged"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::ScratchDir here;
    const std::filesystem::path p = here.path() / "history name with spaces é";
    c.make(p);
    const std::string bytes = test::ReadFileBytes(p);
    HistoryStore s;
    const HistoryOpenResult r = s.Open(p);
    EXPECT_EQ(r.status, HistoryOpenStatus::kRefused);
    EXPECT_NE(r.reason.find(c.reason), std::string::npos) << r.reason;
    EXPECT_FALSE(s.IsOpen());
    EXPECT_EQ(test::ReadFileBytes(p), bytes);
    EXPECT_FALSE(std::filesystem::exists(p.string() + "-wal"));
  }
  HistoryStore s;
  // A folder cannot be a history file.
  EXPECT_EQ(s.Open(dir.path()).status, HistoryOpenStatus::kRefused);  // a folder
  EXPECT_EQ(s.Open(dir.path() / "missing.sqlite", HistoryAccess::kReadOnly).status,
            HistoryOpenStatus::kRefused);
  // Opening read-only never creates a missing file.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "missing.sqlite"));
  std::ofstream(dir.path() / "empty.sqlite").close();
  const HistoryOpenResult empty = s.Open(dir.path() / "empty.sqlite");
  // An empty file is taken as new and gets the schema, unlike the refused cases.
  EXPECT_EQ(empty.status, HistoryOpenStatus::kOk);
  EXPECT_TRUE(empty.created);
}

// A schema newer than the program's is opened for reading only, with both schema numbers in the
// reason.
TEST_F(HistoryStoreTest, AFileOfANewerSchemaIsOnlyRead) {
  OpenFresh();
  {
    HistoryRecorder rec(store, "a");
    ASSERT_TRUE(rec.Add(BeaconFrame(2), At(kT0)));
  }
  store.Close();
  test::ExecSql(file, "PRAGMA user_version = 7");
  const HistoryOpenResult r = store.Open(file);
  ASSERT_EQ(r.status, HistoryOpenStatus::kReadOnly);
  EXPECT_NE(r.reason.find("schema 7"), std::string::npos) << r.reason;
  EXPECT_NE(r.reason.find("schema " + std::to_string(kHistorySchemaVersion)), std::string::npos)
      << r.reason;
  EXPECT_FALSE(store.Writable());
  HistoryRecorder rec(store, "b");
  // The recorder fails on its first Add and stays failed; nothing is written.
  EXPECT_FALSE(rec.Add(BeaconFrame(3), At(kT0)));
  EXPECT_TRUE(rec.Failed());
  const auto stats = store.Stats();
  ASSERT_TRUE(stats);
  EXPECT_EQ(stats->frames, 1);
  // The file keeps its newer schema number; read-only opening changed nothing.
  EXPECT_EQ(QueryInt(file, "PRAGMA user_version"), 7);
}

TEST_F(HistoryStoreTest, ClosingCommitsAndARecorderThatOutlivesItsStoreRecordsNoMore) {
  auto owned = std::make_unique<HistoryStore>();
  ASSERT_EQ(owned->Open(file).status, HistoryOpenStatus::kOk);
  // Destroying the store commits what the recorder added and cuts it off; the recorder then
  // refuses.
  HistoryRecorder rec(*owned, "live", 0);
  ASSERT_TRUE(rec.Add(BeaconFrame(4), At(kT0)));
  owned.reset();  // commits what was added
  EXPECT_EQ(QueryInt(file, "SELECT count(*) FROM beacon_type4"), 1);
  EXPECT_FALSE(rec.Add(BeaconFrame(5), At(kT0)));
  EXPECT_FALSE(rec.Commit());
  EXPECT_TRUE(rec.Failed());
  // Counts keep the one frame added before the store was gone.
  EXPECT_EQ(rec.Counts().frames, 1u);
}

TEST_F(HistoryStoreTest, RealFramesOfEveryInputKind) {
  // Skipped locally when the real frames are absent; in CI their absence is a failure.
  const auto fixtures = test::FixturesDir();
  if (!fixtures) {
    if (test::InCi()) FAIL() << "the real beacon frames are missing (KESTROVA_FIXTURES)";
    GTEST_SKIP() << "the real beacon frames are not here: set KESTROVA_FIXTURES";
  }
  const std::filesystem::path real = *fixtures / "real";
  OpenFresh();
  struct Case {
    const char* file;
    std::uint64_t frames;
    std::uint64_t newFrames;
    std::optional<std::uint64_t> newReceptions;  // unset: depends on how archives give times
  };
  // The same beacons as KISS with text times, as KISS with gr-satellites' times, as an
  // export and as an API response.
  const Case cases[] = {
      {"real_beacons_ascii_ts.kss", 7, 7, 7},    {"real_beacons_grsat_ts.kss", 7, 0, 0},
      {"skysignals_ast2_ascii_ts.kss", 8, 8, 8}, {"skysignals_ast2_export.csv", 8, 0, 0},
      {"skysignals_ast2_api.json", 8, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const HistoryImportResult r = ImportFileIntoHistory(real / c.file, store);
    ASSERT_TRUE(r.readOk && r.recordOk) << r.readError << r.recordError;
    EXPECT_EQ(r.counts.frames, c.frames);
    EXPECT_EQ(r.counts.newFrames, c.newFrames);
    if (c.newReceptions) {
      EXPECT_EQ(r.counts.newReceptions, *c.newReceptions);
    }
  }
  const auto stats = store.Stats();
  ASSERT_TRUE(stats);
  // Fifteen frames: the 7 beacons of the first set and the 8 of the second, however often each was
  // imported.
  EXPECT_EQ(stats->frames, 15);
  const HistoryCheckResult check = store.Check(100);
  EXPECT_TRUE(check.ok) << (check.problems.empty() ? "" : check.problems[0]);
  EXPECT_EQ(check.framesCompared, 15);
}

}  // namespace
}  // namespace kestrova
