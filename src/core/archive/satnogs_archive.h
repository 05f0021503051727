// SPDX-License-Identifier: GPL-3.0-or-later
// SatNOGS DB archives: frame exports ("TIMESTAMP|HEX" lines, newest first, often with more
// '|'-separated fields such as the station after the hex) and saved telemetry API responses
// (JSON). The parsers hand every line to an ArchiveLineSink. ArchiveFrames, the sink of a
// load, keeps every frame once over all the archive files of the load, at its earliest
// receive time, and replays them oldest first to a KissReader as a receive-time frame
// holding "YYYY-MM-DD HH:MM:SS" (UTC) and a data frame (command byte 0) holding the
// frame's bytes, so that everything after that is the reader's own work.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "kiss/kiss_reader.h"

namespace kestrova {

/// How many numbers of rejected lines are kept; the count goes on beyond them.
inline constexpr std::size_t kRejectedLinesKept = 20;

/// The longest receive-time text that is read as a time. Real ones are at most 35
/// characters ("2021-03-28T02:03:00.123456789+02:00"); the bound keeps a line's time in a
/// small buffer while the line streams in, and every reader of archive times applies it.
inline constexpr std::size_t kMaxArchiveTimeLength = 64;

/// The longest station text kept with a frame, in bytes (cut at a character boundary).
inline constexpr std::size_t kMaxStationLength = 200;

/// What reading an archive file found. Always lines = frames + duplicates + rejected.
struct ArchiveCounts {
  std::uint64_t lines = 0;       // lines read; JSON: elements of the frames array
  std::uint64_t frames = 0;      // frames not seen before in the load, each decoded once
  std::uint64_t duplicates = 0;  // frames dropped because the same bytes came in another line
  std::uint64_t rejected = 0;    // lines that are not TIMESTAMP|HEX; JSON: unusable elements
  std::vector<std::uint64_t> rejectedLines;  // numbers (from 1) of the first rejected lines
  /// Frames each station heard: every accepted line counts for its station, duplicates
  /// included; "" for lines that name none.
  std::map<std::string, std::uint64_t, std::less<>> stations;
};

/// A receive time in microseconds since 1970-01-01 UTC, from "YYYY-MM-DD HH:MM:SS" or ISO
/// 8601 ("T", a fraction, "Z" or an offset such as "+02:00"); nullopt when the text is no
/// valid date and time, is longer than kMaxArchiveTimeLength, or the time falls outside
/// the years 1 to 9999. The one reading of archive times: the line check, the export
/// reader and the JSON reader all use it.
std::optional<std::int64_t> ParseArchiveTime(std::string_view text);

/// "YYYY-MM-DD HH:MM:SS" (UTC) of a time from ParseArchiveTime; the fraction is dropped.
std::string ArchiveTimeText(std::int64_t microseconds);

/// Whether `line` (without its LF; a CR at its end is allowed) is a frames export line:
/// "TIMESTAMP|HEX" with any further '|'-separated fields after the hex.
bool IsFramesExportLine(std::string_view line);

/// A station text as it is kept: blanks and '|' at both ends removed, control characters
/// made blanks, at most kMaxStationLength bytes, cut before a character that does not fit.
std::string StationText(std::string_view raw);

/// Where the archive parsers put what they read, line by line (JSON: element by element).
/// ArchiveFrames keeps the distinct frames of a load; other sinks may keep every reception.
class ArchiveLineSink {
 public:
  virtual ~ArchiveLineSink() = default;
  /// Counts one more line and returns its number, from 1.
  virtual std::uint64_t NextLine() = 0;
  /// Line `number` holds no usable frame.
  virtual void Reject(std::uint64_t number) = 0;
  /// The frame of line `number` (its bytes, no command byte, never empty) received at
  /// `time` (from ParseArchiveTime) by `station` (StationText of the line's further fields
  /// or of the JSON "observer"; empty when there is none).
  virtual void Add(std::int64_t time, std::span<const std::uint8_t> bytes, std::string_view station,
                   std::uint64_t number) = 0;
};

/// Sees every accepted line of the archive files of a load, duplicates included, beside the
/// distinct frames kept for decoding: each is one reception of its frame.
class ArchiveLineObserver {
 public:
  virtual ~ArchiveLineObserver() = default;
  /// The frame of an accepted line (no command byte), its receive time (from
  /// ParseArchiveTime) and station text (empty when there is none).
  virtual void OnArchiveLine(std::int64_t time, std::span<const std::uint8_t> bytes,
                             std::string_view station) = 0;
};

/// The distinct frames of every archive file of one load, each with its earliest receive
/// time and the file and station of that reception. Memory grows with the distinct
/// frames' bytes only (about 40 bytes a frame beside them).
class ArchiveFrames : public ArchiveLineSink {
 public:
  ArchiveFrames();
  ~ArchiveFrames() override;
  ArchiveFrames(const ArchiveFrames&) = delete;
  ArchiveFrames& operator=(const ArchiveFrames&) = delete;

  /// Starts the lines of another file, named `name` (as the reader sink is told it); its
  /// lines are numbered from 1 again. Lines fed before any BeginFile belong to a file
  /// without a name.
  void BeginFile(std::string name);

  std::uint64_t NextLine() override;
  void Reject(std::uint64_t number) override;
  /// An empty frame is rejected. When the same bytes came before (in this file or an
  /// earlier one) the line counts as a duplicate, and the earlier of the two times is kept,
  /// with its file and station; at equal times the first line read holds.
  void Add(std::int64_t time, std::span<const std::uint8_t> bytes, std::string_view station,
           std::uint64_t number) override;

  /// Feeds every frame to `reader`, oldest first, each as a receive-time frame and a data
  /// frame. Equal times go in file order; within a file in the order the frames were sent:
  /// the order of the lines in a file that runs oldest first, their reverse in a file that
  /// runs newest first (more of its successive lines going back in time than forward).
  /// Call once, after the last file.
  void Replay(KissReader& reader);

  /// What the file being read, or read last, held.
  const ArchiveCounts& Counts() const;
  /// The counts of every file summed (without rejected line numbers).
  ArchiveCounts Totals() const;
  /// How many files have been begun.
  std::size_t Files() const;

 private:
  struct Entry;
  struct FileInfo;
  struct Source;
  class Arena;

  FileInfo& File();
  std::uint32_t SourceOf(std::string_view station);
  std::uint8_t* Store(std::span<const std::uint8_t> bytes, std::uint32_t source);
  void GrowTable();

  // Finds a std::string key by a string_view without making a string of it.
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };

  std::vector<FileInfo> files_;
  std::vector<Source> sources_;  // a file and a station text each
  std::unordered_map<std::string, std::uint32_t, TextHash, std::equal_to<>> fileSources_;
  std::uint32_t lastSource_ = 0;  // the source of the previous line, most often the next one's
  bool hasLastSource_ = false;
  std::vector<Entry> entries_;
  std::vector<std::uint32_t> table_;  // open addressing: entry index + 1, 0 when free
  std::unique_ptr<Arena> arena_;
};

/// Reads a SatNOGS DB frames export fed in chunks of any size, one frame a line
/// ("YYYY-MM-DD HH:MM:SS|HEX", LF or CR LF), any further '|'-separated fields after the hex
/// taken as the station text (`TIMESTAMP|HEX||OBSERVER: STATION`). A UTF-8 BOM at the
/// start is skipped.
class SatnogsFramesParser {
 public:
  explicit SatnogsFramesParser(ArchiveLineSink& sink) : sink_(sink) {}

  void Feed(std::string_view chunk);
  /// Ends the text: a last line without a line end still counts, an empty one does not.
  void Finish();

 private:
  enum class Phase { kLineStart, kStamp, kHex, kStation, kSkip };

  void FeedText(const char* p, const char* end);
  void RejectLine();
  void EndFrameLine();
  const char* DecodeHex(const char* p, const char* end);

  ArchiveLineSink& sink_;
  Phase phase_ = Phase::kLineStart;
  std::size_t bomMatched_ = 0;
  bool bomDone_ = false;
  std::uint64_t line_ = 0;
  std::string stamp_;
  std::int64_t time_ = 0;
  std::vector<std::uint8_t> frame_;
  std::string station_;         // the start of the fields after the hex, as far as it is kept
  std::string lastRawStation_;  // the previous line's, and its station text
  std::string lastStation_;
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

/// Reads a saved SatNOGS DB telemetry API response: an array of objects with "frame" (hex),
/// "timestamp" (ISO 8601) and "observer" (the station text), or an object whose "results"
/// is that array. The text is pulled from `read` piece by piece and never held whole.
/// Elements are numbered from 1. On a syntax error the frames before it are kept and ok is
/// false.
ArchiveParseResult ParseSatnogsJson(const ArchiveReadFn& read, ArchiveLineSink& sink);

/// The same over a text in memory.
ArchiveParseResult ParseSatnogsJson(std::string_view text, ArchiveLineSink& sink);

}  // namespace kestrova
