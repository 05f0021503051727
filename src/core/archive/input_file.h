// SPDX-License-Identifier: GPL-3.0-or-later
// One way in for every input file: its kind is told from its first bytes, never from its
// name, and it is read into the decoder state and the sink accordingly.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "archive/satnogs_archive.h"
#include "kiss/kiss_reader.h"

namespace kestrova {

enum class InputKind {
  kKiss,           // anything not recognised as one of the others, as KISS files always were
  kSatnogsFrames,  // SatNOGS DB frames export: "TIMESTAMP|HEX" lines
  kSatnogsJson,    // saved SatNOGS DB telemetry API response
  kKestrovaCsv,    // a ';'-separated table that Kestrova wrote: no frames in it
};

/// How many bytes of a file DetectInputKind is given.
inline constexpr std::size_t kInputHeadSize = 64 * 1024;

/// The kind of a file from its first bytes (up to kInputHeadSize of them). JSON: the first
/// non-blank byte after an optional UTF-8 BOM is '[' or '{'. Kestrova's table: the first
/// non-empty line is text starting "time;", or with at least three ';' and no '|'. Frames
/// export: at least one and no fewer than half of the first 16 non-empty lines are
/// TIMESTAMP|HEX (a last line cut by the end of `head` is judged on what it holds). KISS:
/// everything else.
InputKind DetectInputKind(std::string_view head);

/// "KISS", "SatNOGS frames export", "SatNOGS telemetry JSON" or "Kestrova CSV table".
std::string_view InputKindName(InputKind kind);

/// The outcome of reading one input file. `archive` is set for SatNOGS inputs.
struct InputLoadResult {
  InputKind kind = InputKind::kKiss;
  bool ok = true;
  std::string error;  // why not ok, without the path
  ReadCounts counts;  // what the reader saw: two frames (receive time, data) a SatNOGS frame
  std::optional<ArchiveCounts> archive;
};

/// Reads one input file of any kind into the reader's state and sink. KISS files go through
/// LoadKissFile. SatNOGS inputs are read in chunks, their distinct frames kept and replayed
/// oldest first; a read or syntax error keeps the frames before it (ok = false, with the
/// reason). Kestrova's own tables are not read (ok = false).
InputLoadResult LoadInputFile(const std::filesystem::path& path, DecoderState& state,
                              ReaderSink* sink, BeaconTarget target = BeaconTarget::kStores);

}  // namespace kestrova
