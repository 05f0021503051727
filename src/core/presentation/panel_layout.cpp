// SPDX-License-Identifier: GPL-3.0-or-later
#include "presentation/panel_layout.h"

namespace kestrova {

namespace {

// Each tab's grid runs in sections: rows 240 twips apart from the section's first row, with
// a gap before the next section.
struct Section {
  Tab tab;
  int firstRow;
  int top;
};
constexpr Section kSections[] = {
    {Tab::kObcAdcs, 0, 420},         // type 1
    {Tab::kObcAdcs, 10, 3120},       // type 4
    {Tab::kEps, 0, 480},             // type 2
    {Tab::kGssbTtcTemps, 0, 480},    // type 3
    {Tab::kGssbTtcTemps, 12, 3600},  // type 5
};

// Hidden parameters stand right of the window's visible area, one above the other.
constexpr int kHiddenLeft = 12960;
constexpr int kHiddenFirstTop = 2640;

constexpr int RowTop(Tab tab, int row) {
  int top = 0;
  for (const Section& s : kSections) {
    if (s.tab == tab && s.firstRow <= row) top = s.top + kRowPitch * (row - s.firstRow);
  }
  return top;
}

}  // namespace

ParameterPlacement PlacementOf(int index) {
  const ParameterInfo& p = Parameter(index);
  if (p.tab != Tab::kHidden) {
    return {p.tab, p.column, kColumnLefts[p.column], RowTop(p.tab, p.row)};
  }
  int before = 0;
  for (int i = 0; i < index; ++i) before += Parameter(i).tab == Tab::kHidden ? 1 : 0;
  return {Tab::kHidden, 0, kHiddenLeft, kHiddenFirstTop + kRowPitch * before};
}

}  // namespace kestrova
