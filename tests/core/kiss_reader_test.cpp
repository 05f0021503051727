// SPDX-License-Identifier: GPL-3.0-or-later
// The KISS reader: splitting at FEND, one-pass unescaping, the frame buffer, receive times,
// log lines, beacon and payload tests, long frames, and chunk boundaries.
#include "kiss/kiss_reader.h"

#include <gtest/gtest.h>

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
using test::Text;

std::string ToHex(const Bytes& b, std::size_t count) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (std::size_t i = 0; i < count; ++i) {
    out += kDigits[b[i] >> 4];
    out += kDigits[b[i] & 15];
  }
  return out;
}

Recorded Read(const Bytes& image, DecoderState& state, ReadCounts* counts = nullptr) {
  RecordingSink sink;
  const ReadCounts c = test::FeedInChunks(image, image.size() + 1, state, &sink);
  if (counts) *counts = c;
  return sink.got;
}

// A beacon frame: header of `type` and `body` from offset 31 on.
Bytes Beacon(int type, const Bytes& body, std::string_view word = "0411") {
  return Cat({Hex(test::HeaderHex(type, word)), body});
}

TEST(KissReader, SplitsUnescapesAndLogs) {
  struct Case {
    const char* image;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      // The last byte of a frame is neither copied nor shown.
      {"C0 00 41 42 43 C0", {" | 003 | 004142"}},
      // The run before the first FEND is a frame; the run after the last one is not.
      {"00 41 42 43 C0", {" | 003 | 004142"}},
      {"C0 00 41 C0 00 42", {" | 001 | 00"}},
      {"00 41 42", {}},
      {"C0 C0 C0", {}},
      {"", {}},
      {"C0 C0 00 41 42 C0 C0 C0 07 43 44 C0", {" | 002 | 0041", " | 002 | 0743"}},
      // Escapes, undone in one pass from left to right.
      {"C0 00 DB DC 11 22 C0", {" | 003 | 00C011"}},
      {"C0 00 DB DD 11 22 C0", {" | 003 | 00DB11"}},
      {"C0 00 DB DD DC 11 C0", {" | 003 | 00DBDC"}},
      {"C0 00 DB DB DC 11 C0", {" | 003 | 00DBC0"}},
      {"C0 00 DB 41 42 C0", {" | 003 | 00DB41"}},
      {"C0 00 11 DB C0", {" | 002 | 0011"}},  // an FESC standing last is a byte
      {"C0 00 DB C0", {" | 001 | 00"}},
      // Every byte takes two digits.
      {"C0 00 0A 0B 0C 0D 0E 0F 10 C0", {" | 007 | 000A0B0C0D0E0F"}},
      // A frame of the command byte alone copies nothing and shows nothing.
      {"C0 05 C0", {" | 000 | "}},
  };
  for (const Case& c : cases) {
    DecoderState state;
    ReadCounts counts;
    const Recorded got = Read(Hex(c.image), state, &counts);
    EXPECT_EQ(got.logLines, c.lines) << c.image;
    EXPECT_EQ(counts.frames, c.lines.size()) << c.image;
  }
}

TEST(KissReader, FrameBufferIsNeverCleared) {
  DecoderState state;
  Read(Hex("C0 00 41 42 43 C0"), state);
  EXPECT_EQ(state.frameBuffer[0], 0x00);
  EXPECT_EQ(state.frameBuffer[1], 0x41);
  EXPECT_EQ(state.frameBuffer[2], 0x42);
  EXPECT_EQ(state.frameBuffer[3], 0x00);  // the 43 was not copied

  // A shorter frame overwrites only its own leading bytes.
  const Recorded got = Read(Hex("C0 07 55 C0 C0 08 C0"), state);
  EXPECT_EQ(got.logLines, (std::vector<std::string>{" | 001 | 07", " | 000 | "}));
  EXPECT_EQ(state.frameBuffer[0], 0x07);  // the lone 08 copied nothing
  EXPECT_EQ(state.frameBuffer[1], 0x41);
  EXPECT_EQ(state.frameBuffer[2], 0x42);
}

TEST(KissReader, LengthHasAtLeastThreeDigits) {
  struct Case {
    std::size_t frameLength;
    const char* shown;
  };
  const Case cases[] = {{1, "001"},     {7, "007"},       {99, "099"},      {203, "203"},
                        {1024, "1024"}, {32767, "32767"}, {32768, "32768"}, {99999, "99999"}};
  for (const Case& c : cases) {
    DecoderState state;
    const Bytes frame(c.frameLength + 1, 0x11);
    const Recorded got = Read(test::Kiss({frame}), state);
    ASSERT_EQ(got.logLines.size(), 1u);
    EXPECT_EQ(got.logLines[0].substr(0, 3 + std::string(c.shown).size() + 3),
              std::string(" | ") + c.shown + " | ")
        << c.frameLength;
  }
}

TEST(KissReader, ReceiveTimeFrames) {
  struct Case {
    Bytes frame;
    std::string rx;
  };
  const Case cases[] = {
      {test::RxFrame("2019-02-12 10:19:47 and more"), "2019-02-12 10:19:47"},
      {test::RxFrame("ABCDE"), "ABCDE"},      // the last byte, not in the buffer, still counts
      {test::RxFrame("T\xE9st"), "T\xE9st"},  // bytes are kept as they come
      // gr-satellites: 8 bytes, milliseconds since 1970 big-endian, first byte 0.
      {Hex("09 00 00 01 68 DC F1 F1 30"), "2019-02-11 14:24:30"},
      {Hex("09 00 00 01 68 E1 38 39 FE"), "2019-02-12 10:19:45"},  // .022 s cut off
      {Hex("09 00 00 00 00 00 00 00 00"), "1970-01-01 00:00:00"},
      // 0x0000016A_C0DB0000 ms, its C0 and DB escaped in the file.
      {Hex("09 00 00 01 6A C0 DB 00 00"), "2019-05-16 13:35:39"},
      // Other lengths, or a first byte that is not 0, are text.
      {test::RxFrame("ABCDEFGH"), "ABCDEFGH"},
      {Hex("09 00 00 01 68 DC F1 F1"), std::string("\0\0\x01\x68\xDC\xF1\xF1", 7)},
      {Hex("09 00 00 01 68 DC F1 F1 30 00"), std::string("\0\0\x01\x68\xDC\xF1\xF1\x30\0", 9)},
  };
  for (const Case& c : cases) {
    DecoderState state;
    ReadCounts counts;
    const Recorded got = Read(test::Kiss({c.frame, Hex("00 41 42")}), state, &counts);
    EXPECT_EQ(state.CurrentRxTimestamp, c.rx);
    EXPECT_EQ(got.receiveTimes, std::vector<std::string>{c.rx});
    // No log line for the receive-time frame; the next frame's line starts with it.
    ASSERT_EQ(got.logLines.size(), 1u);
    EXPECT_EQ(got.logLines[0], c.rx + " | 002 | 0041");
    EXPECT_EQ(counts.receiveTimeFrames, 1u);
    EXPECT_EQ(counts.frames, 2u);
  }
}

// A frame of the command byte alone copies nothing, so it is taken for whatever kind of
// frame the buffer last held.
TEST(KissReader, CommandByteAloneActsOnTheEarlierFrame) {
  DecoderState afterRx;
  const Recorded a = Read(test::Kiss({test::RxFrame("2019"), Hex("09")}), afterRx);
  EXPECT_EQ(afterRx.CurrentRxTimestamp, "");
  EXPECT_EQ(a.receiveTimes, (std::vector<std::string>{"2019", ""}));
  EXPECT_TRUE(a.logLines.empty());

  DecoderState afterFrame;
  const Recorded b =
      Read(test::Kiss({test::RxFrame("2019"), Hex("00 41 42"), Hex("09")}), afterFrame);
  EXPECT_EQ(afterFrame.CurrentRxTimestamp, "2019");
  EXPECT_EQ(b.logLines, (std::vector<std::string>{"2019 | 002 | 0041", "2019 | 000 | "}));
}

TEST(KissReader, ReceiveTimeStaysUntilTheNextOne) {
  DecoderState state;
  Read(test::Kiss({test::RxFrame("first"), Hex("00 41 42")}), state);
  const Recorded got = Read(test::Kiss({Hex("00 43 44"), test::RxFrame("second"), Hex("00 45 46")}),
                            state);  // a later file
  EXPECT_EQ(got.logLines, (std::vector<std::string>{"first | 002 | 0043", "second | 002 | 0045"}));
}

TEST(KissReader, BeaconTestNeedsTheTypeByte) {
  // A type-2 beacon fills the header bytes 17, 18 and 30 of the buffer.
  Bytes body(130, 0);
  body[0] = 0x12;  // offsets 31-32: Output OFF delta #0 = 0x1234
  body[1] = 0x34;
  const Bytes beacon = Cat({Beacon(2, body), Hex("EE")});
  const Bytes header = Hex(test::HeaderHex(2, "0010"));  // offsets 0-30, 31 bytes

  struct Case {
    const char* what;
    Bytes frame;
    bool decoded;
    double outputOffDelta0;  // offsets 31-32
  };
  const Case cases[] = {
      // FrameLength 30: offsets 0-29 copied; offset 30 would be the earlier beacon's.
      {"FrameLength 30", header, false, 0},
      {"FrameLength 20", Bytes(header.begin(), header.begin() + 21), false, 0},
      {"command byte alone", Hex("00"), false, 0},
      // FrameLength 31 reaches offset 30; the rest of the layout comes from the buffer.
      {"FrameLength 31", Cat({header, Hex("99")}), true, 0x1234},
      {"FrameLength 32", Cat({header, Hex("99 00")}), true, 0x9934},
  };
  for (const Case& c : cases) {
    DecoderState state;
    RecordingSink sink;
    test::FeedInChunks(test::Kiss({beacon, c.frame}), 4096, state, &sink);
    ASSERT_EQ(sink.got.logLines.size(), 2u) << c.what;
    ASSERT_EQ(state.Store(2).Count(), c.decoded ? 2 : 1) << c.what;
    if (c.decoded) {
      const TelemetryRecord& r = *state.Store(2).Slot(2);
      EXPECT_EQ(r.SpacecraftId, 1) << c.what;  // from the short frame
      EXPECT_EQ(r.Values[28], c.outputOffDelta0) << c.what;
    }
  }
}

TEST(KissReader, OnlyTypesOneToFiveAreDecoded) {
  for (int type : {0, 6, 11, 255}) {
    DecoderState state;
    Bytes frame = Beacon(1, Bytes(130, 0));
    frame[30] = static_cast<std::uint8_t>(type);
    ReadCounts counts;
    const Recorded got = Read(test::Kiss({frame}), state, &counts);
    EXPECT_EQ(got.logLines.size(), 1u);
    EXPECT_TRUE(got.beacons.empty()) << type;
    for (int t = 1; t <= 5; ++t) EXPECT_EQ(state.Store(t).Count(), 0);
  }
  // The signature bytes must both match.
  for (const char* sig : {"0318", "0219", "1903"}) {
    DecoderState state;
    Bytes frame = Beacon(1, Bytes(130, 0));
    const Bytes s = Hex(sig);
    frame[17] = s[0];
    frame[18] = s[1];
    Read(test::Kiss({frame}), state);
    EXPECT_EQ(state.Store(1).Count(), 0) << sig;
  }
}

// Indexes 0 to 202 of a payload frame and its last byte.
Bytes PayloadFrame(std::size_t frameLength, std::uint8_t fill) {
  Bytes f = Hex("00 03 89 A8 41 1F 7F FF 20 00");
  f.resize(frameLength, fill);
  f.push_back(0x99);  // the frame's last byte: never shown
  return f;
}

TEST(KissReader, PayloadFrames) {
  DecoderState state;
  ReadCounts counts;
  const Recorded got = Read(test::Kiss({PayloadFrame(203, 0x5A), PayloadFrame(202, 0x5A),
                                        PayloadFrame(204, 0x5A), PayloadFrame(203, 0x30)}),
                            state, &counts);
  const std::string head = "000389A8411F7FFF2000";
  ASSERT_EQ(got.payloadHex.size(), 2u);
  EXPECT_EQ(got.payloadHex[0].size(), 406u);
  EXPECT_EQ(
      got.payloadHex[0], head + [] {
        std::string s;
        for (int i = 0; i < 193; ++i) s += "5A";
        return s;
      }());
  EXPECT_EQ(got.payloadHex[1].substr(0, 20), head);
  EXPECT_EQ(got.payloadHex[1].substr(20), [] {
    std::string s;
    for (int i = 0; i < 193; ++i) s += "30";
    return s;
  }());
  // Bytes of 31 and less become "."; all others are their own character.
  const std::string text1 = std::string(
                                "..\x89\xA8"
                                "A.\x7F\xFF .") +
                            std::string(193, 'Z');
  const std::string text2 = std::string(
                                "..\x89\xA8"
                                "A.\x7F\xFF .") +
                            std::string(193, '0');
  EXPECT_EQ(got.payloadText, text1 + text2);  // no break between frames
  EXPECT_EQ(got.payloadText.size(), 406u);
  EXPECT_EQ(counts.payloadFrames, 2u);
  // All four are logged; the log line shows the same hex as the payload view.
  ASSERT_EQ(got.logLines.size(), 4u);
  EXPECT_EQ(got.logLines[0], " | 203 | " + got.payloadHex[0]);
  EXPECT_EQ(got.logLines[1].substr(0, 9), " | 202 | ");
  EXPECT_EQ(got.logLines[2].substr(0, 9), " | 204 | ");
}

TEST(KissReader, FrameThatIsBothBeaconAndPayload) {
  Bytes frame = PayloadFrame(203, 0x00);
  frame[17] = 3;
  frame[18] = 25;
  frame[30] = 3;
  DecoderState state;
  ReadCounts counts;
  const Recorded got = Read(test::Kiss({frame}), state, &counts);
  EXPECT_EQ(state.Store(3).Count(), 1);
  ASSERT_EQ(got.beacons.size(), 1u);
  EXPECT_EQ(got.beacons[0].type, 3);
  EXPECT_EQ(got.payloadHex.size(), 1u);
  EXPECT_EQ(counts.beacons[2], 1u);
  EXPECT_EQ(counts.payloadFrames, 1u);
}

TEST(KissReader, LongFrames) {
  struct Case {
    std::size_t frameLength;
    bool cut;  // the log shows only the first 32768 copied bytes, then " ..."
  };
  const Case cases[] = {{600, false}, {32768, false}, {32769, true}, {40000, true}};
  for (const Case& c : cases) {
    Bytes frame(c.frameLength + 1);
    for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<std::uint8_t>(i * 7);
    frame[0] = 0x00;  // not a receive-time frame; every 0xC0 and 0xDB in it is escaped
    DecoderState state;
    const Recorded got = Read(test::Kiss({frame}), state);
    ASSERT_EQ(got.logLines.size(), 1u);
    const std::string expected =
        " | " + std::to_string(c.frameLength) + " | " +
        (c.cut ? ToHex(frame, 32768) + " ..." : ToHex(frame, c.frameLength));
    EXPECT_EQ(got.logLines[0], expected) << c.frameLength;
    // Only indexes 0 to 512 are stored.
    for (std::size_t i = 0; i < kFrameBufferSize; ++i) {
      ASSERT_EQ(state.frameBuffer[i], frame[i]) << c.frameLength << " index " << i;
    }
  }
}

// A recording with every kind of frame and escape, and an unfinished run at its end.
Bytes MixedImage() {
  Bytes body1(124);
  for (std::size_t i = 0; i < body1.size(); ++i) body1[i] = static_cast<std::uint8_t>(0xC0 + i);
  Bytes big(40001);
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 13 + 5);
  big[0] = 0x00;
  Bytes image = test::Kiss({
      test::RxFrame("2019-02-12 10:19:46"),
      Cat({Beacon(1, body1), Hex("DB")}),
      Hex("09 00 00 01 68 E1 38 39 FE"),
      Cat({Beacon(2, Bytes(129, 0xDB)), Hex("C0")}),
      PayloadFrame(203, 0xC0),
      Hex("00 DB DD DC 11"),
      Hex("05"),
      big,
      Cat({Beacon(5, Bytes(92, 0x41), "0010"), Hex("00")}),
  });
  // Raw, unescaped bytes: an FESC before a non-escape byte, FEND runs, an FESC standing last.
  const Bytes raw = Hex("00 DB 41 42 C0 C0 C0 00 11 DB C0 00 DB DB DC 22 C0");
  image.insert(image.end(), raw.begin(), raw.end());
  const Bytes tail = Hex("00 01 02 DB");  // no closing FEND: dropped
  image.insert(image.end(), tail.begin(), tail.end());
  return image;
}

TEST(KissReader, ChunkSizeDoesNotMatter) {
  const Bytes image = MixedImage();
  DecoderState whole;
  RecordingSink wholeSink;
  const ReadCounts wholeCounts = test::FeedInChunks(image, image.size(), whole, &wholeSink);
  ASSERT_EQ(wholeCounts.frames, 12u);
  ASSERT_EQ(wholeCounts.receiveTimeFrames, 2u);
  ASSERT_EQ(wholeCounts.payloadFrames, 1u);
  ASSERT_EQ(wholeSink.got.beacons.size(), 3u);
  ASSERT_EQ(wholeSink.got.logLines.size(), 10u);

  for (std::size_t chunk : {1u, 2u, 3u, 7u, 4096u}) {
    DecoderState state;
    RecordingSink sink;
    const ReadCounts counts = test::FeedInChunks(image, chunk, state, &sink);
    EXPECT_EQ(counts.frames, wholeCounts.frames) << chunk;
    EXPECT_EQ(counts.receiveTimeFrames, wholeCounts.receiveTimeFrames) << chunk;
    EXPECT_EQ(counts.payloadFrames, wholeCounts.payloadFrames) << chunk;
    EXPECT_EQ(counts.beacons, wholeCounts.beacons) << chunk;
    EXPECT_EQ(sink.got.logLines, wholeSink.got.logLines) << chunk;
    EXPECT_EQ(sink.got.payloadHex, wholeSink.got.payloadHex) << chunk;
    EXPECT_EQ(sink.got.payloadText, wholeSink.got.payloadText) << chunk;
    EXPECT_EQ(sink.got.receiveTimes, wholeSink.got.receiveTimes) << chunk;
    EXPECT_EQ(state.frameBuffer, whole.frameBuffer) << chunk;
    EXPECT_EQ(state.CurrentRxTimestamp, whole.CurrentRxTimestamp) << chunk;
    for (int t = 1; t <= 5; ++t) {
      ASSERT_EQ(state.Store(t).Count(), whole.Store(t).Count()) << chunk;
      for (int n = 1; n <= state.Store(t).StoredCount(); ++n) {
        const TelemetryRecord& a = *state.Store(t).Slot(n);
        const TelemetryRecord& b = *whole.Store(t).Slot(n);
        EXPECT_EQ(a.Values, b.Values) << chunk;
        EXPECT_EQ(a.RxTimestamp, b.RxTimestamp) << chunk;
        EXPECT_EQ(a.SwVersion, b.SwVersion) << chunk;
      }
    }
  }

  // Spot checks of the whole read, worked out from the frames above.
  const auto& lines = wholeSink.got.logLines;
  EXPECT_EQ(lines[0].substr(0, 28), "2019-02-12 10:19:46 | 155 | ");
  EXPECT_EQ(lines[1].substr(0, 28), "2019-02-12 10:19:45 | 160 | ");
  EXPECT_EQ(lines[3], "2019-02-12 10:19:45 | 004 | 00DBDDDC");
  EXPECT_EQ(lines[4], "2019-02-12 10:19:45 | 000 | ");
  EXPECT_EQ(lines[5].substr(0, 30), "2019-02-12 10:19:45 | 40000 | ");
  EXPECT_EQ(lines[5].substr(lines[5].size() - 4), " ...");
  EXPECT_EQ(lines[7], "2019-02-12 10:19:45 | 003 | 00DB41");
  EXPECT_EQ(lines[8], "2019-02-12 10:19:45 | 002 | 0011");
  EXPECT_EQ(lines[9], "2019-02-12 10:19:45 | 003 | 00DBC0");
  const TelemetryRecord& t1 = *whole.Store(1).Slot(1);
  EXPECT_EQ(t1.RxTimestamp, "2019-02-12 10:19:46");
  EXPECT_EQ(t1.Values[0], double(0xC0C1C2C3u));      // offsets 31-34, all escaped in the file
  EXPECT_EQ(t1.SwVersion.substr(0, 2), "\x1A\x1B");  // offset 121 = body byte 90 = 0xC0 + 90
  const TelemetryRecord& t2 = *whole.Store(2).Slot(1);
  EXPECT_EQ(t2.RxTimestamp, "2019-02-12 10:19:45");
  EXPECT_EQ(t2.Values[28], double(0xDBDB));
  EXPECT_EQ(t2.Values[92], double(0xDB));  // offset 159, the frame's last byte is 160
  EXPECT_EQ(whole.Store(5).Slot(1)->Values[185], 0x4141 * 0.1);
}

// Frames written by the KISS writer read back as the same bytes, escapes and all.
TEST(KissReader, ReadsWhatTheWriterWrote) {
  struct FrameSink : ReaderSink {
    bool WantsLogLines() const override { return false; }
    bool WantsFrames() const override { return true; }
    void OnFrame(std::span<const std::uint8_t> frame, std::uint64_t length) override {
      frames.emplace_back(frame.begin(), frame.end());
      lengths.push_back(length);
    }
    std::vector<Bytes> frames;
    std::vector<std::uint64_t> lengths;
  } sink;
  const Bytes data = Hex("00 C0 DB DC DD 41 C0");
  std::string image;
  AppendReceiveTimeFrame(image, "2021-03-28 02:03:00");
  AppendKissFrame(image, data);
  AppendReceiveTimeFrameMs(image, 1616896980123);
  DecoderState state;
  KissReader reader(state, &sink);
  reader.Feed(reinterpret_cast<const std::uint8_t*>(image.data()), image.size());
  reader.Finish();
  ASSERT_EQ(sink.frames.size(), 3u);
  EXPECT_EQ(sink.frames[0], Cat({Hex("09"), Text("2021-03-28 02:03:00")}));
  EXPECT_EQ(sink.frames[1], data);
  EXPECT_EQ(sink.lengths[1], data.size());
  EXPECT_EQ(sink.frames[2], Hex("09 000001787691F49B"));
  EXPECT_EQ(state.CurrentRxTimestamp, "2021-03-28 02:03:00");  // the 8-byte form, converted
}

TEST(KissReader, LogLinesCanBeSwitchedOff) {
  DecoderState state;
  RecordingSink sink(false);
  const ReadCounts counts = test::FeedInChunks(MixedImage(), 4096, state, &sink);
  EXPECT_TRUE(sink.got.logLines.empty());
  EXPECT_EQ(sink.got.beacons.size(), 3u);
  EXPECT_EQ(sink.got.payloadHex.size(), 1u);
  EXPECT_EQ(counts.frames, 12u);
}

TEST(KissReader, StreamTargetLeavesTheStoresAlone) {
  std::vector<Bytes> frames;
  for (int i = 0; i < 1005; ++i) {
    Bytes body(74, 0);
    body[0] = static_cast<std::uint8_t>(i);  // GSSB NX ReBoot Count
    frames.push_back(Cat({Beacon(3, body), Hex("00")}));
  }
  DecoderState state;
  RecordingSink sink(false);
  const ReadCounts counts =
      test::FeedInChunks(test::Kiss(frames), 4096, state, &sink, BeaconTarget::kStream);
  EXPECT_EQ(counts.beacons[2], 1005u);
  ASSERT_EQ(sink.got.beacons.size(), 1005u);
  EXPECT_TRUE(sink.got.beacons[1004].stored);
  EXPECT_EQ(sink.got.beacons[1004].record.Values[93], double(1004 % 256));
  EXPECT_EQ(sink.got.beacons[1004].frameNumber, 1005u);
  EXPECT_EQ(state.Store(3).Count(), 0);

  // Into the stores, the beacons beyond 1000 are counted and reported without a record.
  DecoderState capped;
  RecordingSink cappedSink(false);
  test::FeedInChunks(test::Kiss(frames), 4096, capped, &cappedSink);
  EXPECT_EQ(capped.Store(3).Count(), 1005);
  EXPECT_EQ(capped.Store(3).StoredCount(), 1000);
  EXPECT_TRUE(cappedSink.got.beacons[999].stored);
  EXPECT_FALSE(cappedSink.got.beacons[1000].stored);
  EXPECT_EQ(capped.Store(3).Slot(1000)->Values[93], double(999 % 256));
}

TEST(KissReader, LoadKissFile) {
  test::ScratchDir dir;
  const auto good =
      dir.Write("pass 1 \xC3\xA9.kss", test::Kiss({test::RxFrame("r"), Hex("00 41 42")}));
  const auto empty = dir.Write("empty.kss", {});
  const auto noFend = dir.Write("nofend.kss", Hex("00 41 42 43"));

  struct Case {
    std::filesystem::path path;
    bool ok;
    std::uint64_t frames;
  };
  const Case cases[] = {
      {good, true, 2},        {empty, true, 0},
      {noFend, true, 0},      {dir.path() / "missing.kss", false, 0},
      {dir.path(), false, 0},  // a folder cannot be read as a file
  };
  for (const Case& c : cases) {
    DecoderState state;
    RecordingSink sink;
    const LoadResult r = LoadKissFile(c.path, state, &sink);
    EXPECT_EQ(r.ok, c.ok) << c.path;
    EXPECT_EQ(r.error.empty(), c.ok) << c.path << ": " << r.error;
    EXPECT_EQ(r.counts.frames, c.frames) << c.path;
  }
}

}  // namespace
}  // namespace kestrova
