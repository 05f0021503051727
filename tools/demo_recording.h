// SPDX-License-Identifier: GPL-3.0-or-later
// Synthetic KISS recordings of both spacecraft: housekeeping beacons of all five types,
// payload frames and receive-time frames, written from simulated values with an encoder
// of its own (it shares nothing with the decoder, so it can check it).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kestrova::demo {

inline constexpr std::uint64_t kDefaultSeed = 0x4B65737472ULL;
inline constexpr int kLume1 = 65;
inline constexpr int kAistechsat2 = 1;

struct RecordingOptions {
  /// 0: the demo recording, four passes of each spacecraft. Otherwise exactly this many
  /// beacons, in as many passes as they need.
  std::uint64_t beacons = 0;
  /// 1..5: every beacon is of this type; 0: the types take turns.
  int onlyType = 0;
  bool payloadFrames = true;  // AISTECHSAT-2 payload frames between its beacons
  bool receiveTimes = true;   // a receive-time frame before every frame
  std::uint64_t seed = kDefaultSeed;
};

struct RecordingStats {
  std::uint64_t frames = 0;  // every frame, receive-time frames included
  std::uint64_t receiveTimeFrames = 0;
  std::uint64_t payloadFrames = 0;
  std::array<std::uint64_t, 5> beacons{};              // per type
  std::array<std::uint64_t, 2> beaconsBySpacecraft{};  // LUME-1, AISTECHSAT-2
  std::uint64_t escapedBytes = 0;  // data bytes 0xC0 or 0xDB written as two bytes
  std::int64_t firstUnixTime = 0;  // receive time of the first and the last frame
  std::int64_t lastUnixTime = 0;
};

/// The bytes of a KISS file: every frame between FENDs, escaped. The same options (seed
/// included) always give the same bytes.
std::vector<std::uint8_t> MakeRecording(const RecordingOptions& options,
                                        RecordingStats* stats = nullptr);

/// The data frames of a recording (MakeRecording's bytes) as a SatNOGS DB frames export:
/// "YYYY-MM-DD HH:MM:SS|HEX||OBSERVER: STATION" lines, newest first, as the DB mails them.
/// Station 1 hears every frame; station 2 every third one, a second later; two lines are
/// cut short in transit, as real exports now and then hold.
std::string MakeSatnogsExport(const std::vector<std::uint8_t>& recording);

}  // namespace kestrova::demo
