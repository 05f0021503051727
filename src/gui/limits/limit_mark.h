// SPDX-License-Identifier: GPL-3.0-or-later
// What a value box and a row of the Values panel show of a parameter's limits, and the
// colours and words of the states, in one place for every view.
#pragma once

#include <QColor>
#include <QString>
#include <array>

#include "limits/limit_set.h"
#include "telemetry/parameter_catalogue.h"

namespace kestrova {

/// The state of one parameter in the record shown: kNoLimit where no band applies or nothing
/// is known (no limits file, no value), with a sentence for the tooltip.
struct LimitMark {
  LimitState state = LimitState::kNoLimit;
  QString tip;
};

using LimitMarks = std::array<LimitMark, kParameterCount>;

/// The colour of a state's marks: green, amber, red, purple; invalid for kNoLimit.
QColor LimitStateColour(LimitState state);
/// A pale tint of it, for the background of a cell.
QColor LimitStateTint(LimitState state);
/// "green", "yellow", "red", "stale"; empty for kNoLimit.
QString LimitStateWord(LimitState state);

}  // namespace kestrova
