// SPDX-License-Identifier: GPL-3.0-or-later
#include "telemetry/decoder_state.h"

namespace kestrova {

namespace {

template <int Type>
const TelemetryRecord* DecodeIntoStore(DecoderState& state) {
  TelemetryRecord* slot = state.Store(Type).Append();
  if (slot) DecodeBeacon(Type, state.frameBuffer, state.CurrentRxTimestamp, *slot);
  return slot;
}

}  // namespace

const TelemetryRecord* DecodeBeaconType1(DecoderState& state) { return DecodeIntoStore<1>(state); }
const TelemetryRecord* DecodeBeaconType2(DecoderState& state) { return DecodeIntoStore<2>(state); }
const TelemetryRecord* DecodeBeaconType3(DecoderState& state) { return DecodeIntoStore<3>(state); }
const TelemetryRecord* DecodeBeaconType4(DecoderState& state) { return DecodeIntoStore<4>(state); }
const TelemetryRecord* DecodeBeaconType5(DecoderState& state) { return DecodeIntoStore<5>(state); }

const TelemetryRecord* DecodeBeaconIntoStore(int type, DecoderState& state) {
  using Decoder = const TelemetryRecord* (*)(DecoderState&);
  static constexpr Decoder kDecoders[kBeaconTypeCount] = {DecodeBeaconType1, DecodeBeaconType2,
                                                          DecodeBeaconType3, DecodeBeaconType4,
                                                          DecodeBeaconType5};
  if (type < 1 || type > kBeaconTypeCount) return nullptr;
  return kDecoders[type - 1](state);
}

}  // namespace kestrova
