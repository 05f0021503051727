// SPDX-License-Identifier: GPL-3.0-or-later
#include "presentation/time_axis.h"

#include <algorithm>
#include <cmath>

#include "text/date_time.h"

namespace kestrova {

namespace {

constexpr std::int64_t kSecond = 1000;
constexpr std::int64_t kMinute = 60 * kSecond;
constexpr std::int64_t kHour = 60 * kMinute;
constexpr std::int64_t kDay = 24 * kHour;

// Steps a reader counts in: decimal below a second, the clock's divisions up to a day, then
// days and weeks; beyond the last one it doubles.
constexpr std::int64_t kSteps[] = {1,
                                   2,
                                   5,
                                   10,
                                   20,
                                   50,
                                   100,
                                   200,
                                   500,
                                   kSecond,
                                   2 * kSecond,
                                   5 * kSecond,
                                   10 * kSecond,
                                   15 * kSecond,
                                   30 * kSecond,
                                   kMinute,
                                   2 * kMinute,
                                   5 * kMinute,
                                   10 * kMinute,
                                   15 * kMinute,
                                   30 * kMinute,
                                   kHour,
                                   2 * kHour,
                                   3 * kHour,
                                   6 * kHour,
                                   12 * kHour,
                                   kDay,
                                   2 * kDay,
                                   7 * kDay,
                                   14 * kDay,
                                   28 * kDay,
                                   91 * kDay,
                                   182 * kDay,
                                   364 * kDay};

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

std::string Label(std::int64_t ms, std::int64_t step, bool severalDays) {
  // "YYYY-MM-DDTHH:MM:SS.mmmZ"
  const std::string iso = IsoUtcText(ms, true);
  if (iso.size() < 23) return iso;
  if (step >= kDay) return iso.substr(0, 10);
  if (step >= kMinute) {
    return severalDays ? iso.substr(5, 5) + " " + iso.substr(11, 5) : iso.substr(11, 5);
  }
  if (step >= kSecond) return iso.substr(11, 8);
  return iso.substr(11, 12);
}

}  // namespace

std::vector<std::size_t> SegmentStarts(std::span<const double> times) {
  std::vector<std::size_t> starts;
  if (times.empty()) return starts;
  starts.push_back(0);
  if (times.size() < 2) return starts;
  std::vector<double> steps(times.size() - 1);
  for (std::size_t i = 1; i < times.size(); ++i) steps[i - 1] = times[i] - times[i - 1];
  std::vector<double> sorted = steps;
  const auto middle = sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2);
  std::nth_element(sorted.begin(), middle, sorted.end());
  const double limit = std::max(kGapFactor * *middle, kMinimumGapMs);
  for (std::size_t i = 0; i < steps.size(); ++i) {
    if (steps[i] > limit) starts.push_back(i + 1);
  }
  return starts;
}

TimeTicks MakeTimeTicks(double firstMs, double lastMs, int maxTicks) {
  TimeTicks ticks;
  if (!std::isfinite(firstMs) || !std::isfinite(lastMs) || lastMs < firstMs) return ticks;
  // Beyond some 290 million years milliseconds no longer fit; no chart spans that.
  constexpr double kLimit = 9.0e15;
  if (std::abs(firstMs) > kLimit || std::abs(lastMs) > kLimit) return ticks;
  maxTicks = std::max(maxTicks, 1);
  const auto first = static_cast<std::int64_t>(std::ceil(firstMs));
  const auto last = static_cast<std::int64_t>(std::floor(lastMs));
  const double span = lastMs - firstMs;

  std::int64_t step = 0;
  for (const std::int64_t s : kSteps) {
    if (span / static_cast<double>(s) < maxTicks) {
      step = s;
      break;
    }
  }
  if (step == 0) {
    step = kSteps[std::size(kSteps) - 1];
    while (span / static_cast<double>(step) >= maxTicks) step *= 2;
  }
  ticks.stepMs = step;
  const bool severalDays = FloorDiv(first, kDay) != FloorDiv(last, kDay);
  for (std::int64_t t = -FloorDiv(-first, step) * step; t <= last; t += step) {
    ticks.positions.push_back(static_cast<double>(t));
    ticks.labels.push_back(Label(t, step, severalDays));
  }
  return ticks;
}

}  // namespace kestrova
