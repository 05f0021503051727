// SPDX-License-Identifier: GPL-3.0-or-later
// What the window does while a live session fills the stores: the record browser follows the
// newest record unless the user moved it back, the per-type summary lines count on, and the
// panel is refreshed at a pace the window can keep up with.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "telemetry/decoder_state.h"

class QListWidget;
class QListWidgetItem;
class QScrollBar;

namespace kestrova {

class LiveFollower : public QObject {
  Q_OBJECT

 public:
  /// The panel shows new beacons at most this often: soon enough to look immediate, seldom
  /// enough to leave the window time to respond at 1000 beacons a second.
  static constexpr int kPeriodMs = 40;

  LiveFollower(const DecoderState& state, QScrollBar& browser, QListWidget& summary,
               QObject* parent);

  /// The beacon type whose store the browser steps through (the selected parameter's).
  void SetBrowsedType(std::function<int()> type) { browsedType_ = std::move(type); }
  /// How many records of a type the browser steps through (one spacecraft's, or all stored).
  void SetCountSource(std::function<int(int type)> count) { count_ = std::move(count); }

  /// A session begins on empty stores: the browser on 1 of 1, a summary line per type.
  void Start();
  /// Frames arrived: refreshes now, or soon when the last refresh was a moment ago.
  void FramesArrived();
  /// Refreshes now: browser, summary lines, then Refreshed.
  void Refresh();

  /// The record a browser at `position` of `maximum` shows once new records arrived: the
  /// newest when it stood on the newest, else the same record, which moved down by the
  /// records dropped from a full store since; always within 1..stored (at least 1).
  static int FollowedRecord(int position, int maximum, int stored, std::int64_t droppedSince);

 signals:
  /// The browser stands on `record`: the window shows it and redraws the chart.
  void Refreshed(int record);

 private:
  const DecoderState& state_;
  QScrollBar& browser_;
  QListWidget& summary_;
  std::function<int()> browsedType_ = [] { return 1; };
  std::function<int(int)> count_;
  QTimer timer_;
  QElapsedTimer lastRefresh_;
  std::array<std::int64_t, kBeaconTypeCount> dropped_{};  // per store, at the last refresh
  std::vector<QListWidgetItem*> lines_;                   // the session's summary lines
};

}  // namespace kestrova
