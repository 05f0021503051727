// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/key_state.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>

namespace kestrova {

KeyStateTracker::KeyStateTracker(QObject* parent) : QObject(parent) {
  QCoreApplication::instance()->installEventFilter(this);
}

std::int16_t KeyStateTracker::Query(TrackedKey key) {
  const int k = static_cast<int>(key);
  const bool down = key == TrackedKey::kShift
                        ? QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier)
                        : QGuiApplication::mouseButtons().testFlag(Qt::RightButton);
  const bool pressed = pressedSinceQuery_[k];
  pressedSinceQuery_[k] = false;
  return static_cast<std::int16_t>((down ? 0x8000 : 0) | (pressed ? 1 : 0));
}

bool KeyStateTracker::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress: {
      const auto* e = static_cast<QKeyEvent*>(event);
      if (e->key() == Qt::Key_Shift && !e->isAutoRepeat()) pressedSinceQuery_[0] = true;
      break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
      if (static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
        pressedSinceQuery_[1] = true;
      }
      break;
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace kestrova
