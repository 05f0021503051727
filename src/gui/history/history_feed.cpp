// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/history_feed.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProgressDialog>
#include <filesystem>

namespace kestrova {

namespace {

std::filesystem::path FileSystemPath(const QString& path) {
  return std::filesystem::path(QFile::encodeName(path).toStdString());
}

}  // namespace

QString RecordedText(const HistoryCounts& counts) {
  return QObject::tr("history: %1 frames, %2 new").arg(counts.frames).arg(counts.newFrames);
}

HistoryFeed::HistoryFeed(QWidget* dialogParent)
    : QObject(dialogParent), dialogParent_(dialogParent) {}

HistoryFeed::~HistoryFeed() = default;

void HistoryFeed::Open(const QString& path) {
  Close();
  openedPath_ = path;
  path_ = QDir::toNativeSeparators(path);
  if (path.isEmpty()) return;
  const QString folder = QFileInfo(path).absolutePath();
  QDir().mkpath(folder);  // a failure shows when the file cannot be made
  const HistoryOpenResult opened = store_.Open(FileSystemPath(path));
  switch (opened.status) {
    case HistoryOpenStatus::kOk:
      break;
    case HistoryOpenStatus::kReadOnly:
      emit Note(tr("History %1 is read only: %2; loads and sessions are not recorded")
                    .arg(path_, QString::fromStdString(opened.reason)));
      break;
    case HistoryOpenStatus::kRefused:
      emit Note(tr("History %1 cannot be used: %2; the window works without it")
                    .arg(path_, QString::fromStdString(opened.reason)));
      return;
    case HistoryOpenStatus::kRebuildNeeded: {
      // Values decoded by another version: decoded again from the frames, which are kept.
      QProgressDialog progress(tr("Decoding the history again for this version…"), QString(), 0,
                               100, dialogParent_);
      progress.setWindowTitle("Kestrova");
      progress.setMinimumDuration(500);
      const bool rebuilt = store_.Rebuild([&](std::int64_t done, std::int64_t total) {
        progress.setValue(total > 0 ? static_cast<int>(done * 100 / total) : 0);
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
      });
      emit Note(rebuilt ? tr("History %1 decoded again by this version of Kestrova").arg(path_)
                        : tr("History %1 could not be decoded again: %2; it is read without "
                             "recording")
                              .arg(path_, QString::fromStdString(store_.Error())));
      if (!rebuilt) store_.Close();
      break;
    }
  }
}

void HistoryFeed::Close() { store_.Close(); }

void HistoryFeed::FollowPath() {
  if (!store_.FileMoved()) return;
  emit Note(tr("History %1 was deleted or replaced; recording goes to the file at that place")
                .arg(path_));
  Open(openedPath_);
}

bool HistoryFeed::Recording() const {
  return recordingWanted_ && store_.IsOpen() && store_.Writable();
}

void HistoryFeed::SetRecordingWanted(bool wanted) { recordingWanted_ = wanted; }

HistoryStore* HistoryFeed::Store() { return store_.IsOpen() ? &store_ : nullptr; }

void HistoryFeed::ReportFailure(const HistoryRecorder& recorder) {
  emit Note(
      tr("History %1: recording stopped: %2").arg(path_, QString::fromStdString(recorder.Error())));
}

RecordingSink::~RecordingSink() { End(); }

void RecordingSink::Begin(HistoryFeed& feed, const QString& source, std::size_t batchFrames) {
  End();
  feed.FollowPath();
  if (!feed.Recording()) return;
  feed_ = &feed;
  recorder_ = std::make_unique<HistoryRecorder>(*feed.Store(), source.toStdString(), batchFrames);
  committedNew_ = 0;
  adapter_ = std::make_unique<ArchiveHistoryAdapter>(*recorder_, views_);
  SetNext(adapter_.get());
}

bool RecordingSink::Commit() {
  if (!recorder_) return true;
  if (recorder_->Failed()) return false;
  if (!recorder_->Commit()) {
    feed_->ReportFailure(*recorder_);
    StopRecording();  // nothing more is recorded; everything still reaches the views
    return false;
  }
  if (const std::uint64_t fresh = recorder_->Counts().newReceptions; fresh != committedNew_) {
    committedNew_ = fresh;
    feed_->Recorded();
  }
  return true;
}

std::optional<HistoryCounts> RecordingSink::End() {
  if (!recorder_) return std::nullopt;
  Commit();
  const HistoryCounts counts = recorder_->Counts();
  StopRecording();
  recorder_.reset();
  feed_ = nullptr;
  return counts;
}

void RecordingSink::StopRecording() {
  SetNext(views_);
  adapter_.reset();
}

void RecordingSink::OnArchiveLine(std::int64_t time, std::span<const std::uint8_t> bytes,
                                  std::string_view station) {
  if (adapter_) adapter_->OnArchiveLine(time, bytes, station);
}

}  // namespace kestrova
