// SPDX-License-Identifier: GPL-3.0-or-later
// The limit state machine: values of one parameter of one spacecraft, in receive-time order,
// become green, yellow and red states with persistence. LimitChecker runs one machine per
// spacecraft and parameter over whole beacons and keeps what a live display asks for (the
// state, the last value, its age, stale marking); LimitPeriodBuilder turns a stored history
// into the periods spent yellow or red.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "limits/limit_set.h"
#include "telemetry/telemetry_record.h"

namespace kestrova {

/// A time in milliseconds since 1970-01-01 UTC; kNoTime when a beacon's receive time could
/// not be read.
inline constexpr std::int64_t kNoTime = std::numeric_limits<std::int64_t>::min();

/// The machine of one parameter. Every machine starts green. A change needs `persistence`
/// consecutive samples that all call for it: from green, samples all yellow or red move to
/// yellow, all red to red; from red, samples all green or yellow move to yellow, all green to
/// green; from yellow, all red to red, all green to green. So a run mixing yellow and red
/// moves to yellow, and red needs a red run of its own (the red samples of the mixed run
/// count towards it). The change happens at the sample that completes the run.
///
/// NaN is not a sample: it neither counts towards a run nor breaks one (a field that holds
/// no number says nothing about the range). Infinities are samples like any other value.
class LimitMachine {
 public:
  struct Step {
    LimitState from;
    LimitState to;
    bool Changed() const { return from != to; }
  };

  /// Feeds one sample against `limits` (which must stay the same for the machine's life).
  Step Feed(const ParameterLimits& limits, double value) {
    const LimitState before = state_;
    if (std::isnan(value)) return {before, before};
    const LimitState sample = ClassifySample(limits, value);
    const auto p = static_cast<std::uint16_t>(limits.persistence);
    // Each counter: how many of the latest samples in a row are of that kind, capped at p.
    auto bump = [p](std::uint16_t& n, bool yes) {
      n = yes ? static_cast<std::uint16_t>(n < p ? n + 1 : p) : std::uint16_t{0};
    };
    bump(green_, sample == LimitState::kGreen);
    bump(red_, sample == LimitState::kRed);
    bump(notGreen_, sample != LimitState::kGreen);
    bump(notRed_, sample != LimitState::kRed);
    switch (state_) {
      case LimitState::kGreen:
        if (red_ >= p) {
          state_ = LimitState::kRed;
        } else if (notGreen_ >= p) {
          state_ = LimitState::kYellow;
        }
        break;
      case LimitState::kYellow:
        if (red_ >= p) {
          state_ = LimitState::kRed;
        } else if (green_ >= p) {
          state_ = LimitState::kGreen;
        }
        break;
      default:
        if (green_ >= p) {
          state_ = LimitState::kGreen;
        } else if (notRed_ >= p) {
          state_ = LimitState::kYellow;
        }
        break;
    }
    return {before, state_};
  }

  LimitState State() const { return state_; }

 private:
  LimitState state_ = LimitState::kGreen;
  std::uint16_t green_ = 0;
  std::uint16_t red_ = 0;
  std::uint16_t notGreen_ = 0;
  std::uint16_t notRed_ = 0;
};

/// A change of state, reported at the sample that completed it.
struct LimitChange {
  int spacecraftId = 0;
  int type = 0;   // beacon type 1..5; 0 when fed sample by sample
  int index = 0;  // parameter index
  double value = 0;
  LimitState from = LimitState::kGreen;
  LimitState to = LimitState::kGreen;
  std::int64_t rxTimeMs = kNoTime;   // receive time of the completing sample's beacon
  std::int64_t obcTimeMs = kNoTime;  // its on-board time
};

/// What a display shows of one parameter of one spacecraft.
struct LimitStatus {
  LimitState state = LimitState::kGreen;  // after persistence; kNoLimit when no band applies
  std::uint64_t samples = 0;              // samples fed (NaN values not counted)
  double lastValue = 0;                   // the latest sample, valid when samples > 0
  std::int64_t lastTimeMs = kNoTime;      // its receive time
  std::int64_t sinceMs = kNoTime;         // receive time of the change into `state`
  std::uint64_t samplesInState = 0;       // samples since that change, its own included
};

/// The receive time of a beacon, from its "YYYY-MM-DD HH:MM:SS" (UTC) text; kNoTime for any
/// other text.
std::int64_t ReceiveTimeMs(const TelemetryRecord& record);

/// One machine per spacecraft and parameter, fed whole beacons in receive-time order. Used by
/// batch checks (kestrova-cli check, json --limits) and live displays alike.
class LimitChecker {
 public:
  explicit LimitChecker(std::shared_ptr<const LimitSet> limits);

  const LimitSet& Limits() const { return *limits_; }

  /// Feeds the values of one beacon of type `type` (1..5) to the machines of its spacecraft
  /// and appends the changes it completes to `changes` (when given), in parameter order.
  /// Returns how many changes it completed.
  std::size_t FeedBeacon(int type, const TelemetryRecord& record,
                         std::vector<LimitChange>* changes = nullptr);

  /// The state after persistence of one parameter; kNoLimit when no band applies.
  LimitState State(int spacecraftId, int index) const;

  /// The status of one parameter of one spacecraft.
  LimitStatus Status(int spacecraftId, int index) const;

  /// What a live display shows: kStale when the latest beacon of the parameter's type and
  /// spacecraft arrived longer than StaleAfterMs ago at `nowMs` (limits or not), else the
  /// state after persistence (kNoLimit when no band applies).
  LimitState DisplayState(int spacecraftId, int index, std::int64_t nowMs) const;

  /// How old a value of beacon type `type` may be before it is stale: stale_after_s of the
  /// file, else twice the median interval between the recent beacons of that type and
  /// spacecraft; nullopt while fewer than two such beacons with distinct receive times came.
  std::optional<std::int64_t> StaleAfterMs(int spacecraftId, int type) const;

  /// The most severe state any machine has reached since the start (green, yellow or red).
  LimitState WorstReached() const { return worst_; }

  /// Beacons fed whose receive time is earlier than that of an earlier beacon of the same
  /// spacecraft: the machines took them in the order fed.
  std::uint64_t OutOfOrderBeacons() const { return outOfOrder_; }

  /// Forgets every sample: all machines green again, as before the first beacon.
  void Reset();

 private:
  static constexpr int kIntervalsKept = 31;
  struct Entry {
    const ParameterLimits* limits = nullptr;  // nullptr: no band
    LimitMachine machine;
    LimitStatus status;
  };
  struct TypeClock {
    std::int64_t lastMs = kNoTime;
    std::array<std::int64_t, kIntervalsKept> intervals{};  // a ring of the latest intervals
    int count = 0;
    int next = 0;
    mutable std::optional<std::int64_t> median;  // cached until the next interval
  };
  struct Spacecraft {
    int id;
    std::int64_t lastRxMs = kNoTime;
    std::array<TypeClock, kBeaconTypeCount> clocks;
    std::array<Entry, kParameterCount> entries;
  };
  Spacecraft& SpacecraftOf(int id);
  const Spacecraft* Find(int id) const;

  std::shared_ptr<const LimitSet> limits_;
  std::vector<std::unique_ptr<Spacecraft>> spacecraft_;
  Spacecraft* last_ = nullptr;  // the one fed last: beacons come in runs of one spacecraft
  LimitState worst_ = LimitState::kGreen;
  std::uint64_t outOfOrder_ = 0;
};

/// A time a parameter spent yellow or red: from the sample that completed the change into the
/// state to the last sample before the change out of it.
struct LimitPeriod {
  int spacecraftId = 0;
  int index = 0;
  LimitState state = LimitState::kYellow;
  std::int64_t firstMs = kNoTime;  // time of the first sample of the period
  std::int64_t lastMs = kNoTime;   // time of its last sample
  std::uint64_t samples = 0;
  double worstValue = 0;  // the sample farthest outside the band of `state`
};

/// Builds the yellow and red periods of a stored history. Samples are fed per spacecraft and
/// parameter in receive-time order, from before the range on if the state at its start
/// matters; only samples within [fromMs, toMs] make up periods, so a period is clipped to
/// the range. A yellow period around a red one is split into three.
class LimitPeriodBuilder {
 public:
  LimitPeriodBuilder(std::shared_ptr<const LimitSet> limits, std::int64_t fromMs,
                     std::int64_t toMs);

  /// Feeds one sample. Parameters without a band are ignored.
  void Feed(int spacecraftId, int index, double value, std::int64_t timeMs);

  /// Closes the open periods and returns every period, ordered by first sample time, then
  /// spacecraft, then parameter index.
  std::vector<LimitPeriod> Finish();

 private:
  struct Open {
    const ParameterLimits* limits = nullptr;
    bool resolved = false;
    LimitMachine machine;
    std::optional<LimitPeriod> period;
    double worstDistance = 0;
  };
  struct Spacecraft {
    int id;
    std::array<Open, kParameterCount> open;
  };
  Spacecraft& SpacecraftOf(int id);
  void Close(Open& o);

  std::shared_ptr<const LimitSet> limits_;
  std::int64_t fromMs_;
  std::int64_t toMs_;
  std::vector<std::unique_ptr<Spacecraft>> spacecraft_;
  Spacecraft* last_ = nullptr;  // the one fed last
  std::vector<LimitPeriod> done_;
};

/// How far `value` lies outside the band of `state` (yellow or red) of `limits`; 0 inside.
double DistanceOutside(const ParameterLimits& limits, LimitState state, double value);

}  // namespace kestrova
