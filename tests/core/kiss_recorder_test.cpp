// SPDX-License-Identifier: GPL-3.0-or-later
// Writing what a reader is shown as KISS: a live stream recorded to a file reads back as the
// same frames and records, an existing file is appended to, a file gets each frame at once
// and a stream its frames in large writes, and failures are reported, not hidden.
#include "kiss/kiss_recorder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "kiss/kiss_writer.h"
#include "test_support.h"

namespace kestrova {
namespace {

using test::Bytes;
using test::Cat;
using test::Hex;
using test::Recorded;
using test::RecordingSink;

Bytes Beacon(int type, std::size_t size, std::uint8_t fill) {
  return Cat({Hex(test::HeaderHex(type)), Bytes(size, fill)});
}

Bytes FileBytes(const std::filesystem::path& path) {
  const std::string s = test::ReadFileBytes(path);
  return Bytes(s.begin(), s.end());
}

// A stream as a station's server could send it: frames with and without receive times,
// escapes, a payload frame, a frame of the command byte alone, and a connection lost in
// the middle of a beacon.
std::vector<Bytes> StreamConnections() {
  Bytes payload(204, 0x41);
  payload[0] = 0;
  payload[1] = 3;
  payload[2] = 137;
  payload[3] = 168;
  const Bytes first = test::Kiss({
      Hex("09 000001787691F49B"),
      Beacon(1, 130, 0xC0),
      Beacon(2, 130, 0xDB),
      test::RxFrame("2019-02-12 10:19:46"),
      payload,
      Hex("00"),
      Beacon(3, 75, 0x07),
  });
  const Bytes cut = Cat({Hex("C0"), Beacon(4, 40, 0x01)});
  const Bytes second = Cat({Hex("11 22 C0"), test::Kiss({Beacon(5, 93, 0x05), Hex("10 41 42")})});
  return {first, Cat({first, cut}), second};
}

struct LiveReading {
  DecoderState state;
  Recorded got;
  ReadCounts counts;
};

// Reads `connections` as a live session would, in `chunk`-byte pieces, recording to
// `recorder` beside a recording sink.
void ReadLive(const std::vector<Bytes>& connections, std::size_t chunk, KissRecorder& recorder,
              LiveReading& out) {
  RecordingSink sink;
  TeeSink tee(&recorder, &sink);
  StreamOptions options;
  options.skipLeadingRun = true;
  std::int64_t clock = 1616896980000;
  options.arrivalClock = [&clock] { return clock += 1500; };
  KissReader reader(out.state, &tee, BeaconTarget::kStores, options);
  for (const Bytes& c : connections) {
    for (std::size_t at = 0; at < c.size(); at += chunk) {
      reader.Feed(c.data() + at, std::min(chunk, c.size() - at));
    }
    reader.Finish();
  }
  out.got = sink.got;
  out.counts = reader.Counts();
}

void ExpectSameReading(const LiveReading& live, const DecoderState& state, const Recorded& got) {
  EXPECT_EQ(got.logLines, live.got.logLines);
  EXPECT_EQ(got.receiveTimes, live.got.receiveTimes);
  EXPECT_EQ(got.payloadHex, live.got.payloadHex);
  EXPECT_EQ(got.beacons.size(), live.got.beacons.size());
  test::ExpectSameStores(state, live.state);
}

TEST(KissRecorder, ReadsBackAsTheSameRecords) {
  std::vector<std::pair<std::string, std::vector<Bytes>>> inputs = {
      {"synthetic stream", StreamConnections()}};
  if (const auto dir = test::FixturesDir()) {
    for (const char* name :
         {"real_beacons_ascii_ts.kss", "real_beacons_grsat_ts.kss", "jradio_lume1_wav_grsat.kss"}) {
      inputs.push_back({name, {FileBytes(*dir / "real" / name)}});
    }
  }
  test::ScratchDir dir;
  for (const auto& [name, connections] : inputs) {
    for (const std::size_t chunk : {std::size_t{1}, std::size_t{5}, std::size_t{1} << 20}) {
      SCOPED_TRACE(name + ", chunks of " + std::to_string(chunk));
      const auto path = dir.path() / ("rec " + std::to_string(chunk) + " \xC3\xA9" + name);
      LiveReading live;
      {
        KissRecorder recorder(path);
        ASSERT_TRUE(recorder.Ok()) << recorder.Error();
        ReadLive(connections, chunk, recorder, live);
        EXPECT_EQ(recorder.Frames(), live.counts.frames);
        EXPECT_TRUE(recorder.Close());
      }
      ASSERT_GT(live.got.beacons.size(), 0u);
      DecoderState state;
      RecordingSink sink;
      const LoadResult r = LoadKissFile(path, state, &sink);
      ASSERT_TRUE(r.ok) << r.error;
      EXPECT_EQ(r.counts.frames, live.counts.frames);
      EXPECT_EQ(r.counts.beacons, live.counts.beacons);
      ExpectSameReading(live, state, sink.got);
    }
  }
}

// The synthetic stream's arrival stamps are in the recording, before their frames.
TEST(KissRecorder, RecordsTheArrivalStamps) {
  test::ScratchDir dir;
  const auto path = dir.path() / "stamps.kss";
  LiveReading live;
  {
    KissRecorder recorder(path);
    ReadLive(StreamConnections(), 64, recorder, live);
  }
  // Types 2 and 3 in each of the first two connections, type 5 and the port-1 frame.
  EXPECT_EQ(live.counts.stampedFrames, 6u);
  // The first stamp, 1.5 s after the clock's start, in the 8-byte form.
  const std::string image = test::ReadFileBytes(path);
  std::string stamp;
  AppendReceiveTimeFrameMs(stamp, 1616896981500);
  EXPECT_NE(image.find(stamp), std::string::npos);
}

TEST(KissRecorder, AppendsToAnExistingFile) {
  test::ScratchDir dir;
  // What a file may hold already: frames, and the bytes of a frame cut by a crash.
  const Bytes earlier =
      Cat({test::Kiss({test::RxFrame("2019-01-01 00:00:00"), Beacon(2, 130, 9)}), Hex("00 01 02")});
  const auto path = dir.Write("pass.kss", earlier);
  const Bytes frame = Beacon(3, 75, 0x33);
  for (int session = 0; session < 2; ++session) {
    KissRecorder recorder(path);
    ASSERT_TRUE(recorder.Ok()) << recorder.Error();
    recorder.OnFrame(frame, frame.size());
  }
  const Bytes bytes = FileBytes(path);
  const Bytes one = test::Kiss({frame});  // FEND, escaped bytes, FEND
  const Bytes expected = Cat({earlier, one, one});
  EXPECT_EQ(bytes, expected);
  DecoderState state;
  EXPECT_TRUE(LoadKissFile(path, state, nullptr).ok);
  EXPECT_EQ(state.Store(2).Count(), 1);
  EXPECT_EQ(state.Store(3).Count(), 2);
}

// A frame longer than a reader keeps is recorded as the bytes the reader kept; its beacon
// reads back the same.
TEST(KissRecorder, CutsFramesLongerThanTheReaderKeeps) {
  test::ScratchDir dir;
  const auto path = dir.path() / "long.kss";
  const Bytes big = Beacon(2, 40000, 0x42);
  LiveReading live;
  {
    KissRecorder recorder(path);
    ReadLive({test::Kiss({test::RxFrame("2019-01-01 00:00:00"), big})}, 4096, recorder, live);
    EXPECT_EQ(recorder.CutFrames(), 1u);
    EXPECT_EQ(recorder.Frames(), 2u);
  }
  DecoderState state;
  RecordingSink sink;
  ASSERT_TRUE(LoadKissFile(path, state, &sink).ok);
  test::ExpectSameStores(state, live.state);
  ASSERT_EQ(sink.got.logLines.size(), 1u);
  EXPECT_EQ(sink.got.logLines[0].substr(0, 28), "2019-01-01 00:00:00 | 32768 ");
}

TEST(KissRecorder, ReportsFailures) {
  test::ScratchDir dir;
  struct Case {
    std::filesystem::path path;
    bool opens;
    const char* error;
  };
  const Case cases[] = {
      {dir.path(), false, "Is a directory"},
      {dir.path() / "missing" / "rec.kss", false, "No such file or directory"},
      {"/dev/full", true, "No space left on device"},
  };
  const Bytes frame = Beacon(2, 130, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.string());
    KissRecorder recorder(c.path);
    EXPECT_EQ(recorder.Ok(), c.opens);
    recorder.OnFrame(frame, frame.size());
    recorder.OnFrame(frame, frame.size());
    EXPECT_FALSE(recorder.Ok());
    EXPECT_EQ(recorder.Error(), c.error);
    EXPECT_EQ(recorder.Frames(), 0u);
    EXPECT_FALSE(recorder.Close());
  }
}

// A stream given by the caller stays open; only what the recorder opened is closed.
TEST(KissRecorder, WritesToAStreamItDoesNotOwn) {
  std::FILE* stream = std::tmpfile();
  ASSERT_NE(stream, nullptr);
  {
    KissRecorder recorder(stream);
    recorder.OnFrame(Hex("00 C0 DB"), 3);
  }
  EXPECT_EQ(std::fputc('x', stream), 'x');
  std::rewind(stream);
  char buffer[16] = {};
  EXPECT_EQ(std::fread(buffer, 1, sizeof buffer, stream), 8u);
  EXPECT_EQ(Bytes(buffer, buffer + 8), Hex("C0 00 DB DC DB DD C0 78"));
  std::fclose(stream);
}

// A stream buffer that counts the writes it is given and can refuse them, as a full disk
// does.
class CountingBuffer : public std::stringbuf {
 public:
  explicit CountingBuffer(bool refuse = false) : refuse_(refuse) {}
  int writes = 0;

 protected:
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    ++writes;
    return refuse_ ? 0 : std::stringbuf::xsputn(s, n);
  }

 private:
  bool refuse_;
};

// A file (a live recording) holds each frame as soon as it is shown; a stream (a copy made as
// fast as it is read) gets the frames in a few large writes, the rest on Flush().
TEST(KissRecorder, AFileGetsEachFrameAtOnceAStreamInLargeWrites) {
  const Bytes frame = Beacon(2, 130, 0xC0);  // every body byte escaped: 2 bytes each
  const Bytes one = test::Kiss({frame});
  constexpr int kFrames = 2000;  // some 1 MB of KISS

  test::ScratchDir dir;
  const auto path = dir.path() / "live.kss";
  KissRecorder file(path);
  CountingBuffer buffer;
  std::ostream out(&buffer);
  KissRecorder stream(out);
  for (int i = 1; i <= kFrames; ++i) {
    file.OnFrame(frame, frame.size());
    stream.OnFrame(frame, frame.size());
    if (i == 1 || i == kFrames) {
      EXPECT_EQ(FileBytes(path).size(), i * one.size()) << i;  // on disk, not in a buffer
    }
  }
  EXPECT_EQ(file.Frames(), std::uint64_t{kFrames});
  EXPECT_EQ(stream.Frames(), std::uint64_t{kFrames});
  EXPECT_LT(buffer.str().size(), kFrames * one.size());  // the last frames wait
  EXPECT_LE(buffer.writes, 5);
  EXPECT_TRUE(stream.Flush());
  std::string expected;
  for (int i = 0; i < kFrames; ++i) expected.append(one.begin(), one.end());
  EXPECT_EQ(buffer.str(), expected);
  EXPECT_TRUE(file.Close());
  EXPECT_EQ(test::ReadFileBytes(path), expected);

  // A stream that refuses its bytes stops the recorder, which says so and writes no more.
  CountingBuffer full(true);
  std::ostream refusing(&full);
  KissRecorder failing(refusing);
  failing.OnFrame(frame, frame.size());
  EXPECT_TRUE(failing.Ok());  // waiting, not yet written
  EXPECT_FALSE(failing.Flush());
  EXPECT_FALSE(failing.Ok());
  EXPECT_FALSE(failing.Error().empty());
  const int writes = full.writes;
  failing.OnFrame(frame, frame.size());
  EXPECT_FALSE(failing.Flush());
  EXPECT_FALSE(failing.Close());
  EXPECT_EQ(full.writes, writes);
  EXPECT_EQ(failing.Frames(), 1u);
}

// Each sink of a tee gets what it asks for, in order: the recorder hears of a frame before
// the caller's sink.
TEST(TeeSink, HandsEachSinkWhatItAsksFor) {
  struct Sink : RecordingSink {
    Sink(bool log, bool frames, std::vector<std::string>* order, std::string name)
        : RecordingSink(log), frames_(frames), order_(order), name_(std::move(name)) {}
    bool WantsFrames() const override { return frames_; }
    void OnFrame(std::span<const std::uint8_t>, std::uint64_t) override {
      order_->push_back(name_);
    }
    bool frames_;
    std::vector<std::string>* order_;
    std::string name_;
  };
  std::vector<std::string> order;
  Sink a(false, true, &order, "a");
  Sink b(true, true, &order, "b");
  TeeSink tee(&a, &b);
  EXPECT_TRUE(tee.WantsLogLines());
  EXPECT_TRUE(tee.WantsFrames());
  DecoderState state;
  test::FeedInChunks(test::Kiss({test::RxFrame("r"), Beacon(2, 130, 0)}), 7, state, &tee);
  EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "a", "b"}));
  EXPECT_TRUE(a.got.logLines.empty());
  EXPECT_EQ(b.got.logLines.size(), 1u);
  EXPECT_EQ(a.got.beacons.size(), 1u);
  EXPECT_EQ(b.got.beacons.size(), 1u);
  EXPECT_EQ(a.got.receiveTimes, b.got.receiveTimes);

  TeeSink alone(nullptr, nullptr);
  EXPECT_FALSE(alone.WantsLogLines());
  EXPECT_FALSE(alone.WantsFrames());
  test::FeedInChunks(test::Kiss({Beacon(2, 130, 0)}), 7, state, &alone);
  EXPECT_EQ(state.Store(2).Count(), 2);
}

}  // namespace
}  // namespace kestrova
