// SPDX-License-Identifier: GPL-3.0-or-later
// The state of the Shift key, the right mouse button and the Ctrl key as the selection asks
// for it: down now, and gone down since the previous query of the same key.
#pragma once

#include <QObject>
#include <array>
#include <cstdint>

namespace kestrova {

enum class TrackedKey { kShift, kRightButton, kControl };

/// Answers like the classic asynchronous key-state query: the top bit says "down now", the
/// lowest bit "went down since the previous query". Down and newly pressed gives -32767,
/// held and already reported -32768, up 0 (or 1 when it went down and up again).
class KeyStateSource {
 public:
  virtual ~KeyStateSource() = default;
  virtual std::int16_t Query(TrackedKey key) = 0;
};

/// Watches the application's key and mouse events for presses, and asks the platform
/// whether a key is down now.
class KeyStateTracker : public QObject, public KeyStateSource {
  Q_OBJECT

 public:
  explicit KeyStateTracker(QObject* parent = nullptr);
  std::int16_t Query(TrackedKey key) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::array<bool, 3> pressedSinceQuery_{};  // by TrackedKey
};

}  // namespace kestrova
