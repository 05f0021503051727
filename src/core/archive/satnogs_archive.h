// SPDX-License-Identifier: GPL-3.0-or-later
// SatNOGS DB archives: frame exports ("TIMESTAMP|HEX" lines, newest first) and saved
// telemetry API responses (JSON). Every accepted frame is kept once, at its earliest
// receive time, and replayed oldest first to a KissReader as a receive-time frame holding
// "YYYY-MM-DD HH:MM:SS" (UTC) and a data frame (command byte 0) holding the frame's bytes,
// so that everything after that is the reader's own work.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kiss/kiss_reader.h"

namespace kestrova {

/// How many numbers of rejected lines are kept; the count goes on beyond them.
inline constexpr std::size_t kRejectedLinesKept = 20;

/// What reading an archive found. Always lines = frames + duplicates + rejected.
struct ArchiveCounts {
  std::uint64_t lines = 0;       // lines read; JSON: elements of the frames array
  std::uint64_t frames = 0;      // distinct frames, each decoded once
  std::uint64_t duplicates = 0;  // frames dropped because the same bytes came in another line
  std::uint64_t rejected = 0;    // lines that are not TIMESTAMP|HEX; JSON: unusable elements
  std::vector<std::uint64_t> rejectedLines;  // numbers (from 1) of the first rejected lines
};

/// A receive time in microseconds since 1970-01-01 UTC, from "YYYY-MM-DD HH:MM:SS" or ISO
/// 8601 ("T", a fraction, "Z" or an offset such as "+02:00"); nullopt when the text is no
/// valid date and time or the time falls outside the years 1 to 9999.
std::optional<std::int64_t> ParseArchiveTime(std::string_view text);

/// "YYYY-MM-DD HH:MM:SS" (UTC) of a time from ParseArchiveTime; the fraction is dropped.
std::string ArchiveTimeText(std::int64_t microseconds);

/// Whether `line` (without its LF; a CR at its end is allowed) is a frames export line.
bool IsFramesExportLine(std::string_view line);

/// The distinct frames of an archive, each with its earliest receive time. Memory grows
/// with the distinct frames' bytes only (about 40 bytes a frame beside them).
class ArchiveFrames {
 public:
  ArchiveFrames();
  ~ArchiveFrames();
  ArchiveFrames(const ArchiveFrames&) = delete;
  ArchiveFrames& operator=(const ArchiveFrames&) = delete;

  /// Counts one more line (JSON: element) and returns its number, from 1.
  std::uint64_t NextLine() { return ++counts_.lines; }
  /// Counts line `number` as rejected.
  void Reject(std::uint64_t number);
  /// Offers the frame of line `number` (its bytes, no command byte) received at `time`
  /// (from ParseArchiveTime). Returns false when the same bytes came before (counted as a
  /// duplicate, the earlier of the two times kept) or the frame is empty (rejected).
  bool Add(std::int64_t time, std::span<const std::uint8_t> bytes, std::uint64_t number);

  /// Feeds every frame to `reader`, oldest first and equal times in the order of their
  /// lines, each as a receive-time frame and a data frame.
  void Replay(KissReader& reader);

  const ArchiveCounts& Counts() const { return counts_; }
  /// The bytes of the distinct frames kept.
  std::uint64_t FrameBytes() const { return frameBytes_; }

 private:
  struct Entry;
  class Arena;

  const std::uint8_t* Store(std::span<const std::uint8_t> bytes);
  void GrowTable();

  ArchiveCounts counts_;
  std::uint64_t frameBytes_ = 0;
  std::vector<Entry> entries_;
  std::vector<std::uint32_t> table_;  // open addressing: entry index + 1, 0 when free
  std::unique_ptr<Arena> arena_;
};

/// Reads a SatNOGS DB frames export fed in chunks of any size, one frame a line
/// ("YYYY-MM-DD HH:MM:SS|HEX", LF or CR LF). A UTF-8 BOM at the start is skipped.
class SatnogsFramesParser {
 public:
  explicit SatnogsFramesParser(ArchiveFrames& frames) : frames_(frames) {}

  void Feed(std::string_view chunk);
  /// Ends the text: a last line without a line end still counts, an empty one does not.
  void Finish();

 private:
  enum class Phase { kLineStart, kStamp, kHex, kSkip };

  void FeedText(const char* p, const char* end);
  void RejectLine();
  void EndFrameLine();
  bool DecodeHex(const char* p, const char* end);

  ArchiveFrames& frames_;
  Phase phase_ = Phase::kLineStart;
  std::size_t bomMatched_ = 0;
  bool bomDone_ = false;
  std::uint64_t line_ = 0;
  std::string stamp_;
  std::int64_t time_ = 0;
  std::vector<std::uint8_t> frame_;
  int high_ = -1;           // a hex digit waiting for its pair, across chunks
  bool crPending_ = false;  // the hex ended with a CR that must be followed by LF
};

/// Fills `buffer` with up to `size` bytes of the text; returns how many, 0 at its end.
using ArchiveReadFn = std::function<std::size_t(char* buffer, std::size_t size)>;

/// Whether a JSON text could be read to its end, and why not.
struct ArchiveParseResult {
  bool ok = true;
  std::string error;
};

/// Reads a saved SatNOGS DB telemetry API response: an array of objects with "frame" (hex)
/// and "timestamp" (ISO 8601), or an object whose "results" is that array. The text is
/// pulled from `read` piece by piece and never held whole. Elements are numbered from 1.
/// On a syntax error the frames before it are kept and ok is false.
ArchiveParseResult ParseSatnogsJson(const ArchiveReadFn& read, ArchiveFrames& frames);

/// The same over a text in memory.
ArchiveParseResult ParseSatnogsJson(std::string_view text, ArchiveFrames& frames);

}  // namespace kestrova
