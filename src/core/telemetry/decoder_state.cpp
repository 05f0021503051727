// SPDX-License-Identifier: GPL-3.0-or-later
#include "telemetry/decoder_state.h"

namespace kestrova {

const TelemetryRecord* DecodeBeaconIntoStore(int type, DecoderState& state,
                                             std::int64_t frameLength) {
  if (type < 1 || type > kBeaconTypeCount) return nullptr;
  TelemetryRecord* slot = state.Store(type).Append();
  if (slot) DecodeBeacon(type, state.frameBuffer, frameLength, state.CurrentRxTimestamp, *slot);
  return slot;
}

const TelemetryRecord* DecodeBeaconType1(DecoderState& state, std::int64_t frameLength) {
  return DecodeBeaconIntoStore(1, state, frameLength);
}
const TelemetryRecord* DecodeBeaconType2(DecoderState& state, std::int64_t frameLength) {
  return DecodeBeaconIntoStore(2, state, frameLength);
}
const TelemetryRecord* DecodeBeaconType3(DecoderState& state, std::int64_t frameLength) {
  return DecodeBeaconIntoStore(3, state, frameLength);
}
const TelemetryRecord* DecodeBeaconType4(DecoderState& state, std::int64_t frameLength) {
  return DecodeBeaconIntoStore(4, state, frameLength);
}
const TelemetryRecord* DecodeBeaconType5(DecoderState& state, std::int64_t frameLength) {
  return DecodeBeaconIntoStore(5, state, frameLength);
}

}  // namespace kestrova
