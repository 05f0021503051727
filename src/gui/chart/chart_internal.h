// SPDX-License-Identifier: GPL-3.0-or-later
// What the parts of the chart (drawing, series, interaction) share and nothing else needs.
#pragma once

#include <QLegendMarker>
#include <QString>
#include <algorithm>
#include <cmath>

#include "telemetry/parameter_catalogue.h"

namespace kestrova {

// The value range the y axis must show; NaN and infinities do not count.
struct ValueRange {
  double low = 0.0;
  double high = 0.0;
  bool any = false;
  void Widen(double v) {
    if (!std::isfinite(v)) return;
    low = any ? std::min(low, v) : v;
    high = any ? std::max(high, v) : v;
    any = true;
  }
};

namespace chart_internal {

inline QString Caption(int index) { return QString::fromUtf8(Parameter(index).caption); }
inline QString Unit(int index) { return QString::fromUtf8(Parameter(index).unit); }

// Legend entries of a line's later segments and of placeholder bar sets: their series is
// named once already.
inline constexpr char kHiddenMarker[] = "kestrovaHidden";
inline void HideMarker(QLegendMarker* marker) {
  marker->setVisible(false);
  marker->setProperty(kHiddenMarker, true);
}

}  // namespace chart_internal
}  // namespace kestrova
