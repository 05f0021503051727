// SPDX-License-Identifier: GPL-3.0-or-later
// Rules of the panel and the charts that need no window: category axis spacing, row labels,
// X/Y/Z triples and where every parameter stands on the panel.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "presentation/chart_rules.h"
#include "presentation/panel_layout.h"
#include "presentation/summary_text.h"
#include "telemetry/parameter_catalogue.h"

namespace kestrova {
namespace {

TEST(ChartRules, CategorySpacing) {
  struct Case {
    int rows, automaticRows, divisor;
    std::optional<std::int64_t> expected;
  };
  const Case cases[] = {
      {0, 100, 50, std::nullopt},
      {100, 100, 50, std::nullopt},
      {101, 100, 50, 2},
      {125, 100, 50, 2},  // 2.5: the even neighbour
      {126, 100, 50, 3},
      {175, 100, 50, 4},
      {1000, 100, 50, 20},
      {40, 40, 40, std::nullopt},
      {41, 40, 40, 1},
      {60, 40, 40, 2},
      {100, 40, 40, 2},  // 2.5
      {101, 40, 40, 3},
      {140, 40, 40, 4},
      {1000, 40, 40, 25},
      {150, 40, 40, 4},  // 3.75
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CategorySpacing(c.rows, c.automaticRows, c.divisor), c.expected) << c.rows;
  }
}

TEST(ChartRules, RowLabelIsTheTimeOfDay) {
  struct Case {
    const char* rx;
    const char* label;
  };
  const Case cases[] = {
      {"2020-11-14 09:12:05", "09:12:05"},
      {"2020-11-14 09:12", "09:12"},
      {"2020-11-14 0", "0"},
      {"2020-11-14 ", ""},
      {"", ""},
      {"2020-11-14 09:12:05.123456", "09:12:05"},
  };
  for (const Case& c : cases) EXPECT_EQ(std::string(RowLabel(c.rx)), c.label) << c.rx;
}

TEST(ChartRules, Triples) {
  const std::vector<int> firsts = {9, 15, 128, 131, 134, 139, 142};
  for (int index = -1; index <= kParameterCount; ++index) {
    std::optional<int> expected;
    for (int first : firsts) {
      if (index >= first && index <= first + 2) expected = first;
    }
    EXPECT_EQ(TriadFirst(index), expected) << index;
  }
}

// The placement of every parameter, stated independently of the catalogue's grid cells.
// The line each beacon type gets after a load and during a live session: what was counted,
// and what was kept when the store could not keep everything.
TEST(SummaryText, CountAndKept) {
  struct Case {
    int type;
    int beacons;
    bool rolling;
    const char* line;
  };
  const Case cases[] = {
      {1, 0, false, "type 1: 0"},
      {3, 1000, false, "type 3: 1000"},
      {5, 1234, false, "type 5: 1234 (1000 kept)"},
      {2, 1001, true, "type 2: 1001 (1000 kept)"},
  };
  for (const Case& c : cases) {
    RecordStore store;
    store.SetRolling(c.rolling);
    for (int i = 0; i < c.beacons; ++i) store.Append();
    EXPECT_EQ(StoreSummaryLine(c.type, store), c.line);
  }
}

TEST(PanelLayout, EveryParameterInItsPlace) {
  struct Expected {
    Tab tab = Tab::kHidden;
    int column = 0, left = 0, top = 0;
  };
  std::vector<Expected> expected(kParameterCount);
  auto grid = [&](int index, Tab tab, int position, int firstTop) {
    const int column = position % 3;
    expected[index] = {tab, column, 120 + 3960 * column, firstTop + 240 * (position / 3)};
  };
  for (int i = 0; i <= 27; ++i) grid(i, Tab::kObcAdcs, i, 420);
  for (int i = 127; i <= 157; ++i) grid(i, Tab::kObcAdcs, i - 127, 3120);
  for (int i = 28; i <= 92; ++i) grid(i, Tab::kEps, i - 28, 480);
  const int kEmpty = -1;
  const int gssb[][4] = {
      {480, 93, 94, 95},        {720, 97, 96, 98},     {960, 100, 99, 101},
      {1200, 103, 102, 104},    {1440, 106, 105, 107}, {1680, 109, 108, 110},
      {1920, 112, 111, 113},    {2160, 115, 114, 116}, {2400, 118, 117, 119},
      {2640, 121, 120, 122},    {2880, 124, 123, 125}, {3120, 126, kEmpty, kEmpty},
      {3600, 158, 159, 160},    {3840, 161, 162, 166}, {4080, 164, 165, 169},
      {4320, 167, 168, kEmpty}, {4560, 173, 174, 175}, {4800, 176, 177, 178},
      {5040, 179, 180, 181},    {5280, 182, 183, 184}, {5520, 185, 186, kEmpty},
  };
  for (const auto& row : gssb) {
    for (int c = 0; c < 3; ++c) {
      if (row[c + 1] != kEmpty)
        expected[row[c + 1]] = {Tab::kGssbTtcTemps, c, 120 + 3960 * c, row[0]};
    }
  }
  const int hidden[] = {163, 170, 171, 172};
  for (int k = 0; k < 4; ++k) expected[hidden[k]] = {Tab::kHidden, 0, 12960, 2640 + 240 * k};

  for (int i = 0; i < kParameterCount; ++i) {
    const ParameterPlacement at = PlacementOf(i);
    EXPECT_EQ(at.tab, expected[i].tab) << i;
    EXPECT_EQ(at.column, expected[i].column) << i;
    EXPECT_EQ(at.left, expected[i].left) << i;
    EXPECT_EQ(at.top, expected[i].top) << i;
  }
}

}  // namespace
}  // namespace kestrova
