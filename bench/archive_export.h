// SPDX-License-Identifier: GPL-3.0-or-later
// A SatNOGS frames export made from the demo generator's frames, for the archive
// benchmarks: every frame twice (a second station's copy a few seconds later), newest first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kestrova::bench {

struct ExportImage {
  std::string text;                               // "TIMESTAMP|HEX" lines, LF
  std::vector<std::vector<std::uint8_t>> frames;  // the distinct frames, oldest first
  std::uint64_t frameBytes = 0;                   // their bytes, no command byte
  std::uint64_t lines = 0;
};

/// An export of `lines` lines (an even number): `lines` / 2 distinct frames, each twice.
ExportImage MakeExport(std::uint64_t lines);

/// The same frames as a KISS image, each behind a receive-time frame, oldest first: what
/// the archive reader hands to the KISS reader.
std::vector<std::uint8_t> KissOf(const ExportImage& image);

/// The same lines as a telemetry API response (a JSON array).
std::string JsonOf(const ExportImage& image);

}  // namespace kestrova::bench
