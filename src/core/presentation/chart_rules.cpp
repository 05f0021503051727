// SPDX-License-Identifier: GPL-3.0-or-later
#include "presentation/chart_rules.h"

namespace kestrova {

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
