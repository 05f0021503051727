// SPDX-License-Identifier: GPL-3.0-or-later
#include "limits/limits_controller.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <algorithm>
#include <cmath>
#include <iterator>

#include "history/history_store.h"
#include "telemetry/beacon_layouts.h"
#include "text/number_text.h"

namespace kestrova {

namespace {

// The settings key that holds the limits file in use. An empty value records that the user closed
// the limits, which OpenAtStart honours.
constexpr const char* kFileKey = "limits/file";
// Acknowledgements are written when the history file is free: another program may hold it
// for a moment, and the window must never wait long for that.
constexpr int kAckWaitMs = 50;
// A failed write is retried every 2000 ms, up to 30 failed writes in a row, which is about a
// minute before the acknowledgements are dropped.
constexpr int kFlushRetryMs = 2000;
constexpr int kFlushTries = 30;
// The repeating timer period that makes marks be looked at again, so a value can turn stale
// without a new beacon.
constexpr int kStaleCheckMs = 1000;

// Formats the value with the given decimal separator and appends the parameter's unit after a
// space when the unit is not empty.
QString Number(int index, double value, char separator) {
  QString text = QString::fromStdString(FormatNumber(value, separator));
  const std::string_view unit = Parameter(index).unit;
  if (!unit.empty()) text += ' ' + QString::fromUtf8(unit.data(), qsizetype(unit.size()));
  return text;
}

// The band must hold a value, because it is read without a check. An infinite end is written
// "none", so a band with only a high end reads "none … high".
QString BandText(const std::optional<LimitBand>& band, char separator) {
  const auto end = [&](double v) {
    return std::isinf(v) ? QStringLiteral("none")
                         : QString::fromStdString(FormatNumber(v, separator));
  };
  return QStringLiteral("%1 … %2").arg(end(band->low), end(band->high));
}

// Truncates to whole seconds, then to whole minutes or hours. For example, 90000 ms gives "90 s",
// 150000 ms gives 150 s and so "2 min", and 9000000 ms gives 9000 s and so "2 h".
QString Duration(std::int64_t ms) {
  const std::int64_t s = ms / 1000;
  if (s < 120) return QObject::tr("%1 s").arg(s);
  if (s < 7200) return QObject::tr("%1 min").arg(s / 60);
  return QObject::tr("%1 h").arg(s / 3600);
}

// A linear search of the catalogue by key. An unknown key gives nullopt, and ReadAcks then skips
// that stored acknowledgement.
std::optional<int> ParameterWithKey(std::string_view key) {
  for (const ParameterInfo& p : kParameterCatalogue) {
    if (p.key == key) return p.index;
  }
  return std::nullopt;
}

AlarmAck FromHistory(const HistoryAlarmAck& h, int index) {
  AlarmAck a;
  a.spacecraftId = h.spacecraftId;
  a.index = index;
  a.sinceMs = h.sinceMs;
  // Any state word other than "red" is read back as yellow.
  a.state = h.state == "red" ? LimitState::kRed : LimitState::kYellow;
  a.ackedMs = h.ackedMs;
  a.endedMs = h.endedMs;
  return a;
}

HistoryAlarmAck ToHistory(const AlarmAck& a) {
  HistoryAlarmAck h;
  h.spacecraftId = a.spacecraftId;
  // The history row names the parameter by its key, which ParameterWithKey maps back to an index
  // when the row is read.
  h.key = std::string(Parameter(a.index).key);
  h.sinceMs = a.sinceMs;
  h.state = std::string(LimitStateName(a.state));
  h.ackedMs = a.ackedMs;
  h.endedMs = a.endedMs;
  return h;
}

// Each state's mark and the tint of a cell that names it, by LimitState; none without a
// limit.
struct StateColours {
  QRgb mark;
  QRgb tint;
};
// A table indexed by the numeric value of LimitState. The static_assert ties its length to kStale
// + 1, so adding a state without a row here fails to compile.
constexpr StateColours kStateColours[] = {
    {0, 0},                                     // kNoLimit
    {qRgb(30, 150, 60), qRgb(220, 242, 222)},   // kGreen
    {qRgb(215, 160, 0), qRgb(255, 238, 170)},   // kYellow
    {qRgb(215, 25, 25), qRgb(255, 200, 200)},   // kRed
    {qRgb(128, 60, 170), qRgb(232, 215, 245)},  // kStale
};
static_assert(std::size(kStateColours) == static_cast<std::size_t>(LimitState::kStale) + 1);

}  // namespace

QColor LimitStateColour(LimitState state) {
  // kNoLimit has no row of its own and gives an invalid QColor. Every other state looks up its
  // mark colour.
  return state == LimitState::kNoLimit
             ? QColor()
             : QColor(kStateColours[static_cast<std::size_t>(state)].mark);
}

QColor LimitStateTint(LimitState state) {
  return state == LimitState::kNoLimit
             ? QColor()
             : QColor(kStateColours[static_cast<std::size_t>(state)].tint);
}

QString LimitStateWord(LimitState state) {
  // The word is LimitStateName read as Latin-1, and kNoLimit gives an empty string.
  return state == LimitState::kNoLimit
             ? QString()
             : QString::fromLatin1(LimitStateName(state).data(),
                                   qsizetype(LimitStateName(state).size()));
}

// Sets up four timers that are described on the lines below.
LimitsController::LimitsController(const DecoderState& state, QObject* parent)
    : QObject(parent), state_(state) {
  // refreshTimer_ runs once, so it gathers a burst of changes into one refresh. staleTimer_
  // repeats while live. attentionTimer_ delays a held-back red message. flushTimer_ retries
  // writing acknowledgements.
  refreshTimer_.setSingleShot(true);
  refreshTimer_.setInterval(kRefreshMs);
  // When the refresh timer fires, any waiting red message is raised first, and then the views are
  // told that the states changed.
  connect(&refreshTimer_, &QTimer::timeout, this, [this] {
    RaiseAttention();
    emit StatesChanged();
  });
  // Values turn stale while nothing comes, so the marks are looked at again now and then.
  staleTimer_.setInterval(kStaleCheckMs);
  connect(&staleTimer_, &QTimer::timeout, this, &LimitsController::StatesChanged);
  attentionTimer_.setSingleShot(true);
  connect(&attentionTimer_, &QTimer::timeout, this, &LimitsController::RaiseAttention);
  flushTimer_.setSingleShot(true);
  flushTimer_.setInterval(kFlushRetryMs);
  // A retry asks for only a short wait on the history file.
  connect(&flushTimer_, &QTimer::timeout, this, [this] { FlushAcks(kAckWaitMs); });
}

LimitsController::~LimitsController() = default;

QString LimitsController::DefaultFile() {
  return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
      .filePath("kestrova/limits.yaml");
}

// Merges the acknowledgements stored in the history into acks_, skipping any that this run already
// holds with the same spacecraft, parameter and start time. When limits are installed, the
// monitor's own acknowledgements come first, those from acks_ are added after them, and the merged
// set is read back. Without a monitor, acks_ is kept until Install hands it over.
void LimitsController::ReadAcks() {
  HistoryStore* store = ackStore_();
  if (!store) return;
  const auto kept = store->AlarmAcks();
  if (!kept) return;  // the history is named and told about where it is opened
  for (const HistoryAlarmAck& h : *kept) {
    const auto index = ParameterWithKey(h.key);
    if (!index) continue;
    AlarmAck a = FromHistory(h, *index);
    // What this run acknowledged already is newer than what the file had.
    const bool known = std::any_of(acks_.begin(), acks_.end(), [&](const AlarmAck& k) {
      return k.spacecraftId == a.spacecraftId && k.index == a.index && k.sinceMs == a.sinceMs;
    });
    if (!known) acks_.push_back(a);
  }
  if (monitor_) {
    std::vector<AlarmAck> all = monitor_->Acks();
    for (const AlarmAck& a : acks_) {
      const bool known = std::any_of(all.begin(), all.end(), [&](const AlarmAck& k) {
        return k.spacecraftId == a.spacecraftId && k.index == a.index && k.sinceMs == a.sinceMs;
      });
      if (!known) all.push_back(a);
    }
    monitor_->SetAcks(all);
    acks_ = monitor_->Acks();
    emit StatesChanged();
  }
}

// Keeps the acknowledgements of the monitor being replaced and hands them to the new monitor. Then
// the records already stored are fed to the new monitor, and stale checking restarts if a session
// is live.
void LimitsController::Install(std::shared_ptr<const LimitSet> limits, const QString& path) {
  if (monitor_) acks_ = monitor_->Acks();
  monitor_ = std::make_unique<LimitMonitor>(std::move(limits));
  monitor_->SetAcks(acks_);
  file_ = path;
  Replay();
  if (live_) staleTimer_.start();
  emit LimitsChanged();
}

// The records the stores hold, checked as if read now: a file opened after a load marks what
// is shown. Beacons the stores did not keep are not seen again.
void LimitsController::Replay() {
  // Beacon types run from 1 to kBeaconTypeCount. Each stored record is fed with stored set to
  // true.
  for (int type = 1; type <= kBeaconTypeCount; ++type) {
    for (const TelemetryRecord& r : state_.Store(type).Records()) monitor_->Feed(type, r, true);
  }
  monitor_->TakeNewReds();  // nothing is raised for what was already there
}

// When the file fails to load, `problems` gets one line per issue and the limits in use stay as
// they were. When it loads, the path is remembered only if a settings file was given.
bool LimitsController::Open(const QString& path, QStringList& problems) {
  problems.clear();
  const std::string native = QFile::encodeName(path).toStdString();
  const LimitsLoadResult r = LoadLimitsFile(native);
  if (!r.ok()) {
    for (const LimitsIssue& issue : r.issues) {
      problems.push_back(QString::fromStdString(FormatLimitsIssue(native, issue)));
    }
    return false;
  }
  Install(r.limits, path);
  if (!settingsFile_.isEmpty())
    QSettings(settingsFile_, QSettings::IniFormat).setValue(kFileKey, path);
  return true;
}

void LimitsController::Close() {
  // The acknowledgements are kept in acks_, so opening limits again restores them.
  if (monitor_) acks_ = monitor_->Acks();
  monitor_.reset();
  file_.clear();
  staleTimer_.stop();
  newReds_.clear();
  // Closing is a choice: the default file is not read in its place at the next start.
  if (!settingsFile_.isEmpty()) {
    QSettings(settingsFile_, QSettings::IniFormat).setValue(kFileKey, QString());
  }
  emit LimitsChanged();
}

// There are three cases. If the key is present but empty, nothing is opened and true is returned.
// If the key holds a path, that path is loaded, with no fallback when it fails. If there is no
// settings file or no key, the default file is loaded only if it exists.
bool LimitsController::OpenAtStart(QStringList& problems) {
  problems.clear();
  QString path;
  if (!settingsFile_.isEmpty()) {
    const QSettings settings(settingsFile_, QSettings::IniFormat);
    if (settings.contains(kFileKey)) {
      path = settings.value(kFileKey).toString();
      if (path.isEmpty()) return true;  // the user closed the limits
    }
  }
  if (path.isEmpty()) {
    path = DefaultFile();
    if (!QFileInfo::exists(path)) return true;
  }
  const std::string native = QFile::encodeName(path).toStdString();
  const LimitsLoadResult r = LoadLimitsFile(native);
  if (!r.ok()) {
    for (const LimitsIssue& issue : r.issues) {
      problems.push_back(QString::fromStdString(FormatLimitsIssue(native, issue)));
    }
    return false;
  }
  Install(r.limits, path);
  return true;
}

// Starts a session when `live` is true, or a load otherwise. Pending reds are dropped and the
// monitor is reset, and stale checking runs only while live.
void LimitsController::Begin(bool live) {
  live_ = live;
  newReds_.clear();
  if (!monitor_) return;
  monitor_->Reset();
  live ? staleTimer_.start() : staleTimer_.stop();
  ScheduleRefresh();
}

void LimitsController::EndLive() {
  live_ = false;
  staleTimer_.stop();
  if (monitor_) ScheduleRefresh();
}

// Feeds the monitor first, then collects its new reds and its ended acknowledgements, and finally
// schedules one refresh.
void LimitsController::OnBeacon(int type, const TelemetryRecord& record, bool stored) {
  if (!monitor_) return;
  monitor_->Feed(type, record, stored);
  // New reds are taken even during a load, so they are used up there and never announced later.
  std::vector<Alarm> reds = monitor_->TakeNewReds();
  // A load is checked and listed, never announced; a session's new red is.
  if (live_ && !reds.empty()) {
    newReds_.insert(newReds_.end(), reds.begin(), reds.end());
    // A zero-delay shot raises the message after the current event has been handled.
    QTimer::singleShot(0, this, &LimitsController::RaiseAttention);
  }
  // Acknowledgements whose alarm has ended are queued to be written to the history.
  if (std::vector<AlarmAck> ended = monitor_->TakeEndedAcks(); !ended.empty()) QueueAcks(ended);
  ScheduleRefresh();
}

void LimitsController::ScheduleRefresh() {
  // The timer is not restarted while it runs, so a stream of beacons gives one refresh per
  // kRefreshMs, counted from the first beacon.
  if (!refreshTimer_.isActive()) refreshTimer_.start();
}

void LimitsController::RaiseAttention() {
  if (newReds_.empty()) return;
  // New reds close behind one another make one message, at most one per kNotificationMs.
  if (lastAttention_.isValid() && lastAttention_.elapsed() < kNotificationMs) {
    if (!attentionTimer_.isActive()) {
      attentionTimer_.start(static_cast<int>(kNotificationMs - lastAttention_.elapsed()));
    }
    return;
  }
  lastAttention_.start();
  // The message names the newest red: its spacecraft (or its number when the spacecraft has no
  // name), its parameter, its value, and which limit it crossed.
  const Alarm& a = newReds_.back();
  const std::string_view name = SpacecraftName(a.spacecraftId);
  QString text = tr("RED: %1 %2 %3")
                     .arg(name.empty() ? tr("spacecraft %1").arg(a.spacecraftId)
                                       : QString::fromUtf8(name.data(), qsizetype(name.size())),
                          QString::fromUtf8(Parameter(a.index).caption.data(),
                                            qsizetype(Parameter(a.index).caption.size())),
                          Number(a.index, a.value, '.'));
  if (a.crossed) {
    text += a.crossed->high ? tr(", above %1").arg(Number(a.index, a.crossed->limit, '.'))
                            : tr(", below %1").arg(Number(a.index, a.crossed->limit, '.'));
  }
  // For example, three pending reds add "(and 2 more new red alarms)". All of them are then
  // cleared.
  if (newReds_.size() > 1) text += tr(" (and %1 more new red alarms)").arg(newReds_.size() - 1);
  newReds_.clear();
  emit Attention(text);
}

void LimitsController::Acknowledge(const std::vector<AlarmKey>& alarms) {
  if (!monitor_) return;
  std::vector<AlarmAck> acks;
  // Every acknowledgement in one call shares a single time stamp. Keys that the monitor returns no
  // acknowledgement for are skipped.
  const std::int64_t now = clock_();
  for (const AlarmKey& k : alarms) {
    if (auto ack = monitor_->Acknowledge(k.spacecraftId, k.index, now)) acks.push_back(*ack);
  }
  QueueAcks(acks);
  emit StatesChanged();
}

void LimitsController::AcknowledgeAll() {
  if (!monitor_) return;
  std::vector<AlarmKey> keys;
  // Only alarms that are not yet acknowledged are passed on.
  for (const Alarm& a : monitor_->Alarms()) {
    if (!a.acknowledged) keys.push_back({a.spacecraftId, a.index});
  }
  Acknowledge(keys);
}

// Acknowledgements are dropped when there is no history store. A zero-delay start writes the whole
// batch after the current event. Note that start(0) also sets the timer's interval to 0 until the
// next start(kFlushRetryMs).
void LimitsController::QueueAcks(const std::vector<AlarmAck>& acks) {
  if (acks.empty() || !ackStore_()) return;
  for (const AlarmAck& a : acks) {
    // A later state of the same acknowledgement replaces one still waiting.
    std::erase_if(pending_, [&](const AlarmAck& p) {
      return p.spacecraftId == a.spacecraftId && p.index == a.index && p.sinceMs == a.sinceMs;
    });
    pending_.push_back(a);
  }
  if (!flushTimer_.isActive()) flushTimer_.start(0);
}

bool LimitsController::FlushAcks(int waitMs) {
  // Returns true only when nothing waits or the write succeeds. Without a store open for writing,
  // the waiting acknowledgements are dropped, with a note.
  if (pending_.empty()) return true;
  HistoryStore* store = ackStore_();
  if (!store || !store->Writable()) {
    emit Note(
        tr("Acknowledged alarms are kept for this run only: no history is open for "
           "writing"));
    pending_.clear();
    return false;
  }
  std::vector<HistoryAlarmAck> rows;
  rows.reserve(pending_.size());
  for (const AlarmAck& a : pending_) rows.push_back(ToHistory(a));
  // The window must not wait for another program's write: a short wait, and again later.
  store->SetBusyTimeout(waitMs);
  const bool saved = store->SaveAlarmAcks(rows);
  // The normal busy timeout is restored whether or not the write succeeded, so the store's other
  // users keep their usual wait.
  store->SetBusyTimeout(kHistoryBusyTimeoutMs);
  if (saved) {
    pending_.clear();
    failedFlushes_ = 0;
    return true;
  }
  // The counter resets on every success. When it reaches kFlushTries, the batch is dropped and the
  // store's error is reported.
  if (++failedFlushes_ >= kFlushTries) {
    emit Note(tr("Acknowledged alarms could not be kept in the history: %1")
                  .arg(QString::fromStdString(store->Error())));
    pending_.clear();
    failedFlushes_ = 0;
    return false;
  }
  flushTimer_.start(kFlushRetryMs);
  return false;
}

// With a spacecraft given, returns that spacecraft's entry. Otherwise it looks at the stored
// records of the parameter's beacon type. If every record comes from one spacecraft, its entry is
// returned. For mixed records (for example 3, 3, 5) or an empty store, entry 0 is returned. Type 0
// means the index belongs to no beacon type, and nullptr is returned.
const ParameterLimits* LimitsController::ChartLimits(int index,
                                                     std::optional<int> spacecraftId) const {
  if (!monitor_) return nullptr;
  const int type = BeaconTypeOf(index);
  if (type == 0) return nullptr;
  if (spacecraftId) return monitor_->Limits().For(*spacecraftId, index);
  std::optional<int> spacecraft;
  for (const TelemetryRecord& r : state_.Store(type).Records()) {
    if (spacecraft && *spacecraft != r.SpacecraftId) {
      spacecraft.reset();
      return monitor_->Limits().For(0, index);  // 0 names no spacecraft: the global entry
    }
    spacecraft = r.SpacecraftId;
  }
  return monitor_->Limits().For(spacecraft.value_or(0), index);
}

// Needs a monitor, which MarksAt checks before calling. A stale state wins, but only when both
// `staleAt` and `state` are given. Otherwise the state given is shown, with a tip listing the
// bands, where the value lies and the persistence.
LimitMark LimitsController::MarkOf(int index, const TelemetryRecord& record,
                                   std::optional<LimitState> state,
                                   std::optional<std::int64_t> staleAt, char separator) const {
  LimitMark mark;
  const LimitChecker& checker = monitor_->Checker();
  if (staleAt && state &&
      checker.DisplayState(record.SpacecraftId, index, *staleAt) == LimitState::kStale) {
    const std::int64_t nowMs = *staleAt;
    mark.state = LimitState::kStale;
    const int type = BeaconTypeOf(index);
    const LimitStatus status = checker.Status(record.SpacecraftId, index);
    const auto after = checker.StaleAfterMs(record.SpacecraftId, type);
    // The tip says how long it has been since the last beacon of this type, or "a while" when none
    // was ever seen.
    mark.tip =
        tr("stale: no beacon of type %1 for %2 (stale after %3)")
            .arg(type)
            .arg(status.lastTimeMs == kNoTime ? tr("a while") : Duration(nowMs - status.lastTimeMs))
            .arg(after ? Duration(*after) : QString());
    return mark;
  }
  // With no state, kNoLimit, or no limits entry for this spacecraft, the mark keeps kNoLimit and
  // an empty tip.
  if (!state || *state == LimitState::kNoLimit) return mark;
  const ParameterLimits* limits = monitor_->Limits().For(record.SpacecraftId, index);
  if (!limits) return mark;
  mark.state = *state;
  QStringList bands;
  if (limits->yellow) bands << tr("yellow %1").arg(BandText(limits->yellow, separator));
  if (limits->red) bands << tr("red %1").arg(BandText(limits->red, separator));
  // Reads the record's value by the parameter's index, and LimitCrossed says which end, if any,
  // the value passes.
  const double value = record.Values[static_cast<std::size_t>(index)];
  QString where = tr("within limits");
  if (const auto crossed = LimitCrossed(*limits, value)) {
    where = (crossed->high ? tr("above the %1 high limit %2") : tr("below the %1 low limit %2"))
                .arg(LimitStateWord(crossed->state), Number(index, crossed->limit, separator));
  }
  mark.tip = tr("%1: %2 (%3)").arg(LimitStateWord(*state), where, bands.join(", "));
  if (limits->persistence > 1) {
    mark.tip += tr("; a state changes after %1 samples in a row").arg(limits->persistence);
  }
  return mark;
}

// For each beacon type, takes the record that the selection puts at position n. Slots are counted
// from 1, and a slot outside the store leaves that type's parameters at kNoLimit.
LimitMarks LimitsController::MarksAt(const RecordSelection& selection, int n,
                                     char decimalSeparator) const {
  LimitMarks marks;
  if (!monitor_) return marks;
  // The clock is read once, so every mark in one call shares the same moment.
  const std::int64_t now = clock_();
  for (int type = 1; type <= kBeaconTypeCount; ++type) {
    const RecordStore& store = state_.Store(type);
    const int slot = selection.SlotOf(type, n);
    if (slot < 1 || slot > store.StoredCount()) continue;
    const TelemetryRecord& record = *store.Slot(slot);
    // States are known of the records the monitor saw go into the store, and only while it
    // holds as many as the store does.
    const bool known = monitor_->RecordCount(type) == store.StoredCount() &&
                       monitor_->RecordSpacecraft(type, slot) == record.SpacecraftId;
    // Only the newest record of a live session can be stale: an older one is history.
    const bool newest = slot == store.StoredCount();
    const ParameterRange g = ParameterRangeOf(type);
    const std::optional<std::int64_t> staleAt =
        live_ && newest ? std::optional<std::int64_t>(now) : std::nullopt;
    // Only parameters g.first to g.last, inclusive, belong to this type. Marks of parameters from
    // other types are left to their own pass.
    for (int i = g.first; i <= g.last; ++i) {
      std::optional<LimitState> state;
      if (known) state = monitor_->RecordState(slot, i);
      marks[static_cast<std::size_t>(i)] = MarkOf(i, record, state, staleAt, decimalSeparator);
    }
  }
  return marks;
}

}  // namespace kestrova
