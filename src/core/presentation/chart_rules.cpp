// SPDX-License-Identifier: GPL-3.0-or-later
#include "presentation/chart_rules.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "telemetry/parameter_catalogue.h"

namespace kestrova {

OverlayVerdict JudgeOverlay(std::span<const int> shown, int index, int maxSeries,
                            bool acrossTypes) {
  if (shown.empty() || BeaconTypeOf(index) == 0) return OverlayVerdict::kNewChart;
  if (!acrossTypes && BeaconTypeOf(shown.front()) != BeaconTypeOf(index))
    return OverlayVerdict::kNewChart;
  if (std::find(shown.begin(), shown.end(), index) != shown.end()) {
    return OverlayVerdict::kAlreadyShown;
  }
  if (std::ssize(shown) >= maxSeries) return OverlayVerdict::kFull;
  // A chart has two value axes, one per unit.
  std::vector<std::string_view> units;
  for (const int i : shown) {
    if (std::find(units.begin(), units.end(), Parameter(i).unit) == units.end()) {
      units.push_back(Parameter(i).unit);
    }
  }
  const bool unitShown =
      std::find(units.begin(), units.end(), Parameter(index).unit) != units.end();
  if (units.size() >= 2 && !unitShown) return OverlayVerdict::kNoAxisForUnit;
  return OverlayVerdict::kAdd;
}

std::int64_t RoundHalfEven(std::int64_t numerator, std::int64_t denominator) {
  const std::int64_t quotient = numerator / denominator;
  const std::int64_t twiceRest = 2 * (numerator % denominator);
  if (twiceRest > denominator || (twiceRest == denominator && quotient % 2 != 0)) {
    return quotient + 1;
  }
  return quotient;
}

std::optional<std::int64_t> CategorySpacing(std::int64_t rows, int automaticRows, int divisor) {
  if (rows <= automaticRows) return std::nullopt;
  return RoundHalfEven(rows, divisor);
}

std::string_view RowLabel(std::string_view rxTimestamp) {
  constexpr std::size_t kFirst = 11;  // the 12th character
  if (rxTimestamp.size() <= kFirst) return {};
  return rxTimestamp.substr(kFirst, 8);
}

}  // namespace kestrova
