// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/history_watch.h"

#include <QFileInfo>

namespace kestrova {

HistoryWatch::HistoryWatch(QObject* parent) : QObject(parent) {
  pace_.setSingleShot(true);
  pace_.setTimerType(Qt::PreciseTimer);  // a coarse one may come 5% early, within the second
  connect(&pace_, &QTimer::timeout, this, [this] {
    last_.start();
    emit Changed();
  });
  poll_.setInterval(kPollMs);
  connect(&poll_, &QTimer::timeout, this, [this] {
    Rewatch();
    Poke();
  });
  connect(&watcher_, &QFileSystemWatcher::fileChanged, this, &HistoryWatch::Poke);
  connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] {
    Rewatch();
    Poke();
  });
}

void HistoryWatch::Watch(const QString& path) {
  path_ = path;
  if (!watcher_.files().isEmpty()) watcher_.removePaths(watcher_.files());
  if (!watcher_.directories().isEmpty()) watcher_.removePaths(watcher_.directories());
  if (path.isEmpty()) {
    poll_.stop();
    return;
  }
  const QString folder = QFileInfo(path).absolutePath();
  if (QFileInfo(folder).isDir()) watcher_.addPath(folder);
  Rewatch();
  poll_.start();
}

// A file is watched while it exists; the log is made again after a checkpoint has emptied it.
void HistoryWatch::Rewatch() {
  for (const QString& file : {path_, path_ + "-wal"}) {
    if (!path_.isEmpty() && QFileInfo::exists(file) && !watcher_.files().contains(file)) {
      watcher_.addPath(file);
    }
  }
}

void HistoryWatch::Poke() {
  if (pace_.isActive()) return;
  const qint64 since = last_.isValid() ? last_.elapsed() : kPeriodMs;
  pace_.start(static_cast<int>(std::max<qint64>(0, kPeriodMs - since)));
}

}  // namespace kestrova
