// SPDX-License-Identifier: GPL-3.0-or-later
#include "limits/limit_machine.h"

#include <algorithm>
#include <cmath>

#include "text/date_time.h"

namespace kestrova {

std::int64_t ReceiveTimeMs(const TelemetryRecord& record) {
  const auto seconds = ParseDateTimeText(record.RxTimestamp);
  return seconds ? *seconds * 1000 : kNoTime;
}

double DistanceOutside(const ParameterLimits& limits, LimitState state, double value) {
  const std::optional<LimitBand>& band = state == LimitState::kRed ? limits.red : limits.yellow;
  if (!band) return 0;
  return std::max({band->low - value, value - band->high, 0.0});
}

// ---- LimitChecker ----

LimitChecker::LimitChecker(std::shared_ptr<const LimitSet> limits) : limits_(std::move(limits)) {}

LimitChecker::Spacecraft& LimitChecker::SpacecraftOf(int id) {
  if (last_ && last_->id == id) return *last_;
  for (const auto& s : spacecraft_) {
    if (s->id == id) return *(last_ = s.get());
  }
  auto s = std::make_unique<Spacecraft>();
  s->id = id;
  const auto& table = limits_->TableFor(id);
  for (int i = 0; i < kParameterCount; ++i) {
    Entry& e = s->entries[i];
    e.limits = table[i].HasBand() ? &table[i] : nullptr;
    e.status.state = e.limits ? LimitState::kGreen : LimitState::kNoLimit;
  }
  spacecraft_.push_back(std::move(s));
  return *(last_ = spacecraft_.back().get());
}

const LimitChecker::Spacecraft* LimitChecker::Find(int id) const {
  for (const auto& s : spacecraft_) {
    if (s->id == id) return s.get();
  }
  return nullptr;
}

std::size_t LimitChecker::FeedBeacon(int type, const TelemetryRecord& record,
                                     std::vector<LimitChange>* changes) {
  if (type < 1 || type > kBeaconTypeCount) return 0;
  Spacecraft& sc = SpacecraftOf(record.SpacecraftId);
  const std::int64_t rx = ReceiveTimeMs(record);
  if (rx != kNoTime) {
    if (sc.lastRxMs != kNoTime && rx < sc.lastRxMs) {
      ++outOfOrder_;
    } else {
      sc.lastRxMs = rx;
    }
    TypeClock& clock = sc.clocks[type - 1];
    if (clock.lastMs == kNoTime || rx > clock.lastMs) {
      // Beacons stamped with the same second tell nothing of the interval.
      if (clock.lastMs != kNoTime) {
        clock.intervals[clock.next] = rx - clock.lastMs;
        clock.next = (clock.next + 1) % kIntervalsKept;
        clock.count = std::min(clock.count + 1, kIntervalsKept);
        clock.median.reset();
      }
      clock.lastMs = rx;
    }
  }
  std::size_t completed = 0;
  const ParameterRange g = ParameterRangeOf(type);
  for (int i = g.first; i <= g.last; ++i) {
    Entry& e = sc.entries[i];
    if (!e.limits) continue;
    const double value = record.Values[i];
    const LimitMachine::Step step = e.machine.Feed(*e.limits, value);
    if (std::isnan(value)) continue;  // no sample
    LimitStatus& s = e.status;
    ++s.samples;
    s.lastValue = value;
    s.lastTimeMs = rx;
    if (!step.Changed()) {
      ++s.samplesInState;
      continue;
    }
    s.state = step.to;
    s.sinceMs = rx;
    s.samplesInState = 1;
    worst_ = std::max(worst_, step.to);
    ++completed;
    if (changes) {
      changes->push_back(
          {record.SpacecraftId, type, i, value, step.from, step.to, rx, record.ObcTimeMs});
    }
  }
  return completed;
}

LimitState LimitChecker::State(int spacecraftId, int index) const {
  return Status(spacecraftId, index).state;
}

LimitStatus LimitChecker::Status(int spacecraftId, int index) const {
  if (index < 0 || index >= kParameterCount) return {LimitState::kNoLimit};
  if (const Spacecraft* sc = Find(spacecraftId)) return sc->entries[index].status;
  LimitStatus status;
  status.state = limits_->For(spacecraftId, index) ? LimitState::kGreen : LimitState::kNoLimit;
  return status;
}

std::optional<std::int64_t> LimitChecker::StaleAfterMs(int spacecraftId, int type) const {
  if (limits_->StaleAfterMs()) return limits_->StaleAfterMs();
  const Spacecraft* sc = Find(spacecraftId);
  if (!sc || type < 1 || type > kBeaconTypeCount) return std::nullopt;
  const TypeClock& clock = sc->clocks[type - 1];
  if (clock.count == 0) return std::nullopt;
  if (!clock.median) {
    std::array<std::int64_t, kIntervalsKept> sorted = clock.intervals;
    auto middle = sorted.begin() + clock.count / 2;
    std::nth_element(sorted.begin(), middle, sorted.begin() + clock.count);
    clock.median = *middle;
  }
  return 2 * *clock.median;
}

LimitState LimitChecker::DisplayState(int spacecraftId, int index, std::int64_t nowMs) const {
  const LimitStatus status = Status(spacecraftId, index);
  const Spacecraft* sc = Find(spacecraftId);
  const int type = BeaconTypeOf(index);
  if (!sc || type == 0) return status.state;
  const std::int64_t last = sc->clocks[type - 1].lastMs;
  const auto staleAfter = StaleAfterMs(spacecraftId, type);
  if (last != kNoTime && staleAfter && nowMs - last > *staleAfter) return LimitState::kStale;
  return status.state;
}

void LimitChecker::Reset() {
  spacecraft_.clear();
  last_ = nullptr;
  worst_ = LimitState::kGreen;
  outOfOrder_ = 0;
}

// ---- LimitPeriodBuilder ----

LimitPeriodBuilder::LimitPeriodBuilder(std::shared_ptr<const LimitSet> limits, std::int64_t fromMs,
                                       std::int64_t toMs)
    : limits_(std::move(limits)), fromMs_(fromMs), toMs_(toMs) {}

LimitPeriodBuilder::Spacecraft& LimitPeriodBuilder::SpacecraftOf(int id) {
  if (last_ && last_->id == id) return *last_;
  for (const auto& s : spacecraft_) {
    if (s->id == id) return *(last_ = s.get());
  }
  auto s = std::make_unique<Spacecraft>();
  s->id = id;
  spacecraft_.push_back(std::move(s));
  return *(last_ = spacecraft_.back().get());
}

void LimitPeriodBuilder::Close(Open& o) {
  if (o.period) done_.push_back(*o.period);
  o.period.reset();
  o.worstDistance = 0;
}

void LimitPeriodBuilder::Feed(int spacecraftId, int index, double value, std::int64_t timeMs) {
  if (index < 0 || index >= kParameterCount) return;
  Spacecraft& sc = SpacecraftOf(spacecraftId);
  Open& o = sc.open[index];
  if (!o.resolved) {
    o.limits = limits_->For(spacecraftId, index);
    o.resolved = true;
  }
  if (!o.limits || std::isnan(value)) return;
  const LimitMachine::Step step = o.machine.Feed(*o.limits, value);
  if (step.Changed()) Close(o);
  const LimitState state = step.to;
  if (state == LimitState::kGreen || timeMs < fromMs_ || timeMs > toMs_) return;
  const double distance = DistanceOutside(*o.limits, state, value);
  if (!o.period) {
    o.period = LimitPeriod{spacecraftId, index, state, timeMs, timeMs, 0, value};
    o.worstDistance = distance;
  }
  LimitPeriod& p = *o.period;
  p.lastMs = timeMs;
  ++p.samples;
  if (distance > o.worstDistance) {
    o.worstDistance = distance;
    p.worstValue = value;
  }
}

std::vector<LimitPeriod> LimitPeriodBuilder::Finish() {
  for (const auto& s : spacecraft_) {
    for (Open& o : s->open) Close(o);
  }
  std::vector<LimitPeriod> periods = std::move(done_);
  done_.clear();
  std::stable_sort(periods.begin(), periods.end(), [](const LimitPeriod& a, const LimitPeriod& b) {
    if (a.firstMs != b.firstMs) return a.firstMs < b.firstMs;
    if (a.spacecraftId != b.spacecraftId) return a.spacecraftId < b.spacecraftId;
    return a.index < b.index;
  });
  return periods;
}

}  // namespace kestrova
