// SPDX-License-Identifier: GPL-3.0-or-later
// The parameter catalogue against the parameter list: captions, groups, units, tabs and
// formats by index.
#include "telemetry/parameter_catalogue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expected_captions.h"

namespace kestrova {
namespace {

struct IndexRange {
  int first;
  int last;
};

bool InAny(int i, std::initializer_list<IndexRange> ranges) {
  for (const IndexRange& r : ranges) {
    if (i >= r.first && i <= r.last) return true;
  }
  return false;
}

TEST(ParameterCatalogue, CaptionsInIndexOrder) {
  ASSERT_EQ(kParameterCatalogue.size(), 187u);
  for (int i = 0; i < kParameterCount; ++i) {
    EXPECT_EQ(Parameter(i).caption, test::kExpectedCaptions[static_cast<std::size_t>(i)])
        << "index " << i;
  }
  int longer = 0;
  for (const ParameterInfo& p : kParameterCatalogue) longer += p.caption.size() > 18 ? 1 : 0;
  EXPECT_EQ(longer, 23);
}

TEST(ParameterCatalogue, RepeatedCaptions) {
  struct Case {
    const char* caption;
    std::vector<int> indexes;
  };
  const Case cases[] = {
      {"Boot Cause", {0, 46, 151}},
      {"Boot Count", {1, 152}},
      {"Gyro X", {15, 139}},
      {"Gyro Y", {16, 140}},
      {"Gyro Z", {17, 141}},
      {"GPS Position Dev X", {131, 134}},
      {"GPS Position Dev Y", {132, 135}},
      {"GPS Position Dev Z", {133, 136}},
      {"not used", {163, 170, 171, 172}},
  };
  for (const Case& c : cases) {
    std::vector<int> found;
    for (int i = 0; i < kParameterCount; ++i) {
      if (Parameter(i).caption == c.caption) found.push_back(i);
    }
    EXPECT_EQ(found, c.indexes) << c.caption;
  }
}

TEST(ParameterCatalogue, EachTypeHoldsOneContiguousRange) {
  struct Case {
    int type, first, last;
  };
  const Case cases[] = {{1, 0, 27}, {2, 28, 92}, {3, 93, 126}, {4, 127, 157}, {5, 158, 186}};
  for (const Case& c : cases) {
    for (int i = c.first; i <= c.last; ++i) {
      EXPECT_EQ(BeaconTypeOf(i), c.type) << i;
      EXPECT_EQ(Parameter(i).type, c.type) << i;
    }
    EXPECT_EQ(ParameterRangeOf(c.type).first, c.first);
    EXPECT_EQ(ParameterRangeOf(c.type).last, c.last);
  }
  EXPECT_EQ(BeaconTypeOf(-1), 0);
  EXPECT_EQ(BeaconTypeOf(187), 0);
}

TEST(ParameterCatalogue, Units) {
  struct Case {
    const char* unit;
    std::initializer_list<IndexRange> ranges;
  };
  const Case cases[] = {
      {"C",
       {{6, 7}, {18, 18}, {59, 63}, {109, 109}, {120, 120}, {158, 162}, {164, 169}, {174, 186}}},
      {"s", {{2, 2}}},
      {"mA", {{3, 3}, {47, 57}, {153, 157}}},
      {"B", {{12, 14}, {19, 21}, {112, 113}, {116, 117}}},
      {"deg/s", {{15, 17}}},
      {"ms", {{28, 43}}},
      {"mV", {{87, 90}}},
      {"Hz", {{110, 110}}},
      {"dBm", {{111, 111}, {122, 122}}},
  };
  for (int i = 0; i < kParameterCount; ++i) {
    std::string expected;
    for (const Case& c : cases) {
      if (InAny(i, c.ranges)) expected = c.unit;
    }
    EXPECT_EQ(Parameter(i).unit, expected) << "index " << i;
  }
  // The neighbours that differ.
  EXPECT_EQ(Parameter(14).unit, "B");
  EXPECT_EQ(Parameter(58).unit, "");
  EXPECT_EQ(Parameter(173).unit, "");
  EXPECT_EQ(Parameter(164).unit, "C");
  EXPECT_EQ(Parameter(139).unit, "");
}

TEST(ParameterCatalogue, TabsAndFormats) {
  for (int i = 0; i < kParameterCount; ++i) {
    Tab tab = Tab::kHidden;
    if (InAny(i, {{0, 27}, {127, 157}})) tab = Tab::kObcAdcs;
    if (InAny(i, {{28, 92}})) tab = Tab::kEps;
    if (InAny(i, {{93, 126}, {158, 162}, {164, 169}, {173, 186}})) tab = Tab::kGssbTtcTemps;
    EXPECT_EQ(Parameter(i).tab, tab) << "index " << i;

    const bool fixed2 = InAny(i, {{6, 7}, {9, 11}, {15, 18}});
    EXPECT_EQ(Parameter(i).format, fixed2 ? ValueFormat::kFixed2 : ValueFormat::kDefault)
        << "index " << i;
  }
}

}  // namespace
}  // namespace kestrova
