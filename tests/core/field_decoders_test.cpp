// SPDX-License-Identifier: GPL-3.0-or-later
// Field decoders, AssembleInteger's order of additions, UnixTimeToDate and PadRight.
#include "telemetry/field_decoders.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>

#include "test_support.h"
#include "text/date_time.h"

namespace kestrova {
namespace {

using test::Bytes;
using test::Hex;

// Puts `bytes` at buffer index `at`.
FrameBuffer BufferAt(int at, const Bytes& bytes) {
  FrameBuffer b{};
  for (std::size_t k = 0; k < bytes.size(); ++k) b[static_cast<std::size_t>(at) + k] = bytes[k];
  return b;
}

std::uint64_t Bits(double d) { return std::bit_cast<std::uint64_t>(d); }

TEST(AssembleInteger, AddsLeastSignificantFirst) {
  struct Case {
    const char* bytes;  // positions 1, 2, ... (least significant first)
    int first;
    int last;
    bool isUnsigned;
    double expected;
  };
  const Case cases[] = {
      {"01 02", 1, 2, true, 513},  // 0x0201
      {"FE FF", 1, 2, true, 65534},
      {"FE FF", 1, 2, false, -2},
      {"00 80", 1, 2, false, -32768},
      {"FF 7F", 1, 2, false, 32767},
      {"FF", 1, 1, false, 255},             // a single position is unsigned whatever the flag
      {"11 22 33 44", 2, 3, true, 0x3322},  // a slice in the middle
      {"11 22 33 44", 2, 3, false, 0x3322},
      {"11 22 B3 44", 2, 3, false, 0x22 + (0xB3 - 256) * 256.0},
      {"FF FF FF FF", 1, 4, true, 4294967295.0},
      {"FF FF FF FF", 1, 4, false, -1},
      {"01 02 03 04 05 06", 1, 6, false, 0x060504030201},
      {"01 02 03 04 05 86", 1, 6, false, -0x79FAFBFCFDFF},  // 0x860504030201 - 2^48
      // Eight bytes: every partial sum is rounded to a double on its way.
      {"00 00 00 00 00 00 00 80", 1, 8, false, -9223372036854775808.0},
      {"00 FF FF FF FF FF FF FF", 1, 8, false, -256},
      // 2^56 - 2 after seven positions rounds up to 2^56, which the top byte cancels.
      {"FE FF FF FF FF FF FF FF", 1, 8, false, 0},
      {"FF FF FF FF FF FF FF FF", 1, 8, false, 0},
      // 2^55 + 9 rounds to 2^55 + 8; adding 2^56 then ties to the even 2^56 + 2^55, where
      // a single rounding of 2^56 + 2^55 + 9 would give 2^56 + 2^55 + 16.
      {"09 00 00 00 00 00 80 01", 1, 8, false, 108086391056891904.0},
      // Positions outside the sequence give 0.
      {"01 02", 1, 3, true, 0},
      {"01 02", 0, 2, true, 0},
      {"01 02", 2, 1, true, 0},
  };
  for (const Case& c : cases) {
    const Bytes b = Hex(c.bytes);
    EXPECT_EQ(Bits(AssembleInteger(b, c.first, c.last, c.isUnsigned)), Bits(c.expected))
        << c.bytes << " " << c.first << ".." << c.last << " gives "
        << AssembleInteger(b, c.first, c.last, c.isUnsigned) << ", expected " << c.expected;
  }
}

TEST(FieldDecoders, IntegerReaders) {
  struct Case {
    const char* bytes;
    double u16, s16, u32;
  };
  const Case cases[] = {
      {"FF FE 00 00", 65534, -2, 4294836224.0},
      {"80 00 00 00", 32768, -32768, 2147483648.0},
      {"7F FF FF FF", 32767, 32767, 2147483647.0},
      {"FF FF FF FF", 65535, -1, 4294967295.0},
      {"00 01 02 03", 1, 1, 66051},
      {"01 00 00 00", 256, 256, 16777216},
  };
  for (const Case& c : cases) {
    const FrameBuffer b = BufferAt(100, Hex(c.bytes));
    EXPECT_EQ(ReadU16BE(b, 100), c.u16) << c.bytes;
    EXPECT_EQ(ReadS16BE(b, 100), c.s16) << c.bytes;
    EXPECT_EQ(ReadU32BE(b, 100), c.u32) << c.bytes;
  }
}

TEST(FieldDecoders, ReadS64BE) {
  struct Case {
    const char* bytes;
    double expected;
  };
  const Case cases[] = {
      {"00 00 00 01 00 00 00 00", 4294967296.0},
      {"00 00 00 00 00 00 01 00", 256},
      {"00 00 00 00 03 E0 00 00", 65011712},
      {"00 1F FF FF FF FF FF FF", 9007199254740991.0},  // 2^53 - 1, exact
      {"FF FF FF FF FF FF FF 00", -256},
      {"FF FF FF FF FF FF FF FE", 0},  // not -2: see AssembleInteger
      {"80 00 00 00 00 00 00 00", -9223372036854775808.0},
      {"01 80 00 00 00 00 00 09", 108086391056891904.0},
  };
  for (const Case& c : cases) {
    const FrameBuffer b = BufferAt(93, Hex(c.bytes));
    const auto v = ReadS64BE(b, 93);
    ASSERT_TRUE(v.has_value()) << c.bytes;
    EXPECT_EQ(Bits(*v), Bits(c.expected)) << c.bytes << " gives " << *v;
  }
}

TEST(FieldDecoders, ReadS8) {
  struct Case {
    std::uint8_t byte;
    std::int16_t expected;
  };
  const Case cases[] = {{0x80, -128}, {0x7F, 127}, {0xFF, -1}, {0x00, 0}, {0x01, 1}, {0xFE, -2}};
  for (const Case& c : cases) {
    const FrameBuffer b = BufferAt(96, {c.byte});
    EXPECT_EQ(ReadS8(b, 96), c.expected) << int(c.byte);
  }
}

TEST(FieldDecoders, ReadFloatBE) {
  struct Case {
    const char* bytes;
    float expected;
  };
  const Case cases[] = {
      {"41 BB 33 33", 23.4f},
      {"3F C0 00 00", 1.5f},
      {"C1 20 00 00", -10.0f},
      {"00 00 00 01", std::bit_cast<float>(0x00000001u)},  // smallest denormal, kept
      {"80 00 00 00", -0.0f},
  };
  for (const Case& c : cases) {
    const FrameBuffer b = BufferAt(53, Hex(c.bytes));
    const float v = ReadFloatBE(b, 53);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(v), std::bit_cast<std::uint32_t>(c.expected)) << c.bytes;
  }
  // Widening keeps the single's binary value.
  EXPECT_EQ(static_cast<double>(ReadFloatBE(BufferAt(53, Hex("41BB3333")), 53)),
            23.399999618530273);

  // NaN and infinities pass unchanged, bit for bit.
  for (std::uint32_t bits : {0x7FC00000u, 0x7F800001u, 0xFFC00001u, 0x7F800000u, 0xFF800000u}) {
    const FrameBuffer b = BufferAt(60, {std::uint8_t(bits >> 24), std::uint8_t(bits >> 16),
                                        std::uint8_t(bits >> 8), std::uint8_t(bits)});
    EXPECT_EQ(std::bit_cast<std::uint32_t>(ReadFloatBE(b, 60)), bits);
  }
}

TEST(FieldDecoders, BufferEdges) {
  FrameBuffer b{};
  b[0] = 0x3F;
  b[1] = 0xC0;
  b[510] = 0x12;
  b[511] = 0x3F;
  b[512] = 0xC0;
  // The two bytes beyond the buffer count as 0.
  EXPECT_EQ(ReadFloatBE(b, 511), 1.5f);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(ReadFloatBE(b, 512)), 0xC0000000u);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(ReadFloatBE(b, -1)), 0x003FC000u);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(ReadFloatBE(b, -4)), 0u);

  // The integer readers fail when any byte lies outside 0..512.
  EXPECT_EQ(ReadU16BE(b, 511), 0x3FC0);
  EXPECT_FALSE(ReadU16BE(b, 512).has_value());
  EXPECT_FALSE(ReadS16BE(b, 512).has_value());
  EXPECT_FALSE(ReadS16BE(b, -1).has_value());
  EXPECT_EQ(ReadU32BE(b, 509), 0x00123FC0);
  EXPECT_FALSE(ReadU32BE(b, 510).has_value());
  EXPECT_TRUE(ReadS64BE(b, 505).has_value());
  EXPECT_FALSE(ReadS64BE(b, 506).has_value());
  EXPECT_FALSE(ReadS64BE(b, -1).has_value());
  EXPECT_EQ(ReadS8(b, 512), -64);
  EXPECT_FALSE(ReadS8(b, 513).has_value());
  EXPECT_FALSE(ReadS8(b, -1).has_value());
}

// The readers assemble bytes directly, and ReadS64BE takes a shortcut for values below 2^53;
// all must give exactly what the byte-by-byte assembly gives.
TEST(FieldDecoders, FastPathsMatchAssembleInteger) {
  std::mt19937_64 random(20190212);
  const std::uint8_t kShapes[] = {0x00, 0xFF, 0x80, 0x7F, 0x20, 0x1F, 0x01, 0xFE};
  auto nextByte = [&](int mode) -> std::uint8_t {
    if (mode == 0) return static_cast<std::uint8_t>(random());
    return kShapes[random() % std::size(kShapes)];
  };
  for (int round = 0; round < 200000; ++round) {
    const int mode = round % 3;  // random bytes, edge bytes, or a mixture
    FrameBuffer b{};
    Bytes big(8);
    for (std::uint8_t& x : big) x = nextByte(mode == 2 ? int(random() % 2) : mode);
    for (int k = 0; k < 8; ++k)
      b[static_cast<std::size_t>(200 + k)] = big[static_cast<std::size_t>(k)];

    // Scratch sequences as the decoders fill them: least significant byte first.
    const Bytes s2 = {big[1], big[0]};
    const Bytes s4 = {big[3], big[2], big[1], big[0]};
    const Bytes s8 = {big[7], big[6], big[5], big[4], big[3], big[2], big[1], big[0]};

    const double s64 = AssembleInteger(s8, 1, 8, false);
    ASSERT_EQ(Bits(*ReadS64BE(b, 200)), Bits(s64))
        << std::hex << BigEndianBits32(b, 200) << " " << BigEndianBits32(b, 204);
    ASSERT_EQ(Bits(*ReadU16BE(b, 200)), Bits(AssembleInteger(s2, 1, 2, true)));
    ASSERT_EQ(Bits(*ReadS16BE(b, 200)), Bits(AssembleInteger(s2, 1, 2, false)));
    ASSERT_EQ(Bits(*ReadU32BE(b, 200)), Bits(AssembleInteger(s4, 1, 4, true)));
  }
}

TEST(UnixTimeToDate, CalendarUpTo2106) {
  struct Case {
    double seconds;
    DateTime expected;  // year, month, day, hour, minute, second, weekday, yearDay
  };
  const Case cases[] = {
      {0, {1970, 1, 1, 0, 0, 0, 4, 0}},
      {86399, {1970, 1, 1, 23, 59, 59, 4, 0}},
      {86400, {1970, 1, 2, 0, 0, 0, 5, 1}},
      {951782400, {2000, 2, 29, 0, 0, 0, 2, 59}},  // leap day of a leap century
      {951868800, {2000, 3, 1, 0, 0, 0, 3, 60}},
      {1000000000, {2001, 9, 9, 1, 46, 40, 0, 251}},
      {1549966785, {2019, 2, 12, 10, 19, 45, 2, 42}},
      {2147483647, {2038, 1, 19, 3, 14, 7, 2, 18}},
      {2147483648, {2038, 1, 19, 3, 14, 8, 2, 18}},  // beyond a signed 32-bit count
      {4102444800, {2100, 1, 1, 0, 0, 0, 5, 0}},
      {4107542400, {2100, 3, 1, 0, 0, 0, 1, 59}},    // 2100 has no 29 February
      {4294967295, {2106, 2, 7, 6, 28, 15, 0, 37}},  // the largest unsigned 32-bit count
  };
  for (const Case& c : cases) {
    const auto t = UnixTimeToDate(c.seconds);
    ASSERT_TRUE(t.has_value()) << c.seconds;
    EXPECT_EQ(*t, c.expected) << std::fixed << c.seconds << " gives " << t->year << "-" << t->month
                              << "-" << t->day << " " << t->hour << ":" << t->minute << ":"
                              << t->second << " wd " << t->weekday << " yd " << t->yearDay;
  }
  for (double bad :
       {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 1e300}) {
    EXPECT_FALSE(UnixTimeToDate(bad).has_value()) << bad;
  }
}

TEST(PadRight, FillsButNeverCuts) {
  struct Case {
    const char* text;
    std::int16_t width;
    const char* expected;
  };
  const Case cases[] = {
      {"Boot Cause", 18, "Boot Cause        "},
      {"Filesystem Mounted", 18, "Filesystem Mounted"},
      {"OP TR Connection active", 18, "OP TR Connection active"},
      {"", 3, "   "},
      {"abc", 0, "abc"},
      {"abc", -5, "abc"},
  };
  for (const Case& c : cases) EXPECT_EQ(PadRight(c.text, c.width), c.expected) << c.text;
}

}  // namespace
}  // namespace kestrova
