// SPDX-License-Identifier: GPL-3.0-or-later
// How frames reach the history: a reader sink that records every frame a KissReader shows
// (files, live sessions), the one adapter for SatNOGS archives, and the import of a file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "archive/input_file.h"
#include "history/history_store.h"
#include "kiss/kiss_reader.h"

namespace kestrova {

/// Records every frame a KissReader shows into a recorder: receive-time frames give the
/// times (to the millisecond for the 8-byte form), every other frame is recorded with the
/// latest of them. Everything is passed on to `next` too, so a load can record while it
/// shows.
class HistoryFrameSink : public ForwardingSink {
 public:
  explicit HistoryFrameSink(HistoryRecorder& recorder, ReaderSink* next = nullptr)
      : ForwardingSink(next), recorder_(recorder) {}

  bool WantsFrames() const override { return true; }
  void OnFrame(std::span<const std::uint8_t> frame, std::uint64_t length) override;
  void OnReceiveTime(std::string_view rxTimestamp) override;

  HistoryRecorder& Recorder() { return recorder_; }

 private:
  HistoryRecorder& recorder_;
  HistoryRxTime rx_;                       // the latest receive time; none at the start
  std::optional<std::int64_t> pendingMs_;  // milliseconds of an 8-byte receive-time frame
};

/// Records a load of any files: KISS frames as HistoryFrameSink does, and every line of the
/// SatNOGS inputs (as an InputLoad's line observer) as a reception with its own time and
/// station. The frames that the load decodes from those inputs afterwards are passed on to
/// `next` but not recorded again.
class ArchiveHistoryAdapter : public HistoryFrameSink, public ArchiveLineObserver {
 public:
  using HistoryFrameSink::HistoryFrameSink;
  void OnArchiveLine(std::int64_t timeUs, std::span<const std::uint8_t> bytes,
                     std::string_view station) override;
  void OnReceptionSource(const ReceptionSource& source) override;
  void OnFrame(std::span<const std::uint8_t> frame, std::uint64_t length) override;

 private:
  bool replayed_ = false;  // the next data frame was decoded from an archive's lines
};

/// What importing one file did.
struct HistoryImportResult {
  InputKind kind = InputKind::kKiss;
  bool readOk = true;  // the file could be read to its end
  std::string readError;
  bool recordOk = true;  // the history took every frame
  std::string recordError;
  HistoryCounts counts;
  std::optional<ArchiveCounts> archive;
};

/// Reads one file of any kind (told by its content) into the store, committing every
/// `batchFrames` frames and at the end. The file's absolute path is the import's source.
HistoryImportResult ImportFileIntoHistory(const std::filesystem::path& path, HistoryStore& store,
                                          std::size_t batchFrames = kHistoryFileBatch);

}  // namespace kestrova
