// SPDX-License-Identifier: GPL-3.0-or-later
// One way in for every input file: its kind is told from its first bytes, never from its
// name, and it is read into the decoder state and the sink accordingly. Each file is read
// once, from its first byte to its last, so pipes, FIFOs and standard input work as files do.
#pragma once

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/satnogs_archive.h"
#include "kiss/kiss_reader.h"

namespace kestrova {

enum class InputKind {
  kKiss,           // anything not recognised as one of the others, as KISS files always were
  kSatnogsFrames,  // SatNOGS DB frames export: "TIMESTAMP|HEX" lines, perhaps more fields
  kSatnogsJson,    // saved SatNOGS DB telemetry API response
  kKestrovaCsv,    // a ';'-separated table that Kestrova wrote: no frames in it
};

/// How many bytes of a file DetectInputKind is given.
inline constexpr std::size_t kInputHeadSize = 64 * 1024;

/// The kind of a file from its first bytes (up to kInputHeadSize of them). KISS: bytes
/// that no text holds (a FEND, 0xC0, which UTF-8 never uses, or a NUL), whatever comes
/// first. JSON: the first non-blank byte after an optional UTF-8 BOM is '[' or '{'.
/// Kestrova's table: the first non-empty line is text starting "time;", or with at least
/// three ';' and no '|'. Frames export: at least one and no fewer than half of the first 16
/// non-empty lines are export lines (a last line cut by the end of `head` is judged on what
/// it holds). KISS: everything else.
InputKind DetectInputKind(std::string_view head);

/// Whether `head` holds bytes that no text file holds (FEND or NUL).
bool IsBinaryHead(std::string_view head);

/// "KISS", "SatNOGS frames export", "SatNOGS telemetry JSON" or "Kestrova CSV table".
std::string_view InputKindName(InputKind kind);

/// What the user is told of the lines of an archive input of `kind` that held no usable
/// frame, without the file's name: one text per rejected line kept in `counts` ("line 4
/// skipped: not TIMESTAMP|HEX" in a frames export, "element 4 skipped: no valid \"frame\"
/// and \"timestamp\"" in an API response), then how many more were rejected ("5 more lines
/// skipped", "5 more elements skipped").
std::vector<std::string> RejectedLineNotes(InputKind kind, const ArchiveCounts& counts);

/// The outcome of reading one input file.
struct InputLoadResult {
  InputKind kind = InputKind::kKiss;
  bool ok = true;
  std::string error;  // why not ok, without the path
  /// Read, but nothing usable in it (an empty file, text of no known kind, a KISS file
  /// without a frame): a note for the user, without the path; empty otherwise.
  std::string note;
  /// What the reader saw of the file: for SatNOGS inputs, read through an InputLoad, the
  /// frames come when it finishes and are counted in its ArchiveReplay.
  ReadCounts counts;
  std::optional<ArchiveCounts> archive;  // set for SatNOGS inputs: this file's lines
};

/// What the SatNOGS frames of a load gave when they were decoded together.
struct ArchiveReplay {
  std::size_t files = 0;  // SatNOGS inputs read
  ArchiveCounts totals;   // their lines summed; duplicates counted across the files
  ReadCounts counts;      // what the reader saw: two frames (receive time, data) a frame
};

/// The files of one load, read one after the other into one decoder state and sink. A
/// KISS file is decoded as it is read. The frames of every SatNOGS input go into one set
/// of distinct frames, each kept at its earliest receive time with the file and station of
/// that reception, and are decoded together, oldest first, by Finish: identical frames in
/// several exports are decoded once.
class InputLoad {
 public:
  InputLoad(DecoderState& state, ReaderSink* sink, BeaconTarget target = BeaconTarget::kStores);
  ~InputLoad();
  InputLoad(const InputLoad&) = delete;
  InputLoad& operator=(const InputLoad&) = delete;

  /// Opens `path`, reads it and closes it. `name` names it to the sink (ReceptionSource);
  /// empty: the path.
  InputLoadResult Read(const std::filesystem::path& path, std::string name = {});
  /// Reads an input already open (standard input, a pipe) to its end; it stays open.
  InputLoadResult Read(std::FILE* file, std::string name);

  /// Shows every accepted line of the SatNOGS inputs read from now on to `observer`, as it
  /// is read (a history records each reception); null: none.
  void SetLineObserver(ArchiveLineObserver* observer) { observer_ = observer; }
  /// Decodes the frames of the SatNOGS inputs read; nullopt when there were none. Call
  /// once, after the last file.
  std::optional<ArchiveReplay> Finish();

 private:
  InputLoadResult ReadOpen(std::FILE* file, std::string name);

  DecoderState& state_;
  ReaderSink* sink_;
  BeaconTarget target_;
  std::unique_ptr<ArchiveFrames> frames_;  // made with the first SatNOGS input
  ArchiveLineObserver* observer_ = nullptr;
};

/// Reads one input file of any kind into the reader's state and sink: an InputLoad of that
/// file alone, finished, its replay's counts in `counts`. A read or syntax error in a
/// SatNOGS input keeps the frames before it (ok = false, with the reason). Kestrova's own
/// tables are not read (ok = false).
InputLoadResult LoadInputFile(const std::filesystem::path& path, DecoderState& state,
                              ReaderSink* sink, BeaconTarget target = BeaconTarget::kStores);

}  // namespace kestrova
