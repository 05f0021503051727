// SPDX-License-Identifier: GPL-3.0-or-later
// What the reader and the decoders share for the whole run: the frame buffer, the latest
// receive time and a record store per beacon type.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "telemetry/beacon_layouts.h"
#include "telemetry/field_decoders.h"
#include "telemetry/telemetry_record.h"

namespace kestrova {

struct DecoderState {
  FrameBuffer frameBuffer{};       // never cleared
  std::string CurrentRxTimestamp;  // bytes of the latest receive-time frame, at most 19
  std::array<RecordStore, kBeaconTypeCount> stores;

  /// The store of beacon type `type` (1..kBeaconTypeCount); any other type is a fault of
  /// the caller's and throws std::out_of_range rather than reach memory beside the stores.
  RecordStore& Store(int type) { return stores.at(static_cast<std::size_t>(type - 1)); }
  const RecordStore& Store(int type) const { return stores.at(static_cast<std::size_t>(type - 1)); }
  /// Sets every store's count to 0; records, buffer and receive time stay.
  void ResetCounts() {
    for (RecordStore& s : stores) s.Reset();
  }
  /// Empties every store, counts and slots: a new load or live session starts from
  /// nothing. Buffer and receive time stay.
  void ClearStores() {
    for (RecordStore& s : stores) s.Clear();
  }
  /// Rolling mode on or off for every store (see RecordStore::SetRolling).
  void SetRolling(bool rolling) {
    for (RecordStore& s : stores) s.SetRolling(rolling);
  }
};

/// Appends the beacon of type `type` in the frame buffer, `frameLength` bytes after its
/// command byte as the reader counts them, to the store of its type and returns the filled
/// record, or nullptr when the store was full (its count still rises). A type outside
/// 1..kBeaconTypeCount is no beacon: nullptr, and no store changes.
const TelemetryRecord* DecodeBeaconIntoStore(int type, DecoderState& state,
                                             std::int64_t frameLength);

// DecodeBeaconIntoStore of each of the five types, by name.
const TelemetryRecord* DecodeBeaconType1(DecoderState& state, std::int64_t frameLength);
const TelemetryRecord* DecodeBeaconType2(DecoderState& state, std::int64_t frameLength);
const TelemetryRecord* DecodeBeaconType3(DecoderState& state, std::int64_t frameLength);
const TelemetryRecord* DecodeBeaconType4(DecoderState& state, std::int64_t frameLength);
const TelemetryRecord* DecodeBeaconType5(DecoderState& state, std::int64_t frameLength);

}  // namespace kestrova
