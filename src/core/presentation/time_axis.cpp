// SPDX-License-Identifier: GPL-3.0-or-later
#include "presentation/time_axis.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

#include "text/date_time.h"

namespace kestrova {

namespace {

constexpr std::int64_t kSecond = 1000;
constexpr std::int64_t kMinute = 60 * kSecond;
constexpr std::int64_t kHour = 60 * kMinute;
constexpr std::int64_t kDay = 24 * kHour;

// Steps a reader counts in: decimal below a second, the clock's divisions up to a day, then
// days and weeks.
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
                                   14 * kDay};

// Beyond two weeks the steps follow the calendar: months, then years.
constexpr int kMonthSteps[] = {1, 2, 3, 6, 12, 24, 60, 120, 240, 600, 1200};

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

namespace {

double GapLimitOfSteps(std::vector<double> steps) {
  if (steps.empty()) return kMinimumGapMs;
  const auto middle = steps.begin() + static_cast<std::ptrdiff_t>(steps.size() / 2);
  std::nth_element(steps.begin(), middle, steps.end());
  return std::max(kGapFactor * *middle, kMinimumGapMs);
}

template <typename T>
double GapLimitOf(std::span<const T> times) {
  std::vector<double> steps;
  if (times.size() > 1) steps.reserve(times.size() - 1);
  for (std::size_t i = 1; i < times.size(); ++i) {
    steps.push_back(static_cast<double>(times[i]) - static_cast<double>(times[i - 1]));
  }
  return GapLimitOfSteps(std::move(steps));
}

}  // namespace

double GapLimitMs(std::span<const double> times) { return GapLimitOf(times); }

double GapLimitMs(std::span<const std::int64_t> times) { return GapLimitOf(times); }

std::vector<std::size_t> SegmentStarts(std::span<const double> times) {
  std::vector<std::size_t> starts;
  if (times.empty()) return starts;
  starts.push_back(0);
  const double limit = GapLimitMs(times);
  for (std::size_t i = 1; i < times.size(); ++i) {
    if (times[i] - times[i - 1] > limit) starts.push_back(i);
  }
  return starts;
}

namespace {

// Months since year 0 of a time, and the time at which such a month begins.
std::int64_t MonthIndex(std::int64_t ms) {
  using namespace std::chrono;
  const year_month_day date{floor<days>(sys_time<milliseconds>{milliseconds{ms}})};
  return std::int64_t{static_cast<int>(date.year())} * 12 + static_cast<unsigned>(date.month()) - 1;
}
std::optional<std::int64_t> MonthStart(std::int64_t month) {
  using namespace std::chrono;
  if (month < 12 || month >= 10000 * 12) return std::nullopt;
  const sys_days day{year{static_cast<int>(month / 12)} / static_cast<unsigned>(month % 12 + 1) /
                     1};
  return duration_cast<milliseconds>(day.time_since_epoch()).count();
}

// "2021" for a tick every year or more, else "2021-07".
std::string MonthLabel(std::int64_t month, bool yearOnly) {
  char text[16];
  const int year = static_cast<int>(month / 12);
  const int n = yearOnly ? std::snprintf(text, sizeof text, "%04d", year)
                         : std::snprintf(text, sizeof text, "%04d-%02d", year,
                                         static_cast<int>(month % 12 + 1));
  return std::string(text, static_cast<std::size_t>(n));
}

// Ticks at the starts of every `months`-th month (counted from year 0) in [first, last].
TimeTicks CalendarTicks(std::int64_t first, std::int64_t last, int months) {
  TimeTicks ticks;
  ticks.stepMs = static_cast<std::int64_t>(months) * 2'629'746'000;  // a mean month
  std::int64_t m = MonthIndex(first);
  m = (m + months - 1) / months * months;
  for (std::optional<std::int64_t> t = MonthStart(m); t && *t <= last; t = MonthStart(m)) {
    if (*t >= first) {
      ticks.positions.push_back(static_cast<double>(*t));
      ticks.labels.push_back(MonthLabel(m, months % 12 == 0));
    }
    m += months;
  }
  return ticks;
}

}  // namespace

TimeTicks MakeTimeTicks(double firstMs, double lastMs, int maxTicks) {
  TimeTicks ticks;
  if (!std::isfinite(firstMs) || !std::isfinite(lastMs) || lastMs < firstMs) return ticks;
  // Calendar dates end with the year 9999; no chart spans further.
  if (firstMs < static_cast<double>(kFirstShownSecond) * 1000 ||
      lastMs > static_cast<double>(kLastShownSecond) * 1000) {
    return ticks;
  }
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
    for (const int months : kMonthSteps) {
      ticks = CalendarTicks(first, last, months);
      if (std::ssize(ticks.positions) <= maxTicks) return ticks;
    }
    return {};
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
