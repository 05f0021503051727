// SPDX-License-Identifier: GPL-3.0-or-later
// Arbitrary bytes as a limits file. A file is either refused with at least one fault, each
// placed within the file, or accepted as a set whose every band is ordered, whose yellow
// ends lie inside red, and whose persistence is 1 to 1000; the state machine then runs
// every limited parameter through values around its bands.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

#include "limits/limit_machine.h"
#include "limits/limit_set.h"

namespace {

using namespace kestrova;

void CheckSet(const LimitSet& set) {
  for (const int id : {1, 65, 7}) {
    for (int i = 0; i < kParameterCount; ++i) {
      const ParameterLimits* l = set.For(id, i);
      if (!l) continue;
      if (l->persistence < 1 || l->persistence > 1000) __builtin_trap();
      for (const auto* band : {&l->red, &l->yellow}) {
        if (*band && !((*band)->low <= (*band)->high)) __builtin_trap();
      }
      if (l->red && l->yellow) {
        for (const double end : {l->yellow->low, l->yellow->high}) {
          if (!std::isinf(end) && !l->red->Contains(end)) __builtin_trap();
        }
      }
      LimitMachine machine;
      const double nan = std::numeric_limits<double>::quiet_NaN();
      for (const double v : {0.0, l->red ? l->red->low - 1 : -1e300, nan,
                             l->yellow ? l->yellow->high + 1 : 1e300, 0.0, 0.0}) {
        const LimitState s = machine.Feed(*l, v).to;
        if (s != LimitState::kGreen && s != LimitState::kYellow && s != LimitState::kRed) {
          __builtin_trap();
        }
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const LimitsLoadResult r = ParseLimits(text);
  if (r.ok()) {
    if (!r.issues.empty()) __builtin_trap();
    CheckSet(*r.limits);
    return 0;
  }
  if (r.issues.empty() || r.issues.size() > kMaxLimitsIssues + 1) __builtin_trap();
  std::size_t lines = 1;
  for (const char c : text) lines += c == '\n' ? 1 : 0;
  for (const LimitsIssue& i : r.issues) {
    if (i.message.empty() || i.line < 0 || std::size_t(i.line) > lines + 1) __builtin_trap();
  }
  return 0;
}
