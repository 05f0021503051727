// SPDX-License-Identifier: GPL-3.0-or-later
// Tells the History view when the history file may hold new beacons: another program's
// import or this window's own recording writes its write-ahead log. Never oftener than once a
// second; a slow timer covers what the file system does not report.
#pragma once

#include <QElapsedTimer>
#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>

namespace kestrova {

class HistoryWatch : public QObject {
  Q_OBJECT

 public:
  /// The least time between two Changed signals.
  static constexpr int kPeriodMs = 1000;
  /// How often the file is looked at without being told.
  static constexpr int kPollMs = 2000;

  explicit HistoryWatch(QObject* parent);

  /// Watches the history at `path`: the file, its write-ahead log and their folder (the log
  /// comes and goes). An empty path watches nothing.
  void Watch(const QString& path);
  /// Something may have changed (from this program): Changed comes, at its pace.
  void Poke();

 signals:
  /// The file may have changed: the view asks the history whether it did.
  void Changed();

 private:
  void Rewatch();

  QString path_;
  QFileSystemWatcher watcher_;
  QTimer pace_;
  QTimer poll_;
  QElapsedTimer last_;
};

}  // namespace kestrova
