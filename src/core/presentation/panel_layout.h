// SPDX-License-Identifier: GPL-3.0-or-later
// Where each parameter's selector, value box and unit label stand, in twips (1/1440 inch).
#pragma once

#include "telemetry/parameter_catalogue.h"

namespace kestrova {

inline constexpr int kColumnLefts[3] = {120, 4080, 8040};
inline constexpr int kValueBoxOffset = 2520;  // right of the selector
inline constexpr int kUnitLabelOffset = 3360;
inline constexpr int kRowPitch = 240;
inline constexpr int kSelectorWidth = 2535, kSelectorHeight = 255;
inline constexpr int kValueBoxWidth = 735, kValueBoxHeight = 285;
inline constexpr int kUnitLabelWidth = 375, kUnitLabelHeight = 255;

struct ParameterPlacement {
  Tab tab;     // kHidden: on the window itself, right of its visible area, never shown
  int column;  // 0..2 for parameters on a tab
  int left;    // of the selector, relative to the tab container (or the window for kHidden)
  int top;
};

/// The placement of parameter `index` (0..186).
ParameterPlacement PlacementOf(int index);

/// The lowest beacon type among the parameters shown on `tab`; 1 for a tab without any.
constexpr int FirstTypeOnTab(Tab tab) {
  int first = 0;
  for (int i = 0; i < kParameterCount; ++i) {
    if (Parameter(i).tab == tab && (first == 0 || BeaconTypeOf(i) < first)) first = BeaconTypeOf(i);
  }
  return first == 0 ? 1 : first;
}

}  // namespace kestrova
