// SPDX-License-Identifier: GPL-3.0-or-later
#include "limits/limit_monitor.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace kestrova {

namespace {

// The limit of the band of `state` (yellow or red) that `value` lies beyond, if it does.
std::optional<CrossedLimit> BeyondBand(const ParameterLimits& limits, LimitState state,
                                       double value) {
  const std::optional<LimitBand>& band = state == LimitState::kRed ? limits.red : limits.yellow;
  if (!band) return std::nullopt;
  if (value > band->high) return CrossedLimit{state, true, band->high};
  if (value < band->low) return CrossedLimit{state, false, band->low};
  return std::nullopt;
}

}  // namespace

LimitMonitor::LimitMonitor(std::shared_ptr<const LimitSet> limits)
    : limits_(limits), checker_(std::move(limits)) {
  for (int type = 1; type <= kBeaconTypeCount; ++type) {
    const ParameterRange g = ParameterRangeOf(type);
    rings_[type - 1].first = g.first;
    rings_[type - 1].size = g.last - g.first + 1;
  }
}

LimitMonitor::Spacecraft& LimitMonitor::SpacecraftOf(int id) {
  for (const auto& s : spacecraft_) {
    if (s->id == id) return *s;
  }
  auto s = std::make_unique<Spacecraft>();
  s->id = id;
  s->table = &limits_->TableFor(id);
  s->alarmAt.fill(-1);
  spacecraft_.push_back(std::move(s));
  return *spacecraft_.back();
}

AlarmAck* LimitMonitor::FindAck(int spacecraftId, int index, std::int64_t sinceMs) {
  for (AlarmAck& k : acks_) {
    if (k.spacecraftId == spacecraftId && k.index == index && k.sinceMs == sinceMs) return &k;
  }
  return nullptr;
}

void LimitMonitor::ApplyAcks(Alarm& alarm, bool continues) {
  alarm.ackSinceMs = alarm.firstMs;
  alarm.acknowledged = false;
  const AlarmAck* chosen = nullptr;
  for (const AlarmAck& k : acks_) {
    if (k.spacecraftId != alarm.spacecraftId || k.index != alarm.index) continue;
    if (k.sinceMs == alarm.firstMs) {
      chosen = &k;  // the same alarm, read again: nothing else comes close
      break;
    }
    // An alarm acknowledged and not seen to end may have gone on while the program was
    // closed; this run's first samples then show it still on.
    const bool goesOn =
        continues && !k.endedMs &&
        (alarm.firstMs == kNoTime || k.sinceMs == kNoTime || k.sinceMs < alarm.firstMs);
    if (goesOn && (!chosen || k.sinceMs > chosen->sinceMs)) chosen = &k;
  }
  if (!chosen) return;
  alarm.ackSinceMs = chosen->sinceMs;
  alarm.acknowledged = chosen->state >= alarm.state;
}

void LimitMonitor::Open(Spacecraft& sc, const LimitChange& change) {
  Alarm a;
  a.spacecraftId = sc.id;
  a.index = change.index;
  a.state = change.to;
  a.value = change.value;
  a.firstMs = change.rxTimeMs;
  sc.continues[change.index] = !sc.sawGreen[change.index];
  ApplyAcks(a, sc.continues[change.index]);
  sc.alarmAt[change.index] = static_cast<int>(alarms_.size());
  alarms_.push_back(a);
}

void LimitMonitor::Close(Spacecraft& sc, int index, std::int64_t timeMs) {
  const int at = sc.alarmAt[index];
  if (at < 0) return;
  const Alarm& a = alarms_[static_cast<std::size_t>(at)];
  if (AlarmAck* k = FindAck(a.spacecraftId, a.index, a.ackSinceMs); k && !k->endedMs) {
    k->endedMs = timeMs;
    endedAcks_.push_back(*k);
  }
  const auto last = static_cast<int>(alarms_.size()) - 1;
  if (at != last) {
    alarms_[static_cast<std::size_t>(at)] = alarms_.back();
    const Alarm& moved = alarms_[static_cast<std::size_t>(at)];
    SpacecraftOf(moved.spacecraftId).alarmAt[moved.index] = at;
  }
  alarms_.pop_back();
  sc.alarmAt[index] = -1;
}

void LimitMonitor::Feed(int type, const TelemetryRecord& record, bool stored) {
  if (type < 1 || type > kBeaconTypeCount) return;
  ++generation_;
  changes_.clear();
  checker_.FeedBeacon(type, record, &changes_);
  Spacecraft& sc = SpacecraftOf(record.SpacecraftId);
  const std::int64_t rx = ReceiveTimeMs(record);

  // Changes first: an alarm opened by this beacon counts its sample below.
  turnedRed_.clear();
  for (const LimitChange& c : changes_) {
    if (c.to == LimitState::kGreen) {
      Close(sc, c.index, c.rxTimeMs);
      continue;
    }
    if (c.from == LimitState::kGreen || sc.alarmAt[c.index] < 0) {
      Open(sc, c);
    } else {
      Alarm& a = alarms_[static_cast<std::size_t>(sc.alarmAt[c.index])];
      a.state = c.to;
      const AlarmAck* k = FindAck(a.spacecraftId, a.index, a.ackSinceMs);
      a.acknowledged = k && k->state >= a.state;
    }
    const Alarm& a = alarms_[static_cast<std::size_t>(sc.alarmAt[c.index])];
    if (a.state == LimitState::kRed && !a.acknowledged) turnedRed_.push_back(c.index);
  }

  const ParameterRange g = ParameterRangeOf(type);
  const auto& table = *sc.table;
  for (int i = g.first; i <= g.last; ++i) {
    const ParameterLimits& limits = table[static_cast<std::size_t>(i)];
    if (!limits.HasBand()) continue;
    const double v = record.Values[static_cast<std::size_t>(i)];
    if (std::isnan(v)) continue;  // no sample
    const LimitState s = ClassifySample(limits, v);
    if (s == LimitState::kGreen) sc.sawGreen[static_cast<std::size_t>(i)] = true;
    const int at = sc.alarmAt[static_cast<std::size_t>(i)];
    if (at < 0) continue;
    Alarm& a = alarms_[static_cast<std::size_t>(at)];
    a.value = v;
    if (s != LimitState::kGreen) {
      a.lastMs = rx;
      ++a.count;
    }
    // The limit shown is one of the alarm's own state: a red alarm whose latest sample is
    // merely yellow still says which red limit it crossed.
    if (auto crossed = BeyondBand(limits, a.state, v)) {
      a.crossed = crossed;
    } else if (a.crossed && a.crossed->state != a.state) {
      const std::optional<LimitBand>& band =
          a.state == LimitState::kRed ? limits.red : limits.yellow;
      const double limit = !band ? NAN : a.crossed->high ? band->high : band->low;
      if (std::isfinite(limit)) a.crossed = CrossedLimit{a.state, a.crossed->high, limit};
    }
  }
  for (const int i : turnedRed_) {
    newReds_.push_back(alarms_[static_cast<std::size_t>(sc.alarmAt[static_cast<std::size_t>(i)])]);
  }

  if (!stored) return;
  Ring& ring = rings_[static_cast<std::size_t>(type - 1)];
  constexpr int kCapacity = RecordStore::kCapacity;
  if (ring.states.empty()) {
    ring.states.resize(static_cast<std::size_t>(kCapacity * ring.size));
    ring.spacecraft.resize(kCapacity);
  }
  int place = 0;
  if (ring.count < kCapacity) {
    place = (ring.head + ring.count++) % kCapacity;
  } else {
    // Only a rolling store takes a record once full: in place of its oldest.
    place = ring.head;
    ring.head = (ring.head + 1) % kCapacity;
  }
  ring.spacecraft[static_cast<std::size_t>(place)] = sc.id;
  LimitState* states = ring.states.data() + static_cast<std::ptrdiff_t>(place) * ring.size;
  for (int i = 0; i < ring.size; ++i) states[i] = checker_.State(sc.id, ring.first + i);
}

int LimitMonitor::RecordCount(int type) const {
  if (type < 1 || type > kBeaconTypeCount) return 0;
  return rings_[static_cast<std::size_t>(type - 1)].count;
}

std::optional<LimitState> LimitMonitor::RecordState(int slot, int index) const {
  const int type = BeaconTypeOf(index);
  if (type == 0) return std::nullopt;
  const Ring& ring = rings_[static_cast<std::size_t>(type - 1)];
  if (slot < 1 || slot > ring.count) return std::nullopt;
  const int place = (ring.head + slot - 1) % RecordStore::kCapacity;
  return ring.states[static_cast<std::size_t>(place * ring.size + index - ring.first)];
}

std::optional<int> LimitMonitor::RecordSpacecraft(int type, int slot) const {
  if (type < 1 || type > kBeaconTypeCount) return std::nullopt;
  const Ring& ring = rings_[static_cast<std::size_t>(type - 1)];
  if (slot < 1 || slot > ring.count) return std::nullopt;
  return ring.spacecraft[static_cast<std::size_t>((ring.head + slot - 1) % RecordStore::kCapacity)];
}

std::vector<Alarm> LimitMonitor::Alarms() const {
  std::vector<Alarm> out = alarms_;
  std::sort(out.begin(), out.end(), [](const Alarm& a, const Alarm& b) {
    if (a.state != b.state) return a.state > b.state;
    if (a.firstMs != b.firstMs) return a.firstMs > b.firstMs;
    if (a.spacecraftId != b.spacecraftId) return a.spacecraftId < b.spacecraftId;
    return a.index < b.index;
  });
  return out;
}

const Alarm* LimitMonitor::FindAlarm(int spacecraftId, int index) const {
  if (index < 0 || index >= kParameterCount) return nullptr;
  for (const auto& s : spacecraft_) {
    if (s->id != spacecraftId) continue;
    const int at = s->alarmAt[static_cast<std::size_t>(index)];
    return at < 0 ? nullptr : &alarms_[static_cast<std::size_t>(at)];
  }
  return nullptr;
}

void LimitMonitor::SetAcks(std::vector<AlarmAck> acks) {
  acks_ = std::move(acks);
  for (Alarm& a : alarms_) ApplyAcks(a, SpacecraftOf(a.spacecraftId).continues[a.index]);
  ++generation_;
}

std::optional<AlarmAck> LimitMonitor::Acknowledge(int spacecraftId, int index, std::int64_t nowMs) {
  const Alarm* found = FindAlarm(spacecraftId, index);
  if (!found) return std::nullopt;
  Alarm& a = alarms_[static_cast<std::size_t>(found - alarms_.data())];  // ours to change
  AlarmAck* k = FindAck(spacecraftId, index, a.ackSinceMs);
  if (k) {
    k->state = std::max(k->state, a.state);
    k->ackedMs = nowMs;
    k->endedMs.reset();
  } else {
    acks_.push_back({spacecraftId, index, a.ackSinceMs, a.state, nowMs, std::nullopt});
    k = &acks_.back();
  }
  a.acknowledged = true;
  ++generation_;
  return *k;
}

std::vector<Alarm> LimitMonitor::TakeNewReds() { return std::exchange(newReds_, {}); }

std::vector<AlarmAck> LimitMonitor::TakeEndedAcks() { return std::exchange(endedAcks_, {}); }

void LimitMonitor::Reset() {
  checker_.Reset();
  for (Ring& ring : rings_) {
    ring.head = 0;
    ring.count = 0;
  }
  spacecraft_.clear();
  alarms_.clear();
  newReds_.clear();
  ++generation_;
}

}  // namespace kestrova
