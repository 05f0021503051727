// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/key_state.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>

namespace kestrova {

namespace {
constexpr std::size_t Slot(TrackedKey key) { return static_cast<std::size_t>(key); }
}  // namespace

KeyStateTracker::KeyStateTracker(QObject* parent) : QObject(parent) {
  QCoreApplication::instance()->installEventFilter(this);
}

std::int16_t KeyStateTracker::Query(TrackedKey key) {
  const std::size_t k = Slot(key);
  bool down = false;
  switch (key) {
    case TrackedKey::kShift:
      down = QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
      break;
    case TrackedKey::kControl:
      down = QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier);
      break;
    case TrackedKey::kRightButton:
      down = QGuiApplication::mouseButtons().testFlag(Qt::RightButton);
      break;
  }
  const bool pressed = pressedSinceQuery_[k];
  pressedSinceQuery_[k] = false;
  return static_cast<std::int16_t>((down ? 0x8000 : 0) | (pressed ? 1 : 0));
}

bool KeyStateTracker::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress: {
      const auto* e = static_cast<QKeyEvent*>(event);
      if (e->isAutoRepeat()) break;
      if (e->key() == Qt::Key_Shift) pressedSinceQuery_[Slot(TrackedKey::kShift)] = true;
      if (e->key() == Qt::Key_Control) pressedSinceQuery_[Slot(TrackedKey::kControl)] = true;
      break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
      if (static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
        pressedSinceQuery_[Slot(TrackedKey::kRightButton)] = true;
      }
      break;
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace kestrova
