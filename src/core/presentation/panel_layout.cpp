// SPDX-License-Identifier: GPL-3.0-or-later
#include "presentation/panel_layout.h"

#include <array>

namespace kestrova {

namespace {

constexpr int kEmpty = -1;

// The "GSSB/TTC/ Temps" tab: row tops and the parameters in columns 0, 1, 2.
struct GridRow {
  int top;
  int index[3];
};
constexpr GridRow kGssbRows[] = {
    {480, {93, 94, 95}},        {720, {97, 96, 98}},     {960, {100, 99, 101}},
    {1200, {103, 102, 104}},    {1440, {106, 105, 107}}, {1680, {109, 108, 110}},
    {1920, {112, 111, 113}},    {2160, {115, 114, 116}}, {2400, {118, 117, 119}},
    {2640, {121, 120, 122}},    {2880, {124, 123, 125}}, {3120, {126, kEmpty, kEmpty}},
    {3600, {158, 159, 160}},    {3840, {161, 162, 166}}, {4080, {164, 165, 169}},
    {4320, {167, 168, kEmpty}}, {4560, {173, 174, 175}}, {4800, {176, 177, 178}},
    {5040, {179, 180, 181}},    {5280, {182, 183, 184}}, {5520, {185, 186, kEmpty}},
};

constexpr std::array<int, 4> kHidden = {163, 170, 171, 172};
constexpr int kHiddenLeft = 12960;
constexpr int kHiddenFirstTop = 2640;

ParameterPlacement OnGrid(Tab tab, int position, int firstTop) {
  const int column = position % 3;
  return {tab, column, kColumnLefts[column], firstTop + kRowPitch * (position / 3)};
}

}  // namespace

ParameterPlacement PlacementOf(int index) {
  for (std::size_t k = 0; k < kHidden.size(); ++k) {
    if (kHidden[k] == index) {
      return {Tab::kNone, 0, kHiddenLeft, kHiddenFirstTop + kRowPitch * static_cast<int>(k)};
    }
  }
  if (index >= 0 && index <= 27) return OnGrid(Tab::kObcAdcs, index, 420);
  if (index >= 127 && index <= 157) return OnGrid(Tab::kObcAdcs, index - 127, 3120);
  if (index >= 28 && index <= 92) return OnGrid(Tab::kEps, index - 28, 480);
  for (const GridRow& row : kGssbRows) {
    for (int c = 0; c < 3; ++c) {
      if (row.index[c] == index) return {Tab::kGssbTtcTemps, c, kColumnLefts[c], row.top};
    }
  }
  return {Tab::kNone, 0, kHiddenLeft, kHiddenFirstTop};
}

}  // namespace kestrova
