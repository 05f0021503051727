// SPDX-License-Identifier: GPL-3.0-or-later
// Which records of the stores the window shows and steps through: every record, or only those
// of one spacecraft, numbered 1, 2, ... among themselves.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "telemetry/decoder_state.h"

namespace kestrova {

class RecordSelection {
 public:
  /// Every record of `state`'s stores, or those whose spacecraft identifier is `spacecraftId`.
  explicit RecordSelection(const DecoderState& state, std::optional<int> spacecraftId = {})
      : state_(state), spacecraftId_(spacecraftId) {}

  std::optional<int> SpacecraftId() const { return spacecraftId_; }
  bool All() const { return !spacecraftId_; }
  const RecordStore& Store(int type) const { return state_.Store(type); }

  /// How many records of `type` are shown: the store's stored records, or the spacecraft's.
  int Count(int type) const;
  /// Record `n` (from 1) of `type` as shown; nullptr when there is none.
  const TelemetryRecord* Record(int type, int n) const;
  /// The slot in the store of record `n` of `type` as shown, or 0 when there is none.
  int SlotOf(int type, int n) const;
  /// Record `n` of every beacon type, indexed by type (index 0 unused): one look into each
  /// store for all the parameters of a record.
  std::array<const TelemetryRecord*, kBeaconTypeCount + 1> RecordsAt(int n) const;
  /// The records of `type` shown, in store order.
  std::vector<const TelemetryRecord*> Records(int type) const;

 private:
  const DecoderState& state_;
  std::optional<int> spacecraftId_;
};

}  // namespace kestrova
