// SPDX-License-Identifier: GPL-3.0-or-later
// The window's limits: the file in use (File → Open Limits…, remembered in window.ini, else
// $XDG_CONFIG_HOME/kestrova/limits.yaml), the monitor that every beacon read goes through,
// the marks of the record shown, acknowledgements kept in the history file, and the
// attention a new red calls for in a live session. Without a file it does nothing at all.
#pragma once

#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "limits/limit_mark.h"
#include "limits/limit_monitor.h"
#include "presentation/record_selection.h"
#include "telemetry/decoder_state.h"

namespace kestrova {

class HistoryStore;
struct HistoryAlarmAck;

/// One alarm, named for the signals between the panel and the controller.
struct AlarmKey {
  int spacecraftId = 0;
  int index = 0;
  bool operator==(const AlarmKey&) const = default;
};

class LimitsController : public QObject {
  Q_OBJECT

 public:
  /// The panel, the Values table and the Alarms panel are refreshed at most this often while
  /// beacons come in.
  static constexpr int kRefreshMs = 250;
  /// How long a new red's notification stays up, and the least time between two of them:
  /// reds that come meanwhile are told together.
  static constexpr int kNotificationMs = 10000;

  LimitsController(const DecoderState& state, QObject* parent);
  ~LimitsController() override;

  /// $XDG_CONFIG_HOME/kestrova/limits.yaml (~/.config/kestrova/limits.yaml): the file read
  /// at start when none was chosen.
  static QString DefaultFile();

  /// Where the file chosen last is remembered (window.ini); empty: nowhere.
  void SetSettingsFile(const QString& path) { settingsFile_ = path; }
  /// The window's history, which keeps acknowledgements: null while none is open (they are
  /// then kept for this run only).
  void SetAckStore(std::function<HistoryStore*()> store) { ackStore_ = std::move(store); }
  /// Reads the acknowledgements the history keeps (it was opened).
  void ReadAcks();

  /// Reads a limits file. A valid one replaces the limits in use and is remembered; an
  /// invalid one changes nothing: every fault, with its place, is in `problems`.
  bool Open(const QString& path, QStringList& problems);
  /// No limits any more, and none chosen (the default file is not read at the next start).
  void Close();
  /// At start: the file remembered, else the default file when it is there; none when the
  /// user closed the limits. False with the faults when that file cannot be used.
  bool OpenAtStart(QStringList& problems);

  bool Active() const { return monitor_ != nullptr; }
  const QString& File() const { return file_; }
  const LimitMonitor* Monitor() const { return monitor_.get(); }

  /// A load (`live` false) or a session begins on empty stores.
  void Begin(bool live);
  /// The session ended: stale marks end with it.
  void EndLive();
  bool Live() const { return live_; }

  /// A beacon read: `stored` when it took a slot of its store.
  void OnBeacon(int type, const TelemetryRecord& record, bool stored);

  /// The marks of record `n` of every type of `selection`, as the panel shows it now (stale
  /// ones in a live session); all kNoLimit without limits. `decimalSeparator` for the numbers
  /// of the tooltips.
  LimitMarks MarksAt(const RecordSelection& selection, int n, char decimalSeparator) const;
  /// The limits of parameter `index` for a chart of records of one type: those of
  /// `spacecraftId` when the chart shows one spacecraft, else those of the spacecraft all its
  /// records come from, else the entries that hold for every spacecraft.
  const ParameterLimits* ChartLimits(int index, std::optional<int> spacecraftId = {}) const;

  /// Acknowledges alarms at their present state and keeps that in the history file.
  void Acknowledge(const std::vector<AlarmKey>& alarms);
  void AcknowledgeAll();

  /// The clock that staleness and acknowledgements are timed by, in Unix milliseconds (the
  /// system clock unless a test sets its own).
  void SetClock(std::function<std::int64_t()> clock) { clock_ = std::move(clock); }

  /// The acknowledgements waiting to be written to the history file (tests).
  std::size_t PendingAcks() const { return pending_.size(); }
  /// Writes them now, waiting up to `waitMs` for the file; false when they still wait.
  bool FlushAcks(int waitMs);

 signals:
  /// A file was opened or closed: marks, columns and bands appear or go.
  void LimitsChanged();
  /// States or alarms changed: what shows them is drawn again (at most every kRefreshMs).
  void StatesChanged();
  /// A new red in a live session: a sentence for the status line.
  void Attention(const QString& text);
  /// Something the user should know that is no fault of the limits file (the history could
  /// not keep an acknowledgement).
  void Note(const QString& text);

 private:
  void Install(std::shared_ptr<const LimitSet> limits, const QString& path);
  void Replay();
  void ScheduleRefresh();
  void RaiseAttention();
  void QueueAcks(const std::vector<AlarmAck>& acks);
  // `staleAt`: the time to judge staleness at; none for a record that cannot be stale.
  LimitMark MarkOf(int index, const TelemetryRecord& record, std::optional<LimitState> state,
                   std::optional<std::int64_t> staleAt, char separator) const;

  const DecoderState& state_;
  std::unique_ptr<LimitMonitor> monitor_;
  QString file_;
  QString settingsFile_;
  std::function<HistoryStore*()> ackStore_ = [] { return nullptr; };
  std::function<std::int64_t()> clock_ = [] { return QDateTime::currentMSecsSinceEpoch(); };
  std::vector<AlarmAck> acks_;  // known before a monitor is made
  std::vector<AlarmAck> pending_;
  int failedFlushes_ = 0;
  bool live_ = false;
  QTimer refreshTimer_;
  QTimer staleTimer_;
  QTimer flushTimer_;
  QTimer attentionTimer_;
  QElapsedTimer lastAttention_;
  std::vector<Alarm> newReds_;
};

}  // namespace kestrova
