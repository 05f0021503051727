// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands/load_command.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <algorithm>

#include "app/artwork.h"
#include "archive/input_file.h"
#include "commands/workspace.h"
#include "history/history_feed.h"
#include "panel/twips.h"
#include "presentation/summary_text.h"
#include "views/view_feed.h"

namespace kestrova {

namespace {

// Pending window events run; so do the deletions handed over meanwhile (a chart redraw
// leaves its old items for deletion), which would otherwise wait for the end of the load.
void LetEventsRun() {
  QApplication::processEvents();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

constexpr QChar kNul = QChar(0);

}  // namespace

QString DialogResultText(const QStringList& paths) {
  if (paths.size() == 1) return QDir::toNativeSeparators(paths.front());
  if (paths.isEmpty()) return {};
  QString text = QDir::toNativeSeparators(QFileInfo(paths.front()).absolutePath());
  for (const QString& path : paths) {
    text += kNul;
    text += QFileInfo(path).fileName();
  }
  return text;
}

bool FitsDialogRoom(const QString& resultText) {
  const int closingNuls = resultText.contains(kNul) ? 2 : 1;
  return resultText.size() + closingNuls <= kDialogRoom;
}

QStringList PathsFromDialogResult(const QString& resultText) {
  if (!resultText.contains(kNul)) return {resultText};
  const QStringList pieces = resultText.split(kNul);
  const QString& folder = pieces.front();
  const QString separator =
      folder.endsWith(QDir::separator()) ? QString() : QString(QDir::separator());
  QStringList paths;
  for (qsizetype i = 1; i < pieces.size(); ++i) {
    if (!pieces[i].isEmpty()) paths.push_back(folder + separator + pieces[i]);
  }
  return paths;
}

QStringList SortedPaths(QStringList paths) {
  std::stable_sort(paths.begin(), paths.end(), [](const QString& a, const QString& b) {
    return QString::compare(a, b, Qt::CaseInsensitive) < 0;
  });
  return paths;
}

DialogResult ChooseKissFiles(QWidget* parent) {
  const QStringList files = QFileDialog::getOpenFileNames(
      parent, QObject::tr("Open KISS File"), QString(),
      "KISS Files (*.kss);;SatNOGS exports (*.csv *.json);;All Files (*.*)");
  DialogResult result;
  if (files.isEmpty()) return result;
  result.text = DialogResultText(files);
  result.outcome = FitsDialogRoom(result.text) ? DialogResult::Outcome::kConfirmed
                                               : DialogResult::Outcome::kTooManyFiles;
  return result;
}

ProgressWindow::ProgressWindow(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Kestrova");
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::CustomizeWindowHint);
  setModal(false);
  setFixedSize(Px(6405), Px(3165) + 20);
  auto* picture = new QLabel(this);
  picture->setGeometry(TwipRect(240, 360, 6000, 2250));
  picture->setPixmap(SatellitePicture(picture->size()));
  label_ = new QLabel(this);
  label_->setObjectName("Label1");
  label_->setGeometry(TwipRect(240, 2760, 6015, 375));
  label_->setTextFormat(Qt::PlainText);
  bar_ = new QProgressBar(this);
  bar_->setGeometry(Px(240), Px(2760) + Px(375), Px(6015), 18);
  bar_->setFormat(tr("file %v of %m"));
}

void ProgressWindow::ShowFile(const QString& path, int number, int total) {
  label_->setText(QDir::toNativeSeparators(path));
  bar_->setRange(0, total);
  bar_->setValue(number);
}

LoadCommand::LoadCommand(Workspace& workspace, ViewFeed& views, QWidget* dialogParent)
    : QObject(dialogParent),
      workspace_(workspace),
      views_(views),
      dialogParent_(dialogParent),
      chooser_(&ChooseKissFiles) {}

// Steps before the files are chosen: captions again, empty values, empty stores.
bool LoadCommand::Begin() {
  if (loading_) {
    emit StatusChanged(tr("A load is in progress; wait until it has finished."));
    return false;
  }
  if (refusal_) {
    if (const QString why = refusal_(); !why.isEmpty()) {
      emit StatusChanged(why);
      return false;
    }
  }
  emit Resetting();
  workspace_.state.ClearStores();
  return true;
}

void LoadCommand::Run() {
  if (!Begin()) return;
  const DialogResult result = chooser_(dialogParent_);
  switch (result.outcome) {
    case DialogResult::Outcome::kTooManyFiles:
      QMessageBox::information(dialogParent_, "Kestrova",
                               QString::fromUtf8("Es wurden zu viele Dateien ausgew\u00e4hlt!"));
      return;
    case DialogResult::Outcome::kConfirmed:
      chosenFiles_ = SortedPaths(PathsFromDialogResult(result.text));
      break;
    case DialogResult::Outcome::kCancelled:
      break;  // the files of the last confirmed choice are read again
  }
  ReadChosenFiles();
}

void LoadCommand::LoadPaths(const QStringList& paths) {
  if (!Begin()) return;
  QStringList absolute;
  for (const QString& p : paths)
    absolute.push_back(QDir::toNativeSeparators(QFileInfo(p).absoluteFilePath()));
  chosenFiles_ = SortedPaths(absolute);
  ReadChosenFiles();
}

// What the frame log and the status line say of a file beyond its frames: a file that cannot
// be read, or holds nothing usable, is named with the reason.
void LoadCommand::ReportInput(const QString& path, const InputLoadResult& read) {
  const QString name = QDir::toNativeSeparators(path);
  for (const std::string& what : {read.ok ? std::string() : read.error, read.note}) {
    if (what.empty()) continue;
    const QString note = tr("%1: %2").arg(name, QString::fromStdString(what));
    views_.AddNote(note);
    emit StatusChanged(note);
    problems_.push_back(note);
  }
  if (!read.archive) return;
  const ArchiveCounts& a = *read.archive;
  views_.AddNote(tr("%1: %2: lines %3, frames %4, duplicates dropped %5, lines rejected %6")
                     .arg(name, QString::fromUtf8(InputKindName(read.kind)))
                     .arg(a.lines)
                     .arg(a.frames)
                     .arg(a.duplicates)
                     .arg(a.rejected));
  for (const std::string& note : RejectedLineNotes(read.kind, a)) {
    views_.AddNote(tr("%1: %2").arg(name, QString::fromStdString(note)));
  }
}

void LoadCommand::ReadChosenFiles() {
  loading_ = true;
  aborted_ = false;
  ProgressWindow progress(dialogParent_);
  progress.show();
  LetEventsRun();

  // KISS files are decoded as they are read; the frames of every SatNOGS input, once each,
  // when the last file has been read.
  // With a history, each file is recorded as it is read; its lines one by one for an export.
  RecordingSink sink(&views_);
  InputLoad load(workspace_.state, &sink);
  load.SetLineObserver(&sink);
  problems_.clear();
  const QStringList files = chosenFiles_;
  for (int i = 0; i < files.size() && !aborted_; ++i) {
    const QString& path = files[i];
    workspace_.currentInputPath = path;
    emit StatusChanged(path);
    progress.ShowFile(path, i + 1, static_cast<int>(files.size()));
    LetEventsRun();
    if (aborted_) break;

    dialogParent_->setCursor(Qt::BusyCursor);
    if (history_) sink.Begin(*history_, QDir::toNativeSeparators(path), kHistoryFileBatch);
    const InputLoadResult read =
        load.Read(std::filesystem::path(QFile::encodeName(path).toStdString()), path.toStdString());
    ReportInput(path, read);
    if (const std::optional<HistoryCounts> recorded = sink.End()) {
      views_.AddNote(tr("%1: %2").arg(QDir::toNativeSeparators(path), RecordedText(*recorded)));
    }
    views_.Flush(true);  // views out of sight get theirs at the end
    dialogParent_->unsetCursor();
    emit FileRead();
    LetEventsRun();
  }
  if (!aborted_) {
    dialogParent_->setCursor(Qt::BusyCursor);
    const bool archives = load.Finish().has_value();
    dialogParent_->unsetCursor();
    if (archives) {
      views_.Flush(true);
      emit FileRead();
      LetEventsRun();
    }
  }

  views_.Flush(false);
  for (int type = 1; type <= kBeaconTypeCount; ++type) {
    emit SummaryLine(QString::fromStdString(StoreSummaryLine(type, workspace_.state.Store(type))));
  }
  progress.close();
  loading_ = false;
  // What went wrong stays on the status line once the load is over.
  if (problems_.size() == 1) {
    emit StatusChanged(problems_.front());
  } else if (problems_.size() > 1) {
    emit StatusChanged(tr("%1 (and %2 more problems: see the debug tab)")
                           .arg(problems_.back())
                           .arg(problems_.size() - 1));
  }
  emit Finished();
}

}  // namespace kestrova
