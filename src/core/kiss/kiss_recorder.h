// SPDX-License-Identifier: GPL-3.0-or-later
// Writing what a reader is shown back out as KISS: a live stream recorded to a file, a
// SatNOGS archive made an ordered, de-duplicated KISS file with its receive-time frames, a
// KISS file copied frame by frame; and a sink that hands a reader's reports to two sinks.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "kiss/kiss_reader.h"

namespace kestrova {

/// A reader sink that writes every frame it is shown (receive-time frames, the reader's
/// arrival stamps included) in KISS framing: FEND, the escaped bytes, FEND. Reading the
/// output gives the frames and records that were read. A reader shows at most the first
/// 32 769 bytes of a frame (command byte included): longer frames are written cut to that
/// length and counted in CutFrames(). After a failed write it writes nothing more.
///
/// A file (a live recording) gets each frame at once, written and flushed, so a crash
/// loses at most the frame being written. A stream (kestrova-cli kiss) gets the frames in
/// large writes, as fast as they are read, and whatever is left on Flush(), Close() or the
/// recorder's end.
class KissRecorder : public ReaderSink {
 public:
  /// Opens `path` for appending: a missing file is created, an existing one keeps its bytes.
  explicit KissRecorder(const std::filesystem::path& path);
  /// Writes to `file`, which the caller keeps open, each frame at once.
  explicit KissRecorder(std::FILE* file);
  /// Writes to `out`, which the caller keeps open, in large writes.
  explicit KissRecorder(std::ostream& out);
  /// Close().
  ~KissRecorder() override;
  KissRecorder(const KissRecorder&) = delete;
  KissRecorder& operator=(const KissRecorder&) = delete;

  /// False once opening or a write failed; Error() says why.
  bool Ok() const { return error_.empty(); }
  const std::string& Error() const { return error_; }
  /// Frames written so far (to a stream: written or waiting to be).
  std::uint64_t Frames() const { return frames_; }
  /// Frames longer than a reader keeps, written as their first 32 769 bytes.
  std::uint64_t CutFrames() const { return cutFrames_; }
  /// Writes what is waiting and flushes the output; false (with Error()) once a write failed.
  bool Flush();
  /// Flush(), then closes a file the recorder opened; false (with Error()) when the last
  /// bytes could not be written. Nothing is written after it.
  bool Close();

  bool WantsLogLines() const override { return false; }
  bool WantsFrames() const override { return true; }
  void OnFrame(std::span<const std::uint8_t> frame, std::uint64_t length) override;

 private:
  void Fail(int errorNumber);

  std::FILE* file_ = nullptr;
  bool ownsFile_ = false;
  std::ostream* stream_ = nullptr;
  std::string error_;
  std::string bytes_;  // escaped frames not yet written
  std::uint64_t frames_ = 0;
  std::uint64_t cutFrames_ = 0;
};

/// Hands what a reader reports to two sinks, either of which may be null, each getting
/// only what it asks for; `first` hears of each frame before `second`.
class TeeSink : public ReaderSink {
 public:
  TeeSink(ReaderSink* first, ReaderSink* second);

  bool WantsLogLines() const override { return firstLog_ || secondLog_; }
  bool WantsFrames() const override { return firstFrames_ || secondFrames_; }
  void OnFrame(std::span<const std::uint8_t> frame, std::uint64_t length) override;
  void OnLogLine(std::string_view line) override;
  void OnPayloadFrame(std::string_view hex, std::string_view text) override;
  void OnBeacon(int type, const TelemetryRecord* record, std::uint64_t frameNumber) override;
  bool WantsBeaconsBeyondStores() const override { return firstBeyond_ || secondBeyond_; }
  void OnBeaconBeyondStore(int type, const TelemetryRecord& record) override;
  void OnReceiveTime(std::string_view rxTimestamp) override;

 private:
  ReaderSink* first_;
  ReaderSink* second_;
  bool firstLog_, secondLog_, firstFrames_, secondFrames_, firstBeyond_, secondBeyond_;
};

}  // namespace kestrova
