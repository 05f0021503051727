// SPDX-License-Identifier: GPL-3.0-or-later
#include "telemetry/decoder_state.h"

namespace kestrova {

const TelemetryRecord* DecodeBeaconIntoStore(int type, DecoderState& state) {
  TelemetryRecord* slot = state.Store(type).Append();
  if (slot) DecodeBeacon(type, state.frameBuffer, state.CurrentRxTimestamp, *slot);
  return slot;
}

void DecodeBeaconType1(DecoderState& state) { DecodeBeaconIntoStore(1, state); }
void DecodeBeaconType2(DecoderState& state) { DecodeBeaconIntoStore(2, state); }
void DecodeBeaconType3(DecoderState& state) { DecodeBeaconIntoStore(3, state); }
void DecodeBeaconType4(DecoderState& state) { DecodeBeaconIntoStore(4, state); }
void DecodeBeaconType5(DecoderState& state) { DecodeBeaconIntoStore(5, state); }

}  // namespace kestrova
