// SPDX-License-Identifier: GPL-3.0-or-later
// What a display of limits keeps beside the state machines: the state each parameter had at
// every record a store holds (a record browsed back to shows the state it had then), the
// alarms (parameters out of limits now) with their acknowledgements, and what an operator
// must be told of: a new red, an acknowledged alarm that has ended.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "limits/limit_machine.h"
#include "limits/limit_set.h"
#include "telemetry/telemetry_record.h"

namespace kestrova {

/// An acknowledgement of an alarm: which parameter of which spacecraft, which alarm (the
/// receive time of its change out of green), how severe it was when acknowledged and when;
/// and once seen, when the alarm ended.
struct AlarmAck {
  int spacecraftId = 0;
  int index = 0;
  std::int64_t sinceMs = kNoTime;
  LimitState state = LimitState::kYellow;  // yellow or red
  std::int64_t ackedMs = 0;
  std::optional<std::int64_t> endedMs;
  bool operator==(const AlarmAck&) const = default;
};

/// A parameter of a spacecraft out of its limits, from its change out of green to its change
/// back (after `persistence` samples in range).
struct Alarm {
  int spacecraftId = 0;
  int index = 0;
  LimitState state = LimitState::kYellow;  // now: yellow or red
  double value = 0;                        // the latest sample
  std::optional<CrossedLimit> crossed;     // the limit of its state's band crossed last
  std::int64_t firstMs = kNoTime;          // receive time of the change out of green
  std::int64_t lastMs = kNoTime;           // receive time of the latest sample outside a band
  std::uint64_t count = 0;                 // samples outside a band from firstMs on
  bool acknowledged = false;               // at its present state or a more severe one
  std::int64_t ackSinceMs = kNoTime;       // the alarm its acknowledgements are kept under
};

/// Runs a LimitChecker over the beacons of a load or a live session and keeps what the window
/// shows of it. Acknowledgements outlive a reset: they belong to alarms, which a file read
/// again or a session that goes on find again.
///
/// An acknowledgement covers an alarm of its spacecraft and parameter that is no more severe
/// than the state acknowledged and either began at the same time (the same data read again)
/// or began with the parameter's first samples of this run while the acknowledged alarm had
/// not been seen to end (it went on while the program was closed). An alarm that turns more
/// severe than acknowledged is no longer acknowledged.
class LimitMonitor {
 public:
  explicit LimitMonitor(std::shared_ptr<const LimitSet> limits);

  const LimitSet& Limits() const { return checker_.Limits(); }
  std::shared_ptr<const LimitSet> SharedLimits() const { return limits_; }
  const LimitChecker& Checker() const { return checker_; }

  /// One beacon of type `type`, in the order read. `stored`: it took a slot of its type's
  /// store, so that the record states keep in step with the store: once 1000 records of a
  /// type are held, a stored one takes the oldest one's place, as in a rolling store.
  void Feed(int type, const TelemetryRecord& record, bool stored);

  /// How many records of type `type` the monitor holds states of.
  int RecordCount(int type) const;
  /// The state after persistence of parameter `index` at record `slot` (1 = the oldest held)
  /// of its type: kNoLimit where no band applies; nullopt for a record the monitor does not
  /// hold.
  std::optional<LimitState> RecordState(int slot, int index) const;
  /// The spacecraft of record `slot` of type `type`, to tell that the records held are the
  /// store's; nullopt for a record the monitor does not hold.
  std::optional<int> RecordSpacecraft(int type, int slot) const;

  /// The alarms: red before yellow, then the newest first, then by spacecraft and index.
  std::vector<Alarm> Alarms() const;
  std::size_t AlarmCount() const { return alarms_.size(); }
  /// The alarm of one parameter of one spacecraft, or nullptr while it is in limits.
  const Alarm* FindAlarm(int spacecraftId, int index) const;

  /// Takes the acknowledgements kept from before; the alarms they cover are acknowledged.
  void SetAcks(std::vector<AlarmAck> acks);
  const std::vector<AlarmAck>& Acks() const { return acks_; }
  /// Acknowledges the alarm of one parameter at its present state, at `nowMs`; returns the
  /// acknowledgement to keep, nullopt when the parameter is in limits.
  std::optional<AlarmAck> Acknowledge(int spacecraftId, int index, std::int64_t nowMs);

  /// Alarms that turned red unacknowledged since the last call, in the order they did.
  std::vector<Alarm> TakeNewReds();
  /// Acknowledgements whose alarm ended since the last call, their endedMs set.
  std::vector<AlarmAck> TakeEndedAcks();

  /// Rises with every beacon that changed a state, an alarm or a record state, and with
  /// every acknowledgement: a display redraws when it differs from the one it drew.
  std::uint64_t Generation() const { return generation_; }

  /// Forgets every sample, state, alarm and record (a new load or session); the
  /// acknowledgements stay.
  void Reset();

 private:
  struct Ring {
    int first = 0;  // the type's first parameter index
    int size = 0;   // parameters of the type
    std::vector<LimitState> states;
    std::vector<int> spacecraft;
    int head = 0;   // the oldest record's place
    int count = 0;  // records held
  };
  struct Spacecraft {
    int id = 0;
    const std::array<ParameterLimits, kParameterCount>* table = nullptr;
    std::array<int, kParameterCount> alarmAt{};     // into alarms_, -1 for none
    std::array<bool, kParameterCount> sawGreen{};   // a sample in limits came this run
    std::array<bool, kParameterCount> continues{};  // its alarm began without one before it
  };
  Spacecraft& SpacecraftOf(int id);
  void Open(Spacecraft& sc, const LimitChange& change);
  void Close(Spacecraft& sc, int index, std::int64_t timeMs);
  void ApplyAcks(Alarm& alarm, bool continues);
  AlarmAck* FindAck(int spacecraftId, int index, std::int64_t sinceMs);

  std::shared_ptr<const LimitSet> limits_;
  LimitChecker checker_;
  std::array<Ring, kBeaconTypeCount> rings_;
  std::vector<std::unique_ptr<Spacecraft>> spacecraft_;
  std::vector<Alarm> alarms_;
  std::vector<AlarmAck> acks_;
  std::vector<Alarm> newReds_;
  std::vector<AlarmAck> endedAcks_;
  std::vector<LimitChange> changes_;  // of the beacon being fed
  std::vector<int> turnedRed_;        // its parameters that turned red unacknowledged
  std::uint64_t generation_ = 0;
};

}  // namespace kestrova
