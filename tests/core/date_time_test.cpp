// SPDX-License-Identifier: GPL-3.0-or-later
// Date and time texts at the edges of the years they can show, the receive time in 8 bytes,
// and the readers that share those limits.
#include "text/date_time.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "archive/satnogs_archive.h"
#include "kiss/kiss_reader.h"
#include "kiss/kiss_writer.h"

namespace kestrova {
namespace {

TEST(DateTime, TextsOfSecondsWithinTheShownYears) {
  struct Case {
    std::int64_t seconds;
    const char* text;  // empty: no date the texts can show
  };
  const Case cases[] = {
      {kFirstShownSecond, "0001-01-01 00:00:00"},
      {kFirstShownSecond - 1, ""},
      {-1, "1969-12-31 23:59:59"},
      {0, "1970-01-01 00:00:00"},
      {951782400, "2000-02-29 00:00:00"},
      {4294967295, "2106-02-07 06:28:15"},
      {kLastShownSecond, "9999-12-31 23:59:59"},
      {kLastShownSecond + 1, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UtcDateTimeText(c.seconds), c.text) << c.seconds;
    EXPECT_EQ(InShownYears(c.seconds), *c.text != '\0') << c.seconds;
    // The text reads back to the same second, and the calendar agrees on the limits.
    EXPECT_EQ(ParseDateTimeText(c.text), *c.text ? std::optional(c.seconds) : std::nullopt);
    EXPECT_EQ(UnixTimeToDate(static_cast<double>(c.seconds)).has_value(), *c.text != '\0');
  }
}

TEST(DateTime, ParsesOnlyRealDatesOfTheShownYears) {
  struct Case {
    const char* text;
    std::optional<std::int64_t> seconds;
  };
  const Case cases[] = {
      {"2019-02-12 10:19:45", 1549966785},    {"0000-12-31 23:59:59", std::nullopt},  // the year 0
      {"2019-02-29 00:00:00", std::nullopt},  {"2019-02-12 24:00:00", std::nullopt},
      {"2019-02-12T10:19:45", std::nullopt},  // ISO's T is the archive reader's to accept
      {"2019-02-12 10:19:45 ", std::nullopt}, {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseDateTimeText(c.text), c.seconds) << c.text;
}

TEST(DateTime, IsoUtcTexts) {
  struct Case {
    std::int64_t ms;
    bool withMilliseconds;
    const char* text;
  };
  const Case cases[] = {
      {1549966785022, true, "2019-02-12T10:19:45.022Z"},
      {1549966785022, false, "2019-02-12T10:19:45Z"},
      {-1, true, "1969-12-31T23:59:59.999Z"},  // before 1970 the second is the one below
      {kFirstShownSecond * 1000, true, "0001-01-01T00:00:00.000Z"},
      {kFirstShownSecond * 1000 - 1, true, ""},
      {kLastShownMillisecond, true, "9999-12-31T23:59:59.999Z"},
      {kLastShownMillisecond + 1, false, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(IsoUtcText(c.ms, c.withMilliseconds), c.text) << c.ms;

  EXPECT_EQ(RxTimeUtcText("2019-02-12 10:19:45"), "2019-02-12T10:19:45Z");
  EXPECT_EQ(RxTimeUtcText("02/12/19 10:19:45"), "");
  EXPECT_EQ(RxTimeUtcText(""), "");
}

TEST(DateTime, MillisecondTimeInEightBytes) {
  struct Case {
    std::int64_t ms;
    std::array<std::uint8_t, kMillisecondTimeLength> bytes;
  };
  const Case cases[] = {
      {0, {0, 0, 0, 0, 0, 0, 0, 0}},
      {1549966785022, {0x00, 0x00, 0x01, 0x68, 0xE1, 0x38, 0x39, 0xFE}},
      {kLastShownMillisecond, {0x00, 0x00, 0xE6, 0x77, 0xD2, 0x1F, 0xDB, 0xFF}},
      {(std::int64_t{1} << 56) - 1, {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
  };
  for (const Case& c : cases) {
    std::array<std::uint8_t, kMillisecondTimeLength> written{};
    WriteMillisecondTime(c.ms, written.data());
    EXPECT_EQ(written, c.bytes) << c.ms;
    EXPECT_EQ(ReadMillisecondTime(c.bytes.data()), c.ms);
  }
  // A first byte other than 0 is not this form: a time from 2^56 ms on, or before 1970.
  std::array<std::uint8_t, kMillisecondTimeLength> late{};
  WriteMillisecondTime(std::int64_t{1} << 56, late.data());
  EXPECT_EQ(ReadMillisecondTime(late.data()), std::nullopt);
  std::array<std::uint8_t, kMillisecondTimeLength> early{};
  WriteMillisecondTime(-1, early.data());
  EXPECT_EQ(ReadMillisecondTime(early.data()), std::nullopt);

  EXPECT_EQ(ClampToShownMilliseconds(-5), 0);
  EXPECT_EQ(ClampToShownMilliseconds(1549966785022), 1549966785022);
  EXPECT_EQ(ClampToShownMilliseconds(kLastShownMillisecond + 1), kLastShownMillisecond);
}

// The reader shows an 8-byte receive time as a date up to the last second of 9999, and the
// archive reader takes times up to that second: both end where the texts do.
TEST(DateTime, ReadersShareTheLastShownSecond) {
  auto readerText = [](std::int64_t ms) {
    std::string kiss;
    AppendReceiveTimeFrameMs(kiss, ms);
    DecoderState state;
    KissReader reader(state, nullptr, BeaconTarget::kStream);
    reader.Feed(reinterpret_cast<const std::uint8_t*>(kiss.data()), kiss.size());
    reader.Finish();
    return state.CurrentRxTimestamp;
  };
  EXPECT_EQ(readerText(kLastShownMillisecond), "9999-12-31 23:59:59");
  // Beyond it the bytes are kept as the text, as for any receive-time frame of other bytes.
  std::string beyond(kMillisecondTimeLength, '\0');
  WriteMillisecondTime(kLastShownMillisecond + 1, reinterpret_cast<std::uint8_t*>(beyond.data()));
  EXPECT_EQ(readerText(kLastShownMillisecond + 1), beyond);

  EXPECT_EQ(ParseArchiveTime("9999-12-31 23:59:59"), kLastShownSecond * 1'000'000);
  EXPECT_EQ(ParseArchiveTime("9999-12-31T23:59:59-00:01"), std::nullopt);
  EXPECT_EQ(ParseArchiveTime("0001-01-01T00:00:00Z"), kFirstShownSecond * 1'000'000);
  EXPECT_EQ(ArchiveTimeText(kLastShownSecond * 1'000'000 + 999'999), "9999-12-31 23:59:59");
}

}  // namespace
}  // namespace kestrova
