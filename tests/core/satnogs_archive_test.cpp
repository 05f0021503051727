// SPDX-License-Identifier: GPL-3.0-or-later
// SatNOGS archives: export lines and API JSON, receive times, ordering, duplicates, bad
// lines, recognition of every input kind, the one loading entry point, the KISS copy, and
// real beacons read from an export against the same beacons read from a KISS file.
#include "archive/satnogs_archive.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "archive/input_file.h"
#include "export/table_text.h"
#include "kiss/kiss_recorder.h"
#include "kiss/kiss_writer.h"
#include "test_support.h"

namespace kestrova {
namespace {

using test::Bytes;

std::string ToHex(std::span<const std::uint8_t> bytes) {
  std::string out;
  AppendHex(out, bytes.data(), bytes.size());
  return out;
}

// Records what the reader was shown, and every frame as "receive time|HEX" in the order
// the reader got them, which is the form of an export line, with the file and station of
// each ("" for frames of KISS files).
class FrameSink : public test::RecordingSink {
 public:
  bool WantsFrames() const override { return true; }
  void OnReceptionSource(const ReceptionSource& source) override {
    file_ = source.file;
    station_ = source.station;
  }
  void OnFrame(std::span<const std::uint8_t> frame, std::uint64_t) override {
    if (frame[0] == kReceiveTimeCommand) {
      rx_.assign(frame.begin() + 1, frame.end());
    } else {
      frames.push_back(rx_ + "|" + ToHex(frame.subspan(1)));
      files.push_back(file_);
      stations.push_back(station_);
      file_.clear();
      station_.clear();
    }
  }
  std::vector<std::string> frames;
  std::vector<std::string> files;
  std::vector<std::string> stations;

 private:
  std::string rx_;
  std::string file_;
  std::string station_;
};

struct Outcome {
  ArchiveCounts counts;
  std::vector<std::string> frames;  // decoding order
  std::vector<std::string> stations;
  ArchiveParseResult parse;
  ReadCounts reader;
};

Outcome Replay(ArchiveFrames& frames, ArchiveParseResult parse = {}) {
  DecoderState state;
  FrameSink sink;
  KissReader reader(state, &sink);
  frames.Replay(reader);
  reader.Finish();
  return {frames.Counts(), sink.frames, sink.stations, parse, reader.Counts()};
}

Outcome ReadExport(std::string_view text, std::size_t chunk) {
  ArchiveFrames frames;
  SatnogsFramesParser parser(frames);
  for (std::size_t at = 0; at < text.size(); at += chunk) parser.Feed(text.substr(at, chunk));
  parser.Finish();
  return Replay(frames);
}

Outcome ReadJson(std::string_view text, std::size_t chunk) {
  ArchiveFrames frames;
  const ArchiveParseResult parse = ParseSatnogsJson(
      [&](char* buffer, std::size_t size) {
        const std::size_t n = std::min({size, chunk, text.size()});
        std::copy_n(text.data(), n, buffer);
        text.remove_prefix(n);
        return n;
      },
      frames);
  return Replay(frames, parse);
}

// Reads `text` in pieces of several sizes; every reading must give the same, and the
// reader must have seen two frames for each distinct one.
template <typename ReadFn>
Outcome ReadAllWays(std::string_view text, ReadFn read) {
  const Outcome whole = read(text, text.size() + 1);
  for (const std::size_t chunk : {1, 2, 3, 7, 64}) {
    const Outcome part = read(text, chunk);
    EXPECT_EQ(part.frames, whole.frames) << "in chunks of " << chunk;
    EXPECT_EQ(part.stations, whole.stations) << "in chunks of " << chunk;
    EXPECT_EQ(part.counts.rejectedLines, whole.counts.rejectedLines) << "in chunks of " << chunk;
    EXPECT_EQ(part.counts.duplicates, whole.counts.duplicates) << "in chunks of " << chunk;
    EXPECT_EQ(part.parse.error, whole.parse.error) << "in chunks of " << chunk;
  }
  const ArchiveCounts& c = whole.counts;
  EXPECT_EQ(c.lines, c.frames + c.duplicates + c.rejected);
  EXPECT_EQ(whole.frames.size(), c.frames);
  EXPECT_EQ(whole.reader.receiveTimeFrames, c.frames);
  EXPECT_EQ(whole.reader.frames, 2 * c.frames);
  return whole;
}

using Lines = std::vector<std::string>;
using Numbers = std::vector<std::uint64_t>;

TEST(SatnogsTime, ParsedAndWrittenInUtc) {
  struct Case {
    const char* text;
    const char* utc;  // nullptr: refused
  };
  const Case cases[] = {
      {"2021-03-28 02:03:00", "2021-03-28 02:03:00"},
      {"2021-03-28T02:03:00Z", "2021-03-28 02:03:00"},
      {"2021-03-28t02:03:00z", "2021-03-28 02:03:00"},
      {"2021-03-28T02:03:00.999999999Z", "2021-03-28 02:03:00"},
      {"2021-03-28T02:03:00,5", "2021-03-28 02:03:00"},
      {"2021-03-28T02:03:00+00:00", "2021-03-28 02:03:00"},
      {"2021-03-28T04:33:00+02:30", "2021-03-28 02:03:00"},
      {"2021-03-28T02:03:00+0200", "2021-03-28 00:03:00"},
      {"2021-03-28T02:03:00-05", "2021-03-28 07:03:00"},
      {"2020-12-31T22:30:00.25-02:00", "2021-01-01 00:30:00"},
      {"2020-02-29 23:59:59", "2020-02-29 23:59:59"},
      {"2000-02-29 00:00:00", "2000-02-29 00:00:00"},
      {"1969-12-31T23:59:59.5Z", "1969-12-31 23:59:59"},
      {"0001-01-01 00:00:00", "0001-01-01 00:00:00"},
      {"9999-12-31T23:59:59Z", "9999-12-31 23:59:59"},
      {"0001-01-01T00:30:00+01:00", nullptr},  // before the year 1 in UTC
      {"9999-12-31T23:30:00-01:00", nullptr},  // after 9999 in UTC
      {"0000-01-01 00:00:00", nullptr},
      {"2021-13-01 00:00:00", nullptr},
      {"2021-00-01 00:00:00", nullptr},
      {"2021-02-29 00:00:00", nullptr},
      {"1900-02-29 00:00:00", nullptr},
      {"2021-04-31 00:00:00", nullptr},
      {"2021-03-00 00:00:00", nullptr},
      {"2021-03-28 24:00:00", nullptr},
      {"2021-03-28 02:60:00", nullptr},
      {"2021-03-28 02:03:60", nullptr},
      {"2021-03-28 02:03", nullptr},
      {"2021-3-28 02:03:00", nullptr},
      {"2021/03/28 02:03:00", nullptr},
      {"2021-03-28X02:03:00", nullptr},
      {"2021-03-28 02:03:00.", nullptr},
      {"2021-03-28 02:03:00 ", nullptr},
      {"2021-03-28 02:03:00Zx", nullptr},
      {"2021-03-28 02:03:00+24:00", nullptr},
      {"2021-03-28 02:03:00+02:", nullptr},
      {"2021-03-28 02:03:00+2", nullptr},
      {" 2021-03-28 02:03:00", nullptr},
      {"", nullptr},
  };
  // The longest time read is 64 characters; the fraction's digits past the microseconds
  // count towards that but add nothing.
  const std::string longest = "2021-03-28T02:03:00." + std::string(43, '9') + "Z";
  ASSERT_EQ(longest.size(), kMaxArchiveTimeLength);
  EXPECT_EQ(ParseArchiveTime(longest), ParseArchiveTime("2021-03-28T02:03:00.999999Z"));
  EXPECT_FALSE(ParseArchiveTime("2021-03-28T02:03:00." + std::string(44, '9') + "Z"));
  for (const Case& c : cases) {
    const auto t = ParseArchiveTime(c.text);
    if (!c.utc) {
      EXPECT_FALSE(t) << c.text;
    } else {
      EXPECT_TRUE(t) << c.text;
      if (t) {
        EXPECT_EQ(ArchiveTimeText(*t), c.utc) << c.text;
      }
    }
  }
}

TEST(SatnogsExport, LinesAcceptedAndRejected) {
  struct Case {
    const char* name;
    std::string text;
    Lines frames;
    std::uint64_t lines;
    Numbers rejected;
  };
  const Case cases[] = {
      {"hex in either case, newest first",
       "2021-03-31 23:18:23|6FB22FC733DDF365\n"
       "2021-03-25 01:21:41|9c6c86a040400296\n",
       {"2021-03-25 01:21:41|9C6C86A040400296", "2021-03-31 23:18:23|6FB22FC733DDF365"},
       2,
       {}},
      {"CR LF, and a last line without line end",
       "2021-03-02 00:00:00|0102\r\n2021-03-01 00:00:00|0304",
       {"2021-03-01 00:00:00|0304", "2021-03-02 00:00:00|0102"},
       2,
       {}},
      {"a BOM before the first line",
       "\xEF\xBB\xBF"
       "2021-03-01 00:00:00|AB\n",
       {"2021-03-01 00:00:00|AB"},
       1,
       {}},
      {"ISO times are taken too",
       "2021-03-28T04:03:00+02:00|AB\n",
       {"2021-03-28 02:03:00|AB"},
       1,
       {}},
      {"empty text", "", {}, 0, {}},
      {"a lone line end is one empty line", "\n", {}, 1, {1}},
      {"frames of any bytes, escapes included, are frames",
       "2021-01-01 00:00:00|C0DB00\n",
       {"2021-01-01 00:00:00|C0DB00"},
       1,
       {}},
      {"bad lines, each counted with its number",
       "2021-13-01 00:00:00|01\n"        // 1 month 13
       "2021-02-30 00:00:00|01\n"        // 2 no such day
       "2021-01-01 00:00:00|012\n"       // 3 odd count of digits
       "2021-01-01 00:00:00|01G2\n"      // 4 not hex
       "2021-01-01 00:00:00|\n"          // 5 no hex
       "2021-01-01 00:00:01|A1\n"        // 6 good
       "2021-01-01 00:00:00 0102\n"      // 7 no '|'
       "\n"                              // 8 empty
       "2021-01-01 00:00:00|01\r02\n"    // 9 CR inside
       "2021-01-01 00:00:00| 0102\n"     // 10 blank
       "2021-01-01 00:00:00|A3|02\n"     // 11 good: a further field
       "2021-01-01 00:00:00|0102\r\r\n"  // 12 two CRs
       "|0102\n"                         // 13 no time
       "2020-02-29 00:00:00|A2\n"        // 14 good: a leap day
       "2021-01-01 00:00:00|0102 \n"     // 15 trailing blank
       "2021-01-01 00:00:00|010",        // 16 odd, at the end of the text
       {"2020-02-29 00:00:00|A2", "2021-01-01 00:00:00|A3", "2021-01-01 00:00:01|A1"},
       16,
       {1, 2, 3, 4, 5, 7, 8, 9, 10, 12, 13, 15, 16}},
      {"a long time text is refused without being kept",
       std::string(100000, '9') + "|0102\n2021-01-01 00:00:00|AB\n",
       {"2021-01-01 00:00:00|AB"},
       2,
       {1}},
      {"times of 64 characters and longer",
       "2021-03-28T02:03:00." + std::string(60, '9') + "5Z|DC\n" +  // found by fuzzing
           "2021-03-27T02:03:00." + std::string(50, '0') + "Z|59\n" + "2021-03-26T02:03:00." +
           std::string(43, '0') + "Z|5A\n",
       {"2021-03-26 02:03:00|5A"},
       3,
       {1, 2}},
      {"further fields after the hex",
       "2021-01-01 00:00:02|0102||PARTNER: station-1\r\n"
       "2021-01-01 00:00:01|0304|\n"
       "2021-01-01 00:00:00|0506|a|b|c",
       {"2021-01-01 00:00:00|0506", "2021-01-01 00:00:01|0304", "2021-01-01 00:00:02|0102"},
       3,
       {}},
      {"bad lines with further fields",
       "2021-01-01 00:00:00||station\n"     // 1 no hex
       "2021-01-01 00:00:00|010|station\n"  // 2 odd count of digits
       "2021-01-01 00:00:00|01 |station\n"  // 3 blank in the hex
       "2021-01-01 00:00:00|01\r|x\n"       // 4 CR in the hex
       "2021-01-01 00:00:0|01|station\n",   // 5 no time
       {},
       5,
       {1, 2, 3, 4, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome got = ReadAllWays(c.text, ReadExport);
    EXPECT_EQ(got.frames, c.frames);
    EXPECT_EQ(got.counts.lines, c.lines);
    EXPECT_EQ(got.counts.rejected, c.rejected.size());
    EXPECT_EQ(got.counts.rejectedLines, c.rejected);
    EXPECT_EQ(got.counts.duplicates, 0u);
    // The line check takes exactly the lines that the reader takes.
    std::string_view text = c.text;
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    Numbers refused;
    for (std::uint64_t number = 1; !text.empty(); ++number) {
      const std::size_t lf = text.find('\n');
      if (!IsFramesExportLine(text.substr(0, lf))) refused.push_back(number);
      text.remove_prefix(lf == std::string_view::npos ? text.size() : lf + 1);
    }
    EXPECT_EQ(refused, c.rejected);
  }
}

// What follows the hex is the station: the fields after it, as one text.
TEST(SatnogsExport, StationFromTheFieldsAfterTheHex) {
  struct Case {
    std::string after;  // the line after "2021-01-01 00:00:00|0A0B"
    std::string station;
  };
  const Case cases[] = {
      {"", ""},
      {"|", ""},
      {"||", ""},
      {"||PARTNER: station-1", "PARTNER: station-1"},
      {"||PARTNER: station-1\r", "PARTNER: station-1"},
      {"|SONIKS: Station_22-KO04hr", "SONIKS: Station_22-KO04hr"},
      {"| two  blanks |", "two  blanks"},
      {"|a|b||c|", "a|b||c"},
      {"|tab\there\x01", "tab here"},
      {"|Jos\xC3\xA9 \xE2\x80\x94 Gen\xC3\xA8ve", "Jos\xC3\xA9 \xE2\x80\x94 Gen\xC3\xA8ve"},
      {"|caf\xE9", "caf?"},  // Windows-1252, not UTF-8
      {"|" + std::string(300, 'x'), std::string(kMaxStationLength, 'x')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.after);
    const Outcome got = ReadAllWays("2021-01-01 00:00:00|0A0B" + c.after + "\n", ReadExport);
    ASSERT_EQ(got.frames, Lines{"2021-01-01 00:00:00|0A0B"});
    EXPECT_EQ(got.stations, Lines{c.station});
  }
}

TEST(SatnogsExport, StationTextIsKeptWhole) {
  struct Case {
    std::string raw;
    std::string text;
  };
  // A character that would cross the limit is left out whole.
  const std::string nearLimit(kMaxStationLength - 1, 'x');
  const Case cases[] = {
      {" \t|\r\n", ""},
      {"\x01\x02"
       "ab\x7F",
       "ab"},
      {nearLimit + "\xC3\xA9", nearLimit},
      {nearLimit + "y\xC3\xA9", nearLimit + "y"},
      {nearLimit + " |z", nearLimit},
      {"\xE2\x80", "??"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StationText(c.raw), c.text) << c.raw;
    EXPECT_EQ(StationText(c.text), c.text) << c.raw;
  }
}

TEST(SatnogsExport, FirstTwentyRejectedLineNumbersAndTheCount) {
  std::string text;
  Numbers expected;
  for (int n = 1; n <= 30; ++n) {
    if (n % 6 == 0) {
      text += "2021-01-01 00:00:" + std::to_string(10 + n) + "|0" + std::to_string(n % 10) + "\n";
    } else {
      text += "not a frame\n";
      if (expected.size() < 20) expected.push_back(static_cast<std::uint64_t>(n));
    }
  }
  const Outcome got = ReadAllWays(text, ReadExport);
  EXPECT_EQ(got.counts.lines, 30u);
  EXPECT_EQ(got.counts.frames, 5u);
  EXPECT_EQ(got.counts.rejected, 25u);
  EXPECT_EQ(got.counts.rejectedLines, expected);
}

TEST(SatnogsExport, OldestFirstAndDuplicatesAtTheirEarliestTime) {
  struct Case {
    const char* name;
    std::string text;
    Lines frames;
    std::uint64_t duplicates;
  };
  const Case cases[] = {
      {"newest first becomes oldest first",
       "2021-01-03 00:00:00|03\n2021-01-02 00:00:00|02\n2021-01-01 00:00:00|01\n",
       {"2021-01-01 00:00:00|01", "2021-01-02 00:00:00|02", "2021-01-03 00:00:00|03"},
       0},
      {"newest first: equal times in reverse file order",
       "2021-01-02 00:00:00|AA\n2021-01-01 00:00:00|BB\n2021-01-01 00:00:00|CC\n"
       "2021-01-01 00:00:00|DD\n",
       {"2021-01-01 00:00:00|DD", "2021-01-01 00:00:00|CC", "2021-01-01 00:00:00|BB",
        "2021-01-02 00:00:00|AA"},
       0},
      {"oldest first: equal times in file order",
       "2021-01-01 00:00:00|BB\n2021-01-01 00:00:00|CC\n2021-01-01 00:00:00|DD\n"
       "2021-01-02 00:00:00|AA\n",
       {"2021-01-01 00:00:00|BB", "2021-01-01 00:00:00|CC", "2021-01-01 00:00:00|DD",
        "2021-01-02 00:00:00|AA"},
       0},
      {"mostly newest first: one line out of order does not turn the file",
       "2021-01-04 00:00:00|A4\n2021-01-03 00:00:00|A3\n2021-01-05 00:00:00|A5\n"
       "2021-01-01 00:00:00|B1\n2021-01-01 00:00:00|B2\n",
       {"2021-01-01 00:00:00|B2", "2021-01-01 00:00:00|B1", "2021-01-03 00:00:00|A3",
        "2021-01-04 00:00:00|A4", "2021-01-05 00:00:00|A5"},
       0},
      {"a second station's copy, later, is dropped",
       "2021-01-01 00:00:09|AA\n2021-01-01 00:00:05|BB\n2021-01-01 00:00:01|AA\n",
       {"2021-01-01 00:00:01|AA", "2021-01-01 00:00:05|BB"},
       1},
      {"an earlier copy further down moves the frame to its place",
       "2021-01-01 00:00:02|AA\n2021-01-01 00:00:01|BB\n2021-01-01 00:00:01|AA\n",
       {"2021-01-01 00:00:01|AA", "2021-01-01 00:00:01|BB"},
       1},
      {"copies at the same time: the first line holds",
       "2021-01-01 00:00:01|AA\n2021-01-01 00:00:01|BB\n2021-01-01 00:00:01|AA\n"
       "2021-01-01 00:00:01|aa\n",
       {"2021-01-01 00:00:01|AA", "2021-01-01 00:00:01|BB"},
       2},
      {"an earlier time first in the file stays",
       "2021-01-01 00:00:01|AA\n2021-01-01 00:00:02|BB\n2021-01-01 00:00:03|AA\n",
       {"2021-01-01 00:00:01|AA", "2021-01-01 00:00:02|BB"},
       1},
      {"frames that only begin alike are different",
       "2021-01-01 00:00:03|AABB\n2021-01-01 00:00:02|AA\n2021-01-01 00:00:01|AABB00\n",
       {"2021-01-01 00:00:01|AABB00", "2021-01-01 00:00:02|AA", "2021-01-01 00:00:03|AABB"},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome got = ReadAllWays(c.text, ReadExport);
    EXPECT_EQ(got.frames, c.frames);
    EXPECT_EQ(got.counts.duplicates, c.duplicates);
    EXPECT_EQ(got.counts.rejected, 0u);
  }
}

TEST(SatnogsExport, ManyFramesKeepTheirOrderAcrossTableGrowth) {
  // Enough distinct frames to grow the duplicate table several times, each sent twice.
  std::string text;
  const int n = 5000;
  for (int i = n - 1; i >= 0; --i) {
    char line[64];
    std::snprintf(line, sizeof line, "2021-01-%02d %02d:%02d:%02d|%08X\n", 1 + i / 3600 % 28,
                  i / 3600 % 24, i / 60 % 60, i % 60, static_cast<unsigned>(i * 2654435761u));
    text += line;
    text += line;
  }
  const Outcome got = ReadExport(text, 4096);
  EXPECT_EQ(got.counts.frames, static_cast<std::uint64_t>(n));
  EXPECT_EQ(got.counts.duplicates, static_cast<std::uint64_t>(n));
  EXPECT_TRUE(std::is_sorted(got.frames.begin(), got.frames.end()));
}

TEST(SatnogsJson, ArrayAndPaginatedForms) {
  struct Case {
    const char* name;
    std::string text;
    Lines frames;
    std::uint64_t lines;
    Numbers rejected;
    std::uint64_t duplicates;
    const char* error;  // the start of the error, nullptr when none
  };
  const Case cases[] = {
      {"array, newest first, times with offsets",
       R"([{"sat_id":"X","norad_cat_id":43908,"frame":"0A0B","timestamp":"2021-03-28T04:03:00+02:00","observer":"A-1"},
           {"frame":"0c0d","timestamp":"2021-03-28T01:00:00Z","observer":"B-2","app_source":"network"}])",
       {"2021-03-28 01:00:00|0C0D", "2021-03-28 02:03:00|0A0B"},
       2,
       {},
       0,
       nullptr},
      {"fractions order frames within a second; newest first, equal times reversed",
       R"([{"frame":"01","timestamp":"2021-03-28T02:03:00.750Z"},
           {"frame":"02","timestamp":"2021-03-28T02:03:00.250Z"},
           {"frame":"03","timestamp":"2021-03-28T02:03:00.250Z"}])",
       {"2021-03-28 02:03:00|03", "2021-03-28 02:03:00|02", "2021-03-28 02:03:00|01"},
       3,
       {},
       0,
       nullptr},
      {"paginated, a copy from a second station",
       "\xEF\xBB\xBF \r\n"
       R"({"count":3,"next":"https://db.satnogs.org/api/telemetry/?cursor=cD0y","previous":null,
           "results":[{"frame":"AA","timestamp":"2021-03-28T02:00:09Z","observer":"A"},
                      {"frame":"BB","timestamp":"2021-03-28T02:00:05Z","observer":"A"},
                      {"frame":"aa","timestamp":"2021-03-28T02:00:01Z","observer":"B"}]})",
       {"2021-03-28 02:00:01|AA", "2021-03-28 02:00:05|BB"},
       3,
       {},
       1,
       nullptr},
      {"unusable elements, numbered by position",
       R"([{"frame":"01"},
           42,
           {"frame":5,"timestamp":"2021-03-28T02:03:00Z"},
           {"frame":"ABC","timestamp":"2021-03-28T02:03:00Z"},
           {"frame":"","timestamp":"2021-03-28T02:03:00Z"},
           {"frame":"0102","timestamp":"2021-02-30T00:00:00Z"},
           {"frame":{"hex":"0102"},"timestamp":"2021-03-28T02:03:00Z"},
           ["0102"],
           {"frame":"0G","timestamp":"2021-03-28T02:03:00Z"},
           {"timestamp":"2021-03-28T02:03:00Z","frame":"EE","observer":{"frame":"FF","timestamp":"x"}}])",
       {"2021-03-28 02:03:00|EE"},
       10,
       {1, 2, 3, 4, 5, 6, 7, 8, 9},
       0,
       nullptr},
      {"empty array", "[]", {}, 0, {}, 0, nullptr},
      {"empty results", R"({"next":null,"results":[]})", {}, 0, {}, 0, nullptr},
      {"an error answer holds no telemetry",
       R"({"detail":"Not found."})",
       {},
       0,
       {},
       0,
       "is JSON but holds no SatNOGS telemetry"},
      {"results that are no array",
       R"({"results":{"frame":"01"}})",
       {},
       0,
       {},
       0,
       "is JSON but holds no SatNOGS telemetry"},
      {"cut short: the frames before the cut are kept",
       R"([{"frame":"0102","timestamp":"2021-03-28T02:03:00Z"},{"frame":"03)",
       {"2021-03-28 02:03:00|0102"},
       2,
       {2},
       0,
       "not valid JSON: "},
      {"text after the array",
       R"([{"frame":"01","timestamp":"2021-03-28T02:03:00Z"}] x)",
       {"2021-03-28 02:03:00|01"},
       1,
       {},
       0,
       "not valid JSON: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome got = ReadAllWays(c.text, ReadJson);
    EXPECT_EQ(got.frames, c.frames);
    EXPECT_EQ(got.counts.lines, c.lines);
    EXPECT_EQ(got.counts.rejectedLines, c.rejected);
    EXPECT_EQ(got.counts.duplicates, c.duplicates);
    EXPECT_EQ(got.parse.ok, c.error == nullptr);
    if (c.error) {
      EXPECT_TRUE(got.parse.error.starts_with(c.error)) << got.parse.error;
      EXPECT_EQ(got.parse.error.find("last read"), std::string::npos) << got.parse.error;
    }
  }
}

TEST(InputKinds, RecognisedFromContent) {
  const std::string exportLines =
      "2021-03-31 23:18:23|6FB22FC733DDF365\n2021-03-25 01:21:41|9C6C86A040400296966C\n";
  const Bytes kiss =
      test::Kiss({test::RxFrame("2021-03-31 23:18:23"), test::Hex("00 0A 3B 3B 3B 0A")});
  struct Case {
    const char* name;
    std::string head;
    InputKind kind;
  };
  const Case cases[] = {
      {"KISS", std::string(kiss.begin(), kiss.end()), InputKind::kKiss},
      {"empty", "", InputKind::kKiss},
      {"blank lines only", "\r\n\n \n", InputKind::kKiss},
      {"binary with ';' and line ends", std::string("\x01;;;;\x02\n;;;;\n", 12), InputKind::kKiss},
      {"other text", "hello world\nsecond line\n", InputKind::kKiss},
      {"export", exportLines, InputKind::kSatnogsFrames},
      {"export, CR LF", "2021-03-31 23:18:23|6FB2\r\n2021-03-30 23:18:23|6FB3\r\n",
       InputKind::kSatnogsFrames},
      {"export after a BOM and blank lines", "\xEF\xBB\xBF\n\n" + exportLines,
       InputKind::kSatnogsFrames},
      {"one line, no line end", "2021-03-31 23:18:23|6FB22FC733DDF365", InputKind::kSatnogsFrames},
      {"a bad first line", "2021-02-30 23:18:23|6FB2\n" + exportLines, InputKind::kSatnogsFrames},
      {"a header line", "timestamp|frame\n2021-03-31 23:18:23|6FB2\n", InputKind::kSatnogsFrames},
      {"cut in the middle of a line", exportLines + "2021-03-24 01:21:41|9C6C8",
       InputKind::kSatnogsFrames},
      {"cut in the middle of a time", exportLines + "2021-03-2", InputKind::kSatnogsFrames},
      {"mostly not frames", "a\nb\nc\n2021-03-31 23:18:23|6FB2\n", InputKind::kKiss},
      {"JSON array", "[{\"frame\":\"01\"}]", InputKind::kSatnogsJson},
      {"JSON object after blanks and a BOM", "\xEF\xBB\xBF \r\n\t{\"results\":[]}",
       InputKind::kSatnogsJson},
      {"Kestrova's table", CsvHeaderLine() + "2021-03-31 23:18:23;1;2;\r\n",
       InputKind::kKestrovaCsv},
      {"Kestrova's table after a BOM", "\xEF\xBB\xBF" + CsvHeaderLine(), InputKind::kKestrovaCsv},
      {"another ';' table", "a;b;c;d\r\n1;2;3;4\r\n", InputKind::kKestrovaCsv},
      {"';' beside '|' is no table", "a;b;c;d|e\n", InputKind::kKiss},
      {"export with a station after the hex",
       "2021-03-31 23:18:23|6FB2||PARTNER: station-1\n2021-03-30 23:18:23|6FB3||PARTNER: s\n",
       InputKind::kSatnogsFrames},
      {"export with stations, cut in a station",
       "2021-03-31 23:18:23|6FB2||PARTNER: station-1\n2021-03-30 23:18:23|6FB3||PART",
       InputKind::kSatnogsFrames},
      {"one line, cut in its station", "2021-03-31 23:18:23|6FB2||PART", InputKind::kSatnogsFrames},
      // Bytes that no text holds make a recording whatever the text around them.
      {"KISS recording starting mid-frame at a '['",
       "[\x11\x22" + std::string(kiss.begin(), kiss.end()), InputKind::kKiss},
      {"KISS recording starting at a '{'", std::string("{\"frame\":\"01\"}\xC0", 15),
       InputKind::kKiss},
      {"export lines beside a FEND", exportLines + "\xC0", InputKind::kKiss},
      {"a NUL byte", std::string("[{}\0]", 5), InputKind::kKiss},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DetectInputKind(c.head), c.kind) << c.name;
  }
}

class InputFiles : public ::testing::Test {
 protected:
  std::filesystem::path Write(const std::string& name, std::string_view text) {
    return dir_.Write(name, Bytes(text.begin(), text.end()));
  }
  test::ScratchDir dir_;
};

TEST_F(InputFiles, EveryKindThroughOneEntryPoint) {
  const std::string beacon = test::HeaderHex(2) + std::string(300, 'A');
  const Bytes kissImage = test::Kiss({test::RxFrame("2021-03-01 00:00:00"), test::Hex(beacon)});
  struct Case {
    const char* name;
    std::string text;
    InputKind kind;
    bool ok;
    const char* error;  // part of the error
    std::uint64_t readerFrames;
    std::int64_t type2;
    std::optional<std::uint64_t> archiveFrames;
    const char* note = "";  // when nothing usable was found
  };
  const Case cases[] = {
      {"export renamed.txt",
       "2021-03-02 00:00:00|" + beacon.substr(2) + "\n2021-03-01 00:00:00|" + beacon.substr(2) +
           "\nnonsense\n2021-03-01 00:00:00|AB\n",
       InputKind::kSatnogsFrames, true, "", 4, 1, 2u},
      {"API page.json",
       R"({"results":[{"frame":")" + beacon.substr(2) +
           R"(","timestamp":"2021-03-01T00:00:00Z"}]})",
       InputKind::kSatnogsJson, true, "", 2, 1, 1u},
      {"KISS with no extension", std::string(kissImage.begin(), kissImage.end()), InputKind::kKiss,
       true, "", 2, 1, std::nullopt},
      {"données exportées.csv", CsvHeaderLine() + "2021-03-01 00:00:00;1;\r\n",
       InputKind::kKestrovaCsv, false, "table written by Kestrova", 0, 0, std::nullopt},
      {"empty.csv", "", InputKind::kKiss, true, "", 0, 0, std::nullopt, "is empty: nothing read"},
      {"cut.json",
       R"([{"frame":")" + beacon.substr(2) + R"(","timestamp":"2021-03-01T00:00:00Z"},{)",
       InputKind::kSatnogsJson, false, "not valid JSON", 2, 1, 1u},
      {"export with stations",
       "2021-03-02 00:00:00|" + beacon.substr(2) + "||PARTNER: station-1\r\n",
       InputKind::kSatnogsFrames, true, "", 2, 1, 1u},
      {"notes.txt", "Pass of 2021-03-01, nothing heard\n", InputKind::kKiss, true, "", 0, 0,
       std::nullopt, "is text, but neither a SatNOGS export nor KISS frames: nothing read"},
      {"noise.kss", std::string("\xC0\xC0\x01\x02\x03", 5), InputKind::kKiss, true, "", 0, 0,
       std::nullopt, "holds no KISS frame: nothing read"},
      {"starts mid-frame at '['.kss", "[\x01" + std::string(kissImage.begin(), kissImage.end()),
       InputKind::kKiss, true, "", 3, 1, std::nullopt},  // the cut frame's tail is one
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DecoderState state;
    test::RecordingSink sink;
    const InputLoadResult r = LoadInputFile(Write(c.name, c.text), state, &sink);
    EXPECT_EQ(r.kind, c.kind);
    EXPECT_EQ(r.ok, c.ok);
    EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
    EXPECT_EQ(r.counts.frames, c.readerFrames);
    EXPECT_EQ(state.Store(2).Count(), c.type2);
    EXPECT_EQ(r.note, c.note);
    ASSERT_EQ(r.archive.has_value(), c.archiveFrames.has_value());
    if (r.archive) {
      EXPECT_EQ(r.archive->frames, *c.archiveFrames);
    }
  }
}

// A rejected line is named as its file counts: a line of an export, an element of the
// array of an API response; beyond the numbers kept, how many more.
TEST_F(InputFiles, RejectedLinesNamedAsTheirFileCountsThem) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> notes;
  };
  const Case cases[] = {
      {"export.csv",
       "2021-03-03 00:00:00|0A0B\n2021-03-02 00:00:00|0C0D\nnonsense\n"
       "2021-03-01 00:00:00|ABC\n2021-03-01 00:00:00|0E0F\n",
       {"line 3 skipped: not TIMESTAMP|HEX", "line 4 skipped: not TIMESTAMP|HEX"}},
      {"page.json",
       R"([{"frame":"0A0B","timestamp":"2021-03-01T00:00:00Z"},{"frame":"0A0B"},7,)"
       R"({"frame":"0C","timestamp":"yesterday"}])",
       {R"(element 2 skipped: no valid "frame" and "timestamp")",
        R"(element 3 skipped: no valid "frame" and "timestamp")",
        R"(element 4 skipped: no valid "frame" and "timestamp")"}},
      {"clean.json", R"([{"frame":"0A0B","timestamp":"2021-03-01T00:00:00Z"}])", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DecoderState state;
    const InputLoadResult r = LoadInputFile(Write(c.name, c.text), state, nullptr);
    ASSERT_TRUE(r.archive.has_value());
    EXPECT_EQ(RejectedLineNotes(r.kind, *r.archive), c.notes);
  }

  ArchiveCounts many;
  many.rejected = 25;
  many.rejectedLines = {3, 4};
  EXPECT_EQ(
      RejectedLineNotes(InputKind::kSatnogsFrames, many),
      (std::vector<std::string>{"line 3 skipped: not TIMESTAMP|HEX",
                                "line 4 skipped: not TIMESTAMP|HEX", "23 more lines skipped"}));
  EXPECT_EQ(RejectedLineNotes(InputKind::kSatnogsJson, many).back(), "23 more elements skipped");
}

// The archive frames of one load are kept once over all its files, at their earliest time,
// with the file and station of that reception, and decoded after the last file; a KISS
// file, a recording, keeps every frame and is decoded where it stands.
TEST_F(InputFiles, OneLoadDecodesEachArchiveFrameOnce) {
  const std::filesystem::path week = Write("week.csv",
                                           "2021-03-05 00:00:00|BB||A: st-1\n"
                                           "2021-03-04 00:00:00|AA||A: st-1\n");
  const Bytes kissImage =
      test::Kiss({test::RxFrame("2021-03-01 00:00:00"), test::Hex("00 AA"), test::Hex("00 AA")});
  const std::filesystem::path kiss =
      Write("rec.kss", {reinterpret_cast<const char*>(kissImage.data()), kissImage.size()});
  const std::filesystem::path month =
      Write("month.json", R"([{"frame":"CC","timestamp":"2021-03-06T00:00:00Z","observer":"B"},
                             {"frame":"BB","timestamp":"2021-03-05T00:00:00Z","observer":"B"},
                             {"frame":"AA","timestamp":"2021-03-02T00:00:00Z","observer":"B"}])");
  DecoderState state;
  FrameSink sink;
  InputLoad load(state, &sink);
  const InputLoadResult a = load.Read(week, "week");
  const InputLoadResult b = load.Read(kiss, "rec");
  const InputLoadResult c = load.Read(month, "month");
  // The KISS file's frames are decoded as it is read; the archives' wait for the end.
  EXPECT_EQ(b.counts.frames, 3u);
  EXPECT_EQ(a.counts.frames + c.counts.frames, 0u);
  EXPECT_EQ(sink.frames, (Lines{"2021-03-01 00:00:00|AA", "2021-03-01 00:00:00|AA"}));
  ASSERT_TRUE(a.archive && c.archive && !b.archive);
  EXPECT_EQ(a.archive->frames, 2u);
  EXPECT_EQ(a.archive->duplicates, 0u);
  EXPECT_EQ(c.archive->lines, 3u);
  EXPECT_EQ(c.archive->frames, 1u);
  EXPECT_EQ(c.archive->duplicates, 2u);

  const std::optional<ArchiveReplay> replay = load.Finish();
  ASSERT_TRUE(replay);
  EXPECT_EQ(replay->files, 2u);
  EXPECT_EQ(replay->totals.lines, 5u);
  EXPECT_EQ(replay->totals.frames, 3u);
  EXPECT_EQ(replay->totals.duplicates, 2u);
  EXPECT_EQ(replay->counts.frames, 6u);
  EXPECT_EQ(sink.frames,
            (Lines{"2021-03-01 00:00:00|AA", "2021-03-01 00:00:00|AA", "2021-03-02 00:00:00|AA",
                   "2021-03-05 00:00:00|BB", "2021-03-06 00:00:00|CC"}));
  EXPECT_EQ(sink.files, (Lines{"", "", "month", "week", "month"}));  // BB: the first line read
  EXPECT_EQ(sink.stations, (Lines{"", "", "B", "A: st-1", "B"}));
  EXPECT_EQ(sink.got.logLines.back(), "2021-03-06 00:00:00 | 001 | 00 | B");
  EXPECT_FALSE(load.Finish());  // the frames are gone with the replay
}

// A pipe or a FIFO gives its bytes once: the kind is told from the bytes already read, and
// the reading goes on from there. Both are read as the same bytes in a file are.
TEST_F(InputFiles, PipesAndFifosAreReadOnce) {
  // Well beyond the head and a read chunk, so that the reading goes on after the head.
  std::vector<Bytes> frames;
  std::string exportText;
  for (int k = 0; k < 4000; ++k) {
    const std::string rx =
        "2021-03-01 00:" + std::to_string(10 + k / 60 % 50) + ":" + std::to_string(10 + k % 50);
    Bytes frame = test::Hex(test::HeaderHex(1 + k % 5) + std::string(180, 'A'));
    frame[40] = static_cast<std::uint8_t>(k >> 8);
    frame[41] = static_cast<std::uint8_t>(k);
    frames.push_back(test::RxFrame(rx));
    frames.push_back(frame);
    exportText += rx + "|" + ToHex(std::span(frame).subspan(1)) + "\n";
  }
  const Bytes kissImage = test::Kiss(frames);
  std::string kissText(kissImage.begin(), kissImage.end());
  ASSERT_GT(kissText.size(), kInputHeadSize + 256 * 1024);
  for (const std::string* text : {&std::as_const(kissText), &std::as_const(exportText)}) {
    SCOPED_TRACE(text == &kissText ? "KISS" : "export");
    DecoderState fromFile;
    const InputLoadResult expected = LoadInputFile(Write("file", *text), fromFile, nullptr);
    ASSERT_TRUE(expected.ok);
    ASSERT_EQ(fromFile.Store(1).Count(), 800);

    for (const bool fifo : {false, true}) {
      SCOPED_TRACE(fifo ? "FIFO" : "pipe");
      int ends[2] = {-1, -1};
      const std::filesystem::path fifoPath = dir_.path() / "fifo";
      if (fifo) {
        ASSERT_EQ(mkfifo(fifoPath.c_str(), 0600), 0);
      } else {
        ASSERT_EQ(pipe(ends), 0);
      }
      std::thread writer([&] {
        const int fd = fifo ? open(fifoPath.c_str(), O_WRONLY) : ends[1];
        for (std::size_t at = 0; at < text->size();) {
          const ssize_t n =
              write(fd, text->data() + at, std::min<std::size_t>(4096, text->size() - at));
          if (n <= 0) break;
          at += static_cast<std::size_t>(n);
        }
        close(fd);
      });
      DecoderState state;
      InputLoad load(state, nullptr);
      InputLoadResult got;
      if (fifo) {
        got = load.Read(fifoPath);
      } else {
        std::FILE* in = fdopen(ends[0], "rb");
        got = load.Read(in, "-");
        std::fclose(in);
      }
      const std::optional<ArchiveReplay> replay = load.Finish();
      writer.join();
      std::filesystem::remove(fifoPath);
      EXPECT_TRUE(got.ok) << got.error;
      EXPECT_EQ(got.kind, expected.kind);
      EXPECT_EQ((replay ? replay->counts : got.counts).frames, expected.counts.frames);
      test::ExpectSameStores(state, fromFile);
    }
  }
}

TEST_F(InputFiles, FilesThatCannotBeRead) {
  for (const std::filesystem::path& p : {dir_.path() / "missing.csv", dir_.path()}) {
    DecoderState state;
    const InputLoadResult r = LoadInputFile(p, state, nullptr);
    EXPECT_FALSE(r.ok) << p;
    EXPECT_FALSE(r.error.empty()) << p;
    EXPECT_EQ(r.counts.frames, 0u) << p;
  }
}

TEST_F(InputFiles, KissCopyOfAnExport) {
  // Newest first, with a second station's copy and bytes that need escaping.
  const std::string text =
      "2021-03-02 00:00:00|00C0DB01\n"
      "2021-03-01 00:00:00|AB\n"
      "2021-03-01 12:00:00|00c0db01\n";
  DecoderState state;
  std::ostringstream out;
  KissRecorder copy(out);
  const InputLoadResult r = LoadInputFile(Write("pass.csv", text), state, &copy);
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_TRUE(copy.Flush());
  std::string expected;
  AppendReceiveTimeFrame(expected, "2021-03-01 00:00:00");
  AppendKissFrame(expected, std::vector<std::uint8_t>{0x00, 0xAB});
  AppendReceiveTimeFrame(expected, "2021-03-01 12:00:00");
  AppendKissFrame(expected, std::vector<std::uint8_t>{0x00, 0x00, 0xC0, 0xDB, 0x01});
  EXPECT_EQ(out.str(), expected);
  EXPECT_EQ(copy.Frames(), 4u);

  // The copy reads as KISS and gives what the export gave.
  const std::filesystem::path kss = Write("pass.kss", out.str());
  DecoderState a;
  DecoderState b;
  test::RecordingSink fromExport;
  test::RecordingSink fromCopy;
  ASSERT_TRUE(LoadInputFile(dir_.path() / "pass.csv", a, &fromExport).ok);
  const InputLoadResult again = LoadInputFile(kss, b, &fromCopy);
  EXPECT_EQ(again.kind, InputKind::kKiss);
  EXPECT_EQ(fromCopy.got.logLines, fromExport.got.logLines);
  EXPECT_EQ(fromCopy.got.receiveTimes, fromExport.got.receiveTimes);
}

TEST_F(InputFiles, KissCopyOfKissFrameByFrame) {
  Bytes gr = {9, 0, 0, 1, 0x68, 0xE1, 0x38, 0x39, 0xFE};  // gr-satellites' receive time
  Bytes longFrame(40000, 0x11);
  longFrame[0] = 0;
  longFrame[39999] = 0xC0;
  const Bytes image = test::Kiss({gr, test::Hex("00 C0 DB DC"), longFrame, test::Hex("07")});
  DecoderState state;
  std::ostringstream out;
  {
    KissRecorder copy(out);
    const InputLoadResult r = LoadInputFile(
        Write("in.kss", {reinterpret_cast<const char*>(image.data()), image.size()}), state, &copy);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(copy.Frames(), 4u);
    EXPECT_EQ(copy.CutFrames(), 1u);
  }  // the sink writes the rest when it goes
  longFrame.resize(kMaxLoggedFrameBytes + 1);
  std::string expected;
  for (const Bytes& f : {gr, test::Hex("00 C0 DB DC"), longFrame, test::Hex("07")}) {
    AppendKissFrame(expected, f);
  }
  EXPECT_EQ(out.str(), expected);
}

// ---- real beacons ----

struct Received {
  std::string rx;
  std::string hex;  // upper case
};

// Frames as an export lists them: newest first, and within one second too (the reverse of
// the order received, which is that of `frames` at equal times).
std::vector<Received> NewestFirst(std::vector<Received> frames) {
  std::stable_sort(frames.begin(), frames.end(),
                   [](const Received& a, const Received& b) { return a.rx < b.rx; });
  std::reverse(frames.begin(), frames.end());
  return frames;
}

// An export line per frame, newest first.
std::string ExportText(const std::vector<Received>& frames) {
  std::string text;
  for (const Received& f : NewestFirst(frames)) text += f.rx + "|" + f.hex + "\n";
  return text;
}

std::string JsonText(std::vector<Received> frames) {
  frames = NewestFirst(std::move(frames));
  std::string text = R"({"count":)" + std::to_string(frames.size()) + R"(,"next":null,"results":[)";
  for (const Received& f : frames) {
    std::string iso = f.rx;
    iso[10] = 'T';
    if (text.back() == '}') text += ',';
    text += R"({"sat_id":"XCWP-8022-1738-3014-6393","norad_cat_id":43908,"frame":")" + f.hex +
            R"(","timestamp":")" + iso + R"(.000Z","observer":"station-1"})";
  }
  return text + "]}";
}

TEST(SatnogsArchiveReal, DecodesLikeTheKissFile) {
  const auto dir = test::FixturesDir();
  if (!dir) {
    if (test::InCi()) FAIL() << "the real beacon frames are missing (KESTROVA_FIXTURES)";
    GTEST_SKIP() << "the real beacon frames are not here: set KESTROVA_FIXTURES";
  }
  const std::filesystem::path real = *dir / "real";
  DecoderState kissState;
  FrameSink kissSink;
  ASSERT_TRUE(LoadKissFile(real / "real_beacons_ascii_ts.kss", kissState, &kissSink).ok);
  ASSERT_EQ(kissSink.frames.size(), 7u);

  std::vector<Received> frames;
  for (const std::string& f : kissSink.frames) frames.push_back({f.substr(0, 19), f.substr(20)});
  // The published hex of five of them, as it is written there (lower case).
  std::ifstream hexFile(real / "jradio_frames.hex");
  std::string label;
  std::string hex;
  int published = 0;
  while (hexFile >> label >> hex) {
    if (label.starts_with("#")) {
      hexFile.ignore(1 << 20, '\n');
      continue;
    }
    std::string upper = hex;
    std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
    const auto it = std::find_if(frames.begin(), frames.end(),
                                 [&](const Received& f) { return f.hex == upper; });
    ASSERT_NE(it, frames.end()) << label;
    it->hex = hex;
    ++published;
  }
  ASSERT_EQ(published, 5);
  std::vector<Received> withExtras = frames;
  // The type-3 beacon again from a second station, two seconds later; a short noise frame.
  withExtras.push_back({"2019-02-12 10:19:49", kissSink.frames[3].substr(20)});
  withExtras.push_back({"2019-02-12 10:19:50", "C0FFEE"});

  struct Form {
    const char* name;
    std::string text;
    InputKind kind;
  };
  std::string exportText = ExportText(withExtras);
  exportText.insert(exportText.find("2019-02-12 10:19:47"), "2019-02-12 10:19:4|82F39D00\n");
  const Form forms[] = {
      {"LUME-1 43908 frames.csv", exportText, InputKind::kSatnogsFrames},
      {"LUME-1 43908 telemetry.json", JsonText(withExtras), InputKind::kSatnogsJson},
  };
  for (const Form& form : forms) {
    SCOPED_TRACE(form.name);
    test::ScratchDir scratch;
    const auto path = scratch.Write(form.name, Bytes(form.text.begin(), form.text.end()));
    DecoderState state;
    test::RecordingSink sink;
    const InputLoadResult r = LoadInputFile(path, state, &sink);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.kind, form.kind);
    ASSERT_TRUE(r.archive);
    EXPECT_EQ(r.archive->frames, 8u);
    EXPECT_EQ(r.archive->duplicates, 1u);
    if (form.kind == InputKind::kSatnogsFrames) {
      EXPECT_EQ(r.archive->lines, 10u);
      EXPECT_EQ(r.archive->rejectedLines, (Numbers{4}));
    } else {
      EXPECT_EQ(r.archive->lines, 9u);
      EXPECT_EQ(r.archive->rejected, 0u);
    }

    // The noise frame is logged like any frame; without it the log is the KISS file's, the
    // API's lines naming their station at the end.
    Lines log = sink.got.logLines;
    if (form.kind == InputKind::kSatnogsJson) {
      for (std::string& line : log) {
        ASSERT_TRUE(line.ends_with(" | station-1")) << line;
        line.resize(line.size() - std::string_view(" | station-1").size());
      }
    }
    const auto noise = std::find(log.begin(), log.end(), "2019-02-12 10:19:50 | 003 | 00C0FF");
    ASSERT_NE(noise, log.end());
    log.erase(noise);
    EXPECT_EQ(log, kissSink.got.logLines);

    for (int type = 1; type <= kBeaconTypeCount; ++type) {
      SCOPED_TRACE(type);
      ASSERT_EQ(state.Store(type).Count(), kissState.Store(type).Count());
      ASSERT_GT(state.Store(type).Count(), 0);  // so every one of the 187 values is compared
      for (int slot = 1; slot <= state.Store(type).StoredCount(); ++slot) {
        const TelemetryRecord& got = *state.Store(type).Slot(slot);
        const TelemetryRecord& want = *kissState.Store(type).Slot(slot);
        EXPECT_EQ(got.Values, want.Values);
        EXPECT_EQ(got.RxTimestamp, want.RxTimestamp);
        EXPECT_EQ(got.SpacecraftId, want.SpacecraftId);
        EXPECT_EQ(got.ObcTimestamp, want.ObcTimestamp);
        EXPECT_EQ(got.SwVersion, want.SwVersion);
      }
    }
  }
}

// AISTECHSAT-2's beacons as today's exports and the API give them: four fields a line, five
// beacons within one second, newest first. Every form decodes as the KISS recording does, in
// the order the beacons were sent.
TEST(SatnogsArchiveReal, SkySignalsExportsDecodeInTheOrderSent) {
  const auto dir = test::FixturesDir();
  if (!dir) {
    if (test::InCi()) FAIL() << "the real beacon frames are missing (KESTROVA_FIXTURES)";
    GTEST_SKIP() << "the real beacon frames are not here: set KESTROVA_FIXTURES";
  }
  const std::filesystem::path real = *dir / "real";
  DecoderState kissState;
  FrameSink kissSink;
  ASSERT_TRUE(LoadKissFile(real / "skysignals_ast2_ascii_ts.kss", kissState, &kissSink).ok);
  ASSERT_EQ(kissSink.frames.size(), 8u);

  struct Form {
    const char* file;
    InputKind kind;
    const char* station;
  };
  const Form forms[] = {
      {"skysignals_ast2_export_4field.csv", InputKind::kSatnogsFrames, "PARTNER: station-1"},
      {"skysignals_ast2_export.csv", InputKind::kSatnogsFrames, ""},
      {"skysignals_ast2_api.json", InputKind::kSatnogsJson, "VE3NEA"},
  };
  for (const Form& form : forms) {
    SCOPED_TRACE(form.file);
    DecoderState state;
    FrameSink sink;
    const InputLoadResult r = LoadInputFile(real / form.file, state, &sink);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.kind, form.kind);
    EXPECT_EQ(r.note, "");
    ASSERT_TRUE(r.archive);
    EXPECT_EQ(r.archive->lines, 8u);
    EXPECT_EQ(r.archive->frames, 8u);
    EXPECT_EQ(sink.frames, kissSink.frames);
    EXPECT_EQ(sink.stations, Lines(8, form.station));
    test::ExpectSameStores(state, kissState);
    Lines log = kissSink.got.logLines;
    if (*form.station) {
      for (std::string& line : log) line += std::string(" | ") + form.station;
    }
    EXPECT_EQ(sink.got.logLines, log);

    // The five beacons of 02:42:06 by their on-board milliseconds (frame offsets 25-28).
    std::vector<long> milliseconds;
    for (const std::string& f : sink.frames) {
      if (f.starts_with("2026-06-30 02:42:06|")) {
        milliseconds.push_back(std::stol(f.substr(20 + 2 * 24, 8), nullptr, 16));
      }
    }
    EXPECT_EQ(milliseconds, (std::vector<long>{9726617, 9726646, 9726819, 9726922, 9726940}));
  }
}

}  // namespace
}  // namespace kestrova
