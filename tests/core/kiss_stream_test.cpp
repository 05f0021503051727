// SPDX-License-Identifier: GPL-3.0-or-later
// The reader on a live stream: the tail of a frame at the start of a connection is
// dropped, a frame cut by a disconnect is dropped, and data frames without a receive-time
// frame are stamped with their arrival time.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kiss/kiss_reader.h"
#include "test_support.h"

namespace kestrova {
namespace {

using test::Bytes;
using test::Cat;
using test::Hex;
using test::Recorded;
using test::RecordingSink;

// 2021-03-28 02:03:00 UTC, then one second more on each reading.
struct StepClock {
  std::int64_t next = 1616896980000;
  std::int64_t operator()() {
    const std::int64_t now = next;
    next += 1000;
    return now;
  }
};

// Each connection's bytes fed in chunks of `chunk` bytes, Finish() after each.
Recorded ReadConnections(const std::vector<Bytes>& connections, std::size_t chunk,
                         StreamOptions options, DecoderState& state, ReadCounts* counts) {
  RecordingSink sink;
  KissReader reader(state, &sink, BeaconTarget::kStores, std::move(options));
  for (const Bytes& c : connections) {
    for (std::size_t at = 0; at < c.size(); at += chunk) {
      reader.Feed(c.data() + at, std::min(chunk, c.size() - at));
    }
    reader.Finish();
  }
  if (counts) *counts = reader.Counts();
  return sink.got;
}

// A beacon frame of `type` with `size` bytes after the header.
Bytes Beacon(int type, std::size_t size) {
  return Cat({Hex(test::HeaderHex(type)), Bytes(size, 0x11)});
}

TEST(KissStream, DropsWhatComesBeforeTheFirstFendOfAConnection) {
  struct Case {
    const char* what;
    std::vector<Bytes> connections;
    std::vector<std::string> streamLines;  // skipping the leading run
    std::vector<std::string> fileLines;    // each connection read as a file
  };
  const Case cases[] = {
      {"junk first",
       {Hex("41 42 C0 00 11 22 C0")},
       {" | 002 | 0011"},
       {" | 001 | 41", " | 002 | 0011"}},
      {"no FEND at all", {Hex("41 42 43")}, {}, {}},
      {"cut, then the rest",
       {Hex("C0 00 11 22"), Hex("33 44 C0 00 55 66 C0")},
       {" | 002 | 0055"},
       {" | 001 | 33", " | 002 | 0055"}},
      {"a connection without any FEND",
       {Hex("00 11 22 33"), Hex("44"), Hex("55 C0 00 66 77 C0")},
       {" | 002 | 0066"},
       {" | 000 | ", " | 002 | 0066"}},
      // An escape is never completed across connections.
      {"FESC last, TFEND first",
       {Hex("C0 00 11 DB"), Hex("DC C0 00 22 33 C0")},
       {" | 002 | 0022"},
       {" | 000 | ", " | 002 | 0022"}},
      {"FEND first keeps the first frame",
       {Hex("C0 00 11 22 C0"), Hex("C0 C0 00 33 44 C0")},
       {" | 002 | 0011", " | 002 | 0033"},
       {" | 002 | 0011", " | 002 | 0033"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::size_t chunk : {std::size_t{1}, std::size_t{3}, std::size_t{1} << 20}) {
      DecoderState stream;
      StreamOptions options;
      options.skipLeadingRun = true;
      EXPECT_EQ(ReadConnections(c.connections, chunk, options, stream, nullptr).logLines,
                c.streamLines)
          << chunk;
      DecoderState file;
      EXPECT_EQ(ReadConnections(c.connections, chunk, {}, file, nullptr).logLines, c.fileLines)
          << chunk;
    }
  }
}

// The first connection ends inside a type-3 beacon; the next starts with the tail of a
// type-2 beacon, which read as a frame of its own would decode. Only the type-4 beacon
// after it is whole.
TEST(KissStream, NeitherHalfOfACutBeaconIsDecoded) {
  const std::vector<Bytes> connections = {
      Cat({Hex("C0"), Beacon(3, 40)}),
      Cat({Beacon(2, 80), Hex("C0"), Beacon(4, 60), Hex("C0")}),
  };
  for (const std::size_t chunk : {std::size_t{1}, std::size_t{7}, std::size_t{1} << 20}) {
    DecoderState stream;
    ReadCounts counts;
    StreamOptions options;
    options.skipLeadingRun = true;
    ReadConnections(connections, chunk, options, stream, &counts);
    EXPECT_EQ(counts.beacons, (std::array<std::uint64_t, 5>{0, 0, 0, 1, 0})) << chunk;
    EXPECT_EQ(stream.Store(4).Count(), 1) << chunk;

    // Read as files, the second connection's tail is a frame and a beacon.
    DecoderState file;
    ReadConnections(connections, chunk, {}, file, &counts);
    EXPECT_EQ(counts.beacons, (std::array<std::uint64_t, 5>{0, 1, 0, 1, 0})) << chunk;
  }
}

TEST(KissStream, StampsDataFramesWithoutAReceiveTime) {
  const Bytes data = Hex("00 11 22");
  const Bytes rx = test::RxFrame("2019-01-01 00:00:00");
  struct Case {
    const char* what;
    std::vector<Bytes> connections;
    std::vector<std::string> receiveTimes;
    std::vector<std::string> lines;
    std::uint64_t stamped;
  };
  const Case cases[] = {
      {"no receive time",
       {test::Kiss({data})},
       {"2021-03-28 02:03:00"},
       {"2021-03-28 02:03:00 | 002 | 0011"},
       1},
      {"the server's receive time",
       {test::Kiss({rx, data})},
       {"2019-01-01 00:00:00"},
       {"2019-01-01 00:00:00 | 002 | 0011"},
       0},
      {"one receive time for two frames",
       {test::Kiss({rx, data, data})},
       {"2019-01-01 00:00:00", "2021-03-28 02:03:00"},
       {"2019-01-01 00:00:00 | 002 | 0011", "2021-03-28 02:03:00 | 002 | 0011"},
       1},
      {"two receive times, the latest holds",
       {test::Kiss({rx, test::RxFrame("2019-01-01 00:00:07"), data})},
       {"2019-01-01 00:00:00", "2019-01-01 00:00:07"},
       {"2019-01-01 00:00:07 | 002 | 0011"},
       0},
      {"the 8-byte form",
       {test::Kiss({Hex("09 000001787691F49B"), data})},
       {"2021-03-28 02:03:00"},
       {"2021-03-28 02:03:00 | 002 | 0011"},
       0},
      {"every frame of a TNC, port 1 too",
       {test::Kiss({data, Hex("10 33 44")})},
       {"2021-03-28 02:03:00", "2021-03-28 02:03:01"},
       {"2021-03-28 02:03:00 | 002 | 0011", "2021-03-28 02:03:01 | 002 | 1033"},
       2},
      // The command byte alone carries no data; a stamp would make it a receive-time frame.
      {"command byte alone", {test::Kiss({Hex("00")})}, {}, {" | 000 | "}, 0},
      // A receive time belongs to the frame after it on the same connection.
      {"receive time, then a disconnect",
       {test::Kiss({rx}), test::Kiss({data})},
       {"2019-01-01 00:00:00", "2021-03-28 02:03:00"},
       {"2021-03-28 02:03:00 | 002 | 0011"},
       1},
      {"a frame cut by a disconnect is not stamped",
       {Cat({test::Kiss({rx}), Hex("00 11")}), test::Kiss({data})},
       {"2019-01-01 00:00:00", "2021-03-28 02:03:00"},
       {"2021-03-28 02:03:00 | 002 | 0011"},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::size_t chunk : {std::size_t{1}, std::size_t{1} << 20}) {
      DecoderState state;
      ReadCounts counts;
      StreamOptions options;
      options.skipLeadingRun = true;
      options.arrivalClock = StepClock{};
      const Recorded got = ReadConnections(c.connections, chunk, options, state, &counts);
      EXPECT_EQ(got.receiveTimes, c.receiveTimes) << chunk;
      EXPECT_EQ(got.logLines, c.lines) << chunk;
      EXPECT_EQ(counts.stampedFrames, c.stamped) << chunk;
      EXPECT_EQ(counts.receiveTimeFrames, c.receiveTimes.size()) << chunk;
      EXPECT_EQ(counts.frames, c.receiveTimes.size() + c.lines.size()) << chunk;
    }
  }
}

// The stamp goes the whole way of a receive-time frame: the sink sees its bytes first, and
// the beacon after it carries its text.
TEST(KissStream, AStampIsAReceiveTimeFrameOfItsOwn) {
  struct FrameSink : RecordingSink {
    bool WantsFrames() const override { return true; }
    void OnFrame(std::span<const std::uint8_t> frame, std::uint64_t) override {
      frames.emplace_back(frame.begin(), frame.end());
    }
    std::vector<Bytes> frames;
  } sink;
  DecoderState state;
  StreamOptions options;
  options.arrivalClock = [] { return std::int64_t{1616896980123}; };
  KissReader reader(state, &sink, BeaconTarget::kStores, options);
  const Bytes beacon = Beacon(2, 130);
  const Bytes image = test::Kiss({beacon});
  reader.Feed(image.data(), image.size());
  reader.Finish();
  ASSERT_EQ(sink.frames.size(), 2u);
  EXPECT_EQ(sink.frames[0], Hex("09 000001787691F49B"));
  EXPECT_EQ(sink.frames[1], beacon);
  ASSERT_EQ(state.Store(2).Count(), 1);
  EXPECT_EQ(state.Store(2).Slot(1)->RxTimestamp, "2021-03-28 02:03:00");
  EXPECT_EQ(state.CurrentRxTimestamp, "2021-03-28 02:03:00");
  ASSERT_EQ(sink.got.beacons.size(), 1u);
  EXPECT_EQ(sink.got.beacons[0].frameNumber, 2u);  // the stamp is frame 1

  // A clock before 1970 or after 9999 stamps the nearest time there is, never a text of
  // raw bytes.
  DecoderState early;
  RecordingSink earlySink;
  StreamOptions past;
  past.arrivalClock = [] { return std::int64_t{-5000}; };
  KissReader pastReader(early, &earlySink, BeaconTarget::kStores, past);
  pastReader.Feed(image.data(), image.size());
  EXPECT_EQ(early.Store(2).Slot(1)->RxTimestamp, "1970-01-01 00:00:00");

  DecoderState late;
  StreamOptions future;
  future.arrivalClock = [] { return INT64_MAX; };
  KissReader futureReader(late, nullptr, BeaconTarget::kStores, future);
  futureReader.Feed(image.data(), image.size());
  EXPECT_EQ(late.Store(2).Slot(1)->RxTimestamp, "9999-12-31 23:59:59");
}

}  // namespace
}  // namespace kestrova
