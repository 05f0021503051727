// SPDX-License-Identifier: GPL-3.0-or-later
// "Open KISS File": resets the stores, lets the user choose KISS files, reads them in name
// order behind a progress window and lists how many beacons of each type are stored.
#pragma once

#include <QDialog>
#include <QObject>
#include <QStringList>
#include <functional>

class QLabel;
class QProgressBar;

namespace kestrova {

class HistoryFeed;
class ViewFeed;
struct InputLoadResult;
struct Workspace;

/// The room of the file dialog for its result, in characters.
inline constexpr int kDialogRoom = 2048;

/// What the file dialog gave: the user confirmed (one full path, or the folder and the
/// names separated by NUL characters), cancelled, or chose more names than fit its room.
struct DialogResult {
  enum class Outcome { kConfirmed, kCancelled, kTooManyFiles };
  Outcome outcome = Outcome::kCancelled;
  QString text;
};

using FileChooser = std::function<DialogResult(QWidget* parent)>;

/// The dialog's result for `paths` chosen in one folder, as the classic dialog forms it.
QString DialogResultText(const QStringList& paths);
/// Whether that result fits the dialog's room with its closing NUL characters.
bool FitsDialogRoom(const QString& resultText);
/// The chosen paths from a dialog result: one path, or the folder joined with each name.
QStringList PathsFromDialogResult(const QString& resultText);
/// Sorted by name, letter case ignored.
QStringList SortedPaths(QStringList paths);

/// The platform's multi-selection file dialog.
DialogResult ChooseKissFiles(QWidget* parent);

/// The small window that shows which file is being read.
class ProgressWindow : public QDialog {
  Q_OBJECT

 public:
  explicit ProgressWindow(QWidget* parent);
  void ShowFile(const QString& path, int number, int total);

 private:
  QLabel* label_;
  QProgressBar* bar_;
};

/// Reads the chosen files into the workspace's stores and the views. It tells what the
/// panel must show through its signals; `dialogParent` parents its dialogs and wears the
/// busy pointer while a file is read.
class LoadCommand : public QObject {
  Q_OBJECT

 public:
  LoadCommand(Workspace& workspace, ViewFeed& views, QWidget* dialogParent);

  /// Replaces the file dialog (for tests).
  void SetFileChooser(FileChooser chooser) { chooser_ = std::move(chooser); }
  /// The history that loads are recorded into (when it records); null: none.
  void SetHistory(HistoryFeed* history) { history_ = history; }
  /// A reason not to load now (a live session fills the stores), or empty.
  void SetRefusal(std::function<QString()> refusal) { refusal_ = std::move(refusal); }
  /// The sorted list of the files of the last confirmed choice.
  const QStringList& ChosenFiles() const { return chosenFiles_; }
  bool Loading() const { return loading_; }
  /// Stops a running load after the file being read.
  void Abort() { aborted_ = true; }

  /// The menu command.
  void Run();
  /// Loads `paths` as if they had been chosen in the dialog (command line, drop).
  void LoadPaths(const QStringList& paths);

 signals:
  /// A load begins: the captions are written again and the value boxes emptied.
  void Resetting();
  /// A text for the status line.
  void StatusChanged(const QString& text);
  /// A file has been read; the panel and the chart show the stores as they now stand.
  void FileRead();
  /// One line of the per-type summary that ends a load.
  void SummaryLine(const QString& line);
  void Finished();

 private:
  bool Begin();
  void ReadChosenFiles();
  void ReportInput(const QString& path, const InputLoadResult& read);

  Workspace& workspace_;
  ViewFeed& views_;
  QWidget* dialogParent_;
  FileChooser chooser_;
  std::function<QString()> refusal_;
  QStringList chosenFiles_;
  QStringList problems_;
  HistoryFeed* history_ = nullptr;  // of the load running or run last
  bool loading_ = false;
  bool aborted_ = false;
};

}  // namespace kestrova
