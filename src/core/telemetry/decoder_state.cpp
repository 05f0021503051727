// SPDX-License-Identifier: GPL-3.0-or-later
#include "telemetry/decoder_state.h"

namespace kestrova {

namespace {

template <int Type>
const TelemetryRecord* DecodeIntoStore(DecoderState& state, std::int64_t frameLength) {
  TelemetryRecord* slot = state.Store(Type).Append();
  if (slot) DecodeBeacon(Type, state.frameBuffer, frameLength, state.CurrentRxTimestamp, *slot);
  return slot;
}

}  // namespace

const TelemetryRecord* DecodeBeaconType1(DecoderState& state, std::int64_t frameLength) {
  return DecodeIntoStore<1>(state, frameLength);
}
const TelemetryRecord* DecodeBeaconType2(DecoderState& state, std::int64_t frameLength) {
  return DecodeIntoStore<2>(state, frameLength);
}
const TelemetryRecord* DecodeBeaconType3(DecoderState& state, std::int64_t frameLength) {
  return DecodeIntoStore<3>(state, frameLength);
}
const TelemetryRecord* DecodeBeaconType4(DecoderState& state, std::int64_t frameLength) {
  return DecodeIntoStore<4>(state, frameLength);
}
const TelemetryRecord* DecodeBeaconType5(DecoderState& state, std::int64_t frameLength) {
  return DecodeIntoStore<5>(state, frameLength);
}

const TelemetryRecord* DecodeBeaconIntoStore(int type, DecoderState& state,
                                             std::int64_t frameLength) {
  using Decoder = const TelemetryRecord* (*)(DecoderState&, std::int64_t);
  static constexpr Decoder kDecoders[kBeaconTypeCount] = {DecodeBeaconType1, DecodeBeaconType2,
                                                          DecodeBeaconType3, DecodeBeaconType4,
                                                          DecodeBeaconType5};
  if (type < 1 || type > kBeaconTypeCount) return nullptr;
  return kDecoders[type - 1](state, frameLength);
}

}  // namespace kestrova
