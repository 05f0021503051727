// SPDX-License-Identifier: GPL-3.0-or-later
// Number and date texts: the default conversion, "0.00", JSON numbers, values as sent and
// the date forms.
#include "text/number_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

#include "telemetry/parameter_catalogue.h"
#include "telemetry/value_text.h"
#include "text/date_time.h"

namespace kestrova {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(NumberText, DefaultConversion) {
  struct Case {
    double value;
    char separator;
    const char* text;
  };
  const Case cases[] = {
      {0, '.', "0"},
      {-0.0, '.', "0"},
      {1, '.', "1"},
      {-32768, '.', "-32768"},
      {4294967295.0, '.', "4294967295"},
      {0.5, '.', "0.5"},
      {-0.25, '.', "-0.25"},
      {25.3, '.', "25.3"},
      {25.3, ',', "25,3"},
      {123456.7, '.', "123456.7"},
      // At most 15 significant digits, no trailing zeros.
      {1.0 / 3.0, '.', "0.333333333333333"},
      {2.0 / 3.0, '.', "0.666666666666667"},
      {0.1 + 0.2, '.', "0.3"},
      {23.399999618530273, '.', "23.3999996185303"},  // a single widened to a double
      {65436 * 0.1, '.', "6543.6"},
      {146 * 0.1, '.', "14.6"},
      {99999999999999.95, '.', "100000000000000"},
      // Exponent form from 1E+15 on, and below 1E-04.
      {999999999999999.0, '.', "999999999999999"},
      {999999999999999.9, '.', "1E+15"},  // rounds up to 15 digits first
      {1e15, '.', "1E+15"},
      {1234567890123456.0, '.', "1.23456789012346E+15"},
      {123456789012345678.0, '.', "1.23456789012346E+17"},
      {-9223372036854775808.0, '.', "-9.22337203685478E+18"},
      {-1.5e300, '.', "-1.5E+300"},
      {-1.5e300, ',', "-1,5E+300"},
      {1.7976931348623157e308, '.', "1.79769313486232E+308"},
      {0.0001, '.', "0.0001"},
      {0.00012345, '.', "0.00012345"},
      {0.000123456789012345678, '.', "0.000123456789012346"},
      {9.999999999999995e-05, '.', "0.0001"},
      {1e-5, '.', "1E-05"},
      {1.5e-5, ',', "1,5E-05"},
      {-2.5e-7, '.', "-2.5E-07"},
      {5e-324, '.', "4.94065645841247E-324"},
      {kNaN, '.', "NaN"},
      {kInf, '.', "Infinity"},
      {-kInf, '.', "-Infinity"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatNumber(c.value, c.separator), c.text) << c.text;
    std::string appended = "x;";
    AppendNumber(appended, c.value, c.separator);
    EXPECT_EQ(appended, std::string("x;") + c.text);
  }
}

TEST(NumberText, TwoDecimals) {
  struct Case {
    double value;
    char separator;
    const char* text;
  };
  const Case cases[] = {
      {0, '.', "0.00"},
      {-0.0, '.', "0.00"},
      {0.5, '.', "0.50"},
      {123, '.', "123.00"},
      {-10, '.', "-10.00"},
      {51.5, ',', "51,50"},
      {23.399999618530273, '.', "23.40"},
      {146 * 0.1, '.', "14.60"},
      // The 15-digit decimal form is rounded, half away from zero.
      {2.675, '.', "2.68"},
      {-2.675, '.', "-2.68"},
      {1.005, '.', "1.01"},
      {0.045, '.', "0.05"},
      {9.995, '.', "10.00"},
      {99.999, '.', "100.00"},
      {0.995, '.', "1.00"},
      {-0.995, '.', "-1.00"},
      {1234567.891, '.', "1234567.89"},
      {1e20, '.', "100000000000000000000.00"},
      // Values that round to zero lose their sign.
      {0.004, '.', "0.00"},
      {-0.004, '.', "0.00"},
      {0.0049999, '.', "0.00"},
      {1e-10, '.', "0.00"},
      {-1e-10, '.', "0.00"},
      {0.005, '.', "0.01"},
      {-0.005, '.', "-0.01"},
      {kNaN, '.', "NaN"},
      {kInf, '.', "Infinity"},
      {-kInf, '.', "-Infinity"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatFixed2(c.value, c.separator), c.text) << c.text;
}

TEST(NumberText, ValueTakesTheCatalogueFormat) {
  EXPECT_EQ(FormatValue(6, 515 * 0.1, '.'), "51.50");  // Temperature A: "0.00"
  EXPECT_EQ(FormatValue(9, 23.399999618530273, ','), "23,40");
  EXPECT_EQ(FormatValue(18, 0, '.'), "0.00");
  EXPECT_EQ(FormatValue(5, 258, '.'), "258");  // RAM Image: default
  EXPECT_EQ(FormatValue(128, 23.399999618530273, '.'), "23.3999996185303");
  EXPECT_EQ(FormatValue(0, 0, '.'), "0");
}

TEST(NumberText, JsonNumbers) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {0.1, "0.1"},
      {23.399999618530273, "23.399999618530273"},
      {146 * 0.1, "14.600000000000001"},
      {4294967295.0, "4294967295"},
      {-98, "-98"},
      {1e21, "1e+21"},
      {kNaN, "null"},
      {kInf, "null"},
      {-kInf, "null"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatJsonNumber(c.value), c.text) << c.text;
}

// Values as sent, for data tools and read-outs: tenths as the decimal of their count, singles
// by their shortest text, everything else by the shortest text of its double.
TEST(NumberText, ValuesAsSent) {
  constexpr int kTempA = 6;        // s16 x 0.1
  constexpr int kTtcPa = 186;      // s16 x 0.1
  constexpr int kMagX = 9;         // f32, "0.00" on the panel
  constexpr int kExtMagX = 128;    // f32
  constexpr int kClock = 2;        // u32
  constexpr int kFlashTotal = 19;  // s64
  constexpr int kAcsMode = 147;    // s8
  constexpr int kEpsTemp0 = 58;    // s16
  struct Case {
    int index;
    double value;
    const char* text;
    char separator = '.';
  };
  const Case cases[] = {
      // Counts of tenths, formed as the decoder forms them.
      {kTempA, 189 * 0.1, "18.9"},  // the double is 18.900000000000002
      {kTempA, -24 * 0.1, "-2.4"},
      {kTempA, 3 * 0.1, "0.3"},  // 0.30000000000000004
      {kTempA, -3 * 0.1, "-0.3"},
      {kTempA, 1 * 0.1, "0.1"},
      {kTempA, -5 * 0.1, "-0.5"},
      {kTempA, 180 * 0.1, "18"},
      {kTempA, 0 * 0.1, "0"},
      {kTempA, -0.0, "0"},
      {kTtcPa, 32767 * 0.1, "3276.7"},
      {kTtcPa, -32768 * 0.1, "-3276.8"},
      {kTtcPa, 65535 * 0.1, "6553.5"},
      {kTtcPa, 4294967295.0 * 0.1, "429496729.5"},
      {kTtcPa, 1000000000000007.0 * 0.1, "100000000000000.7"},
      {kTempA, 189 * 0.1, "18,9", ','},
      // What no count of tenths gives is written as a double.
      {kTempA, -36.0182228088379, "-36.0182228088379"},
      {kTempA, 0.05, "0.05"},
      {kTempA, 1e300, "1e+300"},
      // Singles.
      {kMagX, double(105.611626f), "105.611626"},  // the double is 105.61162567138672
      {kMagX, double(105.611626f), "105,611626", ','},
      {kExtMagX, 23.399999618530273, "23.4"},
      {kExtMagX, double(-36.018223f), "-36.018223"},
      {kExtMagX, 1.5, "1.5"},
      {kExtMagX, double(1e-10f), "1e-10"},
      {kExtMagX, double(3.4028235e38f), "3.4028235e+38"},
      {kExtMagX, double(1.4e-45f), "1e-45"},  // the least denormal
      {kExtMagX, -0.0, "-0"},
      {kExtMagX, 0.1, "0.1"},  // no single: written as a double
      // Whole numbers.
      {kClock, 4294967295.0, "4294967295"},
      {kFlashTotal, 4294967296.0, "4294967296"},
      {kFlashTotal, -256, "-256"},
      {kAcsMode, -128, "-128"},
      {kEpsTemp0, -3, "-3"},
      {kClock, 0, "0"},
      // Outside the catalogue: as a double.
      {-1, 189 * 0.1, "18.900000000000002"},
      {kParameterCount, 2.5, "2.5"},
      // NaN and infinities as everywhere in the window.
      {kTempA, kNaN, "NaN"},
      {kExtMagX, kNaN, "NaN"},
      {kExtMagX, kInf, "Infinity"},
      {kClock, -kInf, "-Infinity"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ValueText(c.index, c.value, c.separator), c.text) << c.index << " " << c.text;
    std::string out = "x";
    AppendValueText(out, c.index, c.value, c.separator);
    EXPECT_EQ(out, std::string("x") + c.text);
  }
}

TEST(NumberText, DatesUnderTheCLocale) {
  std::setlocale(LC_ALL, "C");
  EXPECT_EQ(LocaleDecimalSeparator(), '.');
  struct Case {
    DateTime t;
    const char* locale;
    const char* iso;
  };
  const Case cases[] = {
      {{2019, 2, 12, 10, 19, 45, 2, 42}, "02/12/19 10:19:45", "2019-02-12 10:19:45"},
      {{2019, 2, 12, 0, 0, 0, 2, 42}, "02/12/19", "2019-02-12 00:00:00"},  // midnight: date only
      {{1970, 1, 1, 0, 0, 1, 4, 0}, "01/01/70 00:00:01", "1970-01-01 00:00:01"},
      {{2106, 2, 7, 6, 28, 15, 0, 37}, "02/07/06 06:28:15", "2106-02-07 06:28:15"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LocaleDateTimeText(c.t), c.locale);
    EXPECT_EQ(IsoDateTimeText(c.t), c.iso);
  }
}

// The window's counts: the noun follows the number, none and many alike.
TEST(CountText, NounInTheNumberItCallsFor) {
  EXPECT_EQ(CountText(0, "beacon", "beacons"), "0 beacons");
  EXPECT_EQ(CountText(1, "beacon", "beacons"), "1 beacon");
  EXPECT_EQ(CountText(2, "reception", "receptions"), "2 receptions");
  EXPECT_EQ(CountText(1000000, "beacon", "beacons"), "1000000 beacons");
}

}  // namespace
}  // namespace kestrova
