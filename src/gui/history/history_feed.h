// SPDX-License-Identifier: GPL-3.0-or-later
// The window's history file: opened at start, fed by every load and live session while
// recording is on, read by whatever shows the history.
#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <optional>
#include <string>

#include "history/history_import.h"
#include "history/history_store.h"

class QWidget;

namespace kestrova {

class HistoryFeed : public QObject {
  Q_OBJECT

 public:
  explicit HistoryFeed(QWidget* dialogParent);
  ~HistoryFeed() override;

  /// Opens the history at `path` (made with its folder when missing): a file decoded by
  /// another version is decoded again behind a progress window; one that cannot be used is
  /// named with the reason, and the window goes on without it. Notes say what happened.
  void Open(const QString& path);
  void Close();
  /// Opens the path again when the open file was deleted or replaced there, so that what is
  /// recorded next goes to the file a reader finds at that path, not to one no name leads to.
  void FollowPath();

  /// Whether loads and sessions are recorded: the user's switch, and a file open for
  /// recording.
  bool Recording() const;
  bool RecordingWanted() const { return recordingWanted_; }
  void SetRecordingWanted(bool wanted);

  /// The open history (for reading and, when Writable(), recording); null when none.
  HistoryStore* Store();
  const QString& Path() const { return path_; }

  /// A recorder's failure (a full disk, a file gone) is told once per recording.
  void ReportFailure(const HistoryRecorder& recorder);
  /// New frames were committed.
  void Recorded() { emit Changed(); }

 signals:
  /// A text for the debug tab and the status line.
  void Note(const QString& text);
  /// The history holds new frames.
  void Changed();

 private:
  QWidget* dialogParent_;
  HistoryStore store_;
  QString path_;
  QString openedPath_;  // as given to Open
  bool recordingWanted_ = true;
};

/// A reader sink (and an InputLoad's line observer) that records what passes into the
/// history between Begin and End, and passes everything on to `next`: give it to a load or a
/// live session in place of the views.
class RecordingSink : public ForwardingSink, public ArchiveLineObserver {
 public:
  explicit RecordingSink(ReaderSink* next) : ForwardingSink(next), views_(next) {}
  ~RecordingSink() override;

  /// Records what comes next as coming from `source` (a file's path, tcp://HOST:PORT),
  /// committed every `batchFrames` frames (0: only by Commit) when the feed records.
  void Begin(HistoryFeed& feed, const QString& source, std::size_t batchFrames);
  /// Commits what was added; false when recording failed (the feed tells why).
  bool Commit();
  /// Commits and stops recording; what was recorded since Begin, nullopt when nothing was.
  std::optional<HistoryCounts> End();

  void OnArchiveLine(std::int64_t time, std::span<const std::uint8_t> bytes,
                     std::string_view station) override;

 private:
  // From Begin to here everything passes through the adapter, which hands it on to the
  // views; from here it goes to the views alone.
  void StopRecording();

  ReaderSink* views_;
  HistoryFeed* feed_ = nullptr;
  std::unique_ptr<HistoryRecorder> recorder_;
  std::unique_ptr<ArchiveHistoryAdapter> adapter_;
  std::uint64_t committedNew_ = 0;  // new receptions at the last commit
};

/// "N frames, M new": what a recording added, for the debug tab.
QString RecordedText(const HistoryCounts& counts);

}  // namespace kestrova
