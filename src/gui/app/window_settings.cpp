// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/window_settings.h"

#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QScreen>
#include <QSettings>
#include <algorithm>

#include "history/history_store.h"

namespace kestrova {

namespace {

constexpr const char* kGeometryKey = "window/geometry";
constexpr const char* kStateKey = "window/state";
constexpr const char* kRecentKey = "files/recent";
constexpr const char* kHistoryFileKey = "history/file";
constexpr const char* kHistoryRecordKey = "history/record";

}  // namespace

void FitOnScreen(QWidget& window) {
  const QScreen* screen = window.screen();
  if (!screen) return;
  const QRect available = screen->availableGeometry();
  // The frame the window manager adds is known only once shown; until then, its usual room.
  QSize frame = window.frameGeometry().size() - window.geometry().size();
  if (frame.isEmpty()) frame = QSize(0, 32);
  window.resize(
      window.sizeHint().boundedTo(available.size() - frame).expandedTo(window.minimumSizeHint()));
  const QSize outer = window.size() + frame;
  window.move(available.topLeft() + QPoint((available.width() - outer.width()) / 2,
                                           std::max(0, (available.height() - outer.height()) / 2)));
}

void MoveOntoScreen(QWidget& window) {
  const QScreen* screen = window.screen();
  if (!screen || window.isMaximized() || window.isFullScreen()) return;
  const QRect available = screen->availableGeometry();
  const QRect frame = window.frameGeometry();
  QPoint at = frame.topLeft();
  at.setX(std::max(available.left(), std::min(at.x(), available.right() + 1 - frame.width())));
  at.setY(std::max(available.top(), std::min(at.y(), available.bottom() + 1 - frame.height())));
  if (at != frame.topLeft()) window.move(at);
}

bool WindowSettings::Restore(QMainWindow& window) const {
  if (file_.isEmpty() || !QFileInfo::exists(file_)) return false;
  QSettings settings(file_, QSettings::IniFormat);
  // restoreGeometry moves a window whose screen is gone onto one that is there.
  const bool placed = window.restoreGeometry(settings.value(kGeometryKey).toByteArray());
  window.restoreState(settings.value(kStateKey).toByteArray());
  return placed;
}

void WindowSettings::Save(const QMainWindow& window) const {
  if (file_.isEmpty()) return;
  QSettings settings(file_, QSettings::IniFormat);
  settings.setValue(kGeometryKey, window.saveGeometry());
  settings.setValue(kStateKey, window.saveState());
}

QString WindowSettings::HistoryFile() const {
  const QString fallback =
      QFile::decodeName(QByteArray::fromStdString(DefaultHistoryPath().string()));
  if (file_.isEmpty()) return fallback;
  return QSettings(file_, QSettings::IniFormat).value(kHistoryFileKey, fallback).toString();
}

bool WindowSettings::HistoryRecording() const {
  if (file_.isEmpty()) return true;
  return QSettings(file_, QSettings::IniFormat).value(kHistoryRecordKey, true).toBool();
}

void WindowSettings::SetHistoryRecording(bool on) {
  if (!file_.isEmpty()) QSettings(file_, QSettings::IniFormat).setValue(kHistoryRecordKey, on);
}

QStringList WindowSettings::RecentFiles() const {
  if (file_.isEmpty()) return recentThisRun_;
  return QSettings(file_, QSettings::IniFormat)
      .value(kRecentKey)
      .toStringList()
      .mid(0, kRecentFiles);
}

void WindowSettings::AddRecentFiles(const QStringList& paths) {
  QStringList recent = RecentFiles();
  for (auto it = paths.crbegin(); it != paths.crend(); ++it) {
    recent.removeAll(*it);
    recent.prepend(*it);
  }
  recent = recent.mid(0, kRecentFiles);
  if (file_.isEmpty()) {
    recentThisRun_ = recent;
    return;
  }
  QSettings(file_, QSettings::IniFormat).setValue(kRecentKey, recent);
}

}  // namespace kestrova
