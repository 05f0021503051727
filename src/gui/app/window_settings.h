// SPDX-License-Identifier: GPL-3.0-or-later
// What the window keeps from one run to the next in window.ini: its size, place and panels,
// and the files opened last.
#pragma once

#include <QString>
#include <QStringList>

class QMainWindow;
class QWidget;

namespace kestrova {

/// Sizes `window` to fit the screen it opens on (at most its size hint) and centres it.
void FitOnScreen(QWidget& window);
/// Moves `window` back onto its screen where it stands out of it; a window larger than the
/// screen keeps its top left corner in view. Maximised windows stay as they are.
void MoveOntoScreen(QWidget& window);

class WindowSettings {
 public:
  /// How many files the File menu offers to open again.
  static constexpr int kRecentFiles = 10;

  /// Where the settings are kept; empty (as at start): nowhere, for this run only.
  void SetFile(const QString& path) { file_ = path; }
  const QString& File() const { return file_; }

  /// Puts `window` where the file says, on a screen that is there now; false when the file
  /// holds no place.
  bool Restore(QMainWindow& window) const;
  void Save(const QMainWindow& window) const;

  /// The history file the window records into: window.ini's history/file, or the default
  /// ($XDG_DATA_HOME/kestrova/history.sqlite).
  QString HistoryFile() const;
  /// Whether loads and sessions are recorded (window.ini's history/record; on at first).
  bool HistoryRecording() const;
  void SetHistoryRecording(bool on);

  /// The files opened last, newest first.
  QStringList RecentFiles() const;
  /// Puts `paths` at the front of the recent files (a path already there moves up).
  void AddRecentFiles(const QStringList& paths);

 private:
  QString file_;
  QStringList recentThisRun_;  // without a file
};

}  // namespace kestrova
