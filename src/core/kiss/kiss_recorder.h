// SPDX-License-Identifier: GPL-3.0-or-later
// Recording a live stream: a reader sink that appends every frame it is shown to a KISS
// file, and a sink that hands a reader's reports to two sinks.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "kiss/kiss_reader.h"

namespace kestrova {

/// Appends every frame a reader reports (receive-time frames, the reader's arrival stamps
/// included) to a KISS file as FEND, the escaped bytes, FEND, and flushes each frame at
/// once, so a crash loses at most the frame being written. Reading the file gives the
/// frames and records that were read while recording. After a failed write it stops.
class KissRecorder : public ReaderSink {
 public:
  /// Opens `path` for appending: a missing file is created, an existing one keeps its bytes.
  explicit KissRecorder(const std::filesystem::path& path);
  /// Writes to `stream`, which the caller keeps open (e.g. a file in memory).
  explicit KissRecorder(std::FILE* stream);
  ~KissRecorder() override;
  KissRecorder(const KissRecorder&) = delete;
  KissRecorder& operator=(const KissRecorder&) = delete;

  /// False once opening or a write failed; Error() says why.
  bool Ok() const { return error_.empty(); }
  const std::string& Error() const { return error_; }
  /// Frames written so far.
  std::uint64_t Frames() const { return frames_; }
  /// Frames longer than a reader keeps (32 769 bytes), written as their first 32 769 bytes.
  std::uint64_t CutFrames() const { return cutFrames_; }
  /// Closes the file; false (with Error()) when the last bytes could not be written.
  bool Close();

  bool WantsLogLines() const override { return false; }
  bool WantsFrames() const override { return true; }
  void OnFrame(std::span<const std::uint8_t> frame, std::uint64_t length) override;

 private:
  void Fail(int errorNumber);

  std::FILE* file_ = nullptr;
  bool ownsFile_ = false;
  std::string error_;
  std::string bytes_;  // the frame being written, escaped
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
