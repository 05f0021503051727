// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's part in the History view: View > History opens it where the last load or
// session left off, the parameters the user picks on the panel follow into it, and a beacon
// picked in it shows on the panel and in the Values panel.
#include <QAction>
#include <QDockWidget>
#include <QLineEdit>
#include <QStyle>
#include <map>

#include "app/main_window.h"
#include "app/window_settings.h"
#include "chart/chart_area.h"
#include "commands/load_command.h"
#include "history/history_feed.h"
#include "history/history_store.h"
#include "history/history_window.h"
#include "limits/limits_controller.h"
#include "panel/parameter_panel.h"
#include "panel/record_header.h"
#include "panel/values_table.h"
#include "presentation/chart_rules.h"
#include "telemetry/beacon_layouts.h"
#include "text/date_time.h"
#include "text/number_text.h"
#include "views/view_feed.h"

namespace kestrova {

// The feed that records what loads and sessions read into the history file.
void MainWindow::BuildHistoryFeed() {
  history_ = new HistoryFeed(this);
  loader_->SetHistory(history_);
  connect(history_, &HistoryFeed::Note, this, [this](const QString& note) {
    views_->AddNote(note);
    SetStatus(note);
  });
}

void MainWindow::OpenHistory(const QString& path, bool record) {
  history_->SetRecordingWanted(record);
  history_->Open(path);
  if (historyView_) historyView_->SetHistoryPath(history_->Path());
  limits_->ReadAcks();
  recordHistoryAction_->setChecked(history_->Recording());
  recordHistoryAction_->setEnabled(history_->Store() && history_->Store()->Writable());
}

// Made when first shown; until then pendingScope_ keeps where it opens.
void MainWindow::ShowHistory() {
  if (!historyView_) {
    historyView_ = new HistoryWindow(workspace_, this);
    historyView_->SetHistoryPath(history_->Path());
    connect(historyView_, &HistoryWindow::BeaconChosen, this, &MainWindow::ShowHistoryBeacon);
    connect(history_, &HistoryFeed::Changed, historyView_, &HistoryWindow::Poke);
    if (!pendingScope_) pendingScope_ = InputScope{};
    // Its size where the screen has room, else the screen's: on a laptop's 768 pixels the
    // table and the beacon below the chart would be cut off.
    FitOnScreen(*historyView_);
  }
  historyView_->show();
  ApplyPendingScope();
  if (historyView_->Charts() && historyView_->Parameters() &&
      historyView_->Chart()->Parameters().empty()) {
    historyView_->ChartParameter(parameterSelected_ ? selectedParameter_ : kFirstShownParameter,
                                 false);
  }
  historyView_->raise();
  historyView_->activateWindow();
}

void MainWindow::ApplyPendingScope() {
  if (!pendingScope_ || !historyView_ || !historyView_->isVisible()) return;
  historyView_->ShowScope(pendingScope_->spacecraft, pendingScope_->span);
  pendingScope_.reset();
}

// A parameter the user picked on the panel or in the Values panel is charted in the History
// view too while it is open, Ctrl laying it over what is charted there.
void MainWindow::FollowInHistory(int index) {
  if (!historyView_ || !historyView_->isVisible() || BeaconTypeOf(index) == 0) return;
  historyView_->ChartParameter(index, keys_->Query(TrackedKey::kControl) < 0);
}

// Where the History view opens after a load or a session: the spacecraft narrowed to, or the
// one with the most records, over the span of its records' receive times.
void MainWindow::NoteInputScope() {
  std::map<int, int> counts;
  for (int type = 1; type <= kBeaconTypeCount; ++type) {
    for (const TelemetryRecord& r : workspace_.state.Store(type).Records()) {
      if (!SpacecraftName(r.SpacecraftId).empty()) ++counts[r.SpacecraftId];
    }
  }
  std::optional<int> chosen = chartFrame_->Spacecraft();
  if (!chosen) {
    int most = 0;
    for (const auto& [id, n] : counts) {
      if (n > most) {
        most = n;
        chosen = id;
      }
    }
  }
  if (!chosen) return;
  std::optional<std::int64_t> first, last;
  for (int type = 1; type <= kBeaconTypeCount; ++type) {
    for (const TelemetryRecord& r : workspace_.state.Store(type).Records()) {
      if (r.SpacecraftId != *chosen) continue;
      // Read as the history reads it, ISO 8601 texts included.
      const std::optional<std::int64_t> ms = HistoryRxTime::FromText(r.RxTimestamp).ms;
      if (!ms) continue;
      first = first ? std::min(*first, *ms) : *ms;
      last = last ? std::max(*last, *ms) : *ms;
    }
  }
  InputScope scope{std::string(SpacecraftName(*chosen)), std::nullopt};
  if (first) scope.span = HistoryRange{*first, *last + 1000};
  pendingScope_ = scope;
  ApplyPendingScope();
}

// A load that brought more beacons of a type than a store keeps: the status line says how
// many were kept, and offers the History view, which holds them all.
void MainWindow::OfferHistory() {
  if (!loader_->Problems().isEmpty()) return;  // what went wrong stays on the status line
  QStringList kept;
  for (int type = 1; type <= kBeaconTypeCount; ++type) {
    const RecordStore& store = workspace_.state.Store(type);
    if (store.Dropped() > 0) {
      kept << tr("type %1: %2 of %3").arg(type).arg(store.StoredCount()).arg(store.Count());
    }
  }
  if (kept.isEmpty()) return;
  QString text = tr("kept %1 beacons; View > History (Ctrl+H) shows them all").arg(kept.join(", "));
  if (!history_->Recording()) text += tr(" once they are recorded");
  SetStatus(text);
  historyOffer_ = statusLine_->addAction(style()->standardIcon(QStyle::SP_FileDialogDetailedView),
                                         QLineEdit::TrailingPosition);
  historyOffer_->setObjectName("OfferHistory");
  historyOffer_->setToolTip(tr("Open the History view"));
  connect(historyOffer_, &QAction::triggered, this, &MainWindow::ShowHistory);
}

// A beacon picked in the History view: on the panel and in the Values panel, its own
// header; the stores, the browser and what the exports write stay as they were.
void MainWindow::ShowHistoryBeacon(const HistoryBeacon& beacon,
                                   const std::vector<HistoryReception>& receptions) {
  panel_->ShowBeacon(beacon.type, beacon.values, workspace_.decimalSeparator);
  const QString received =
      beacon.rxTimeMs ? QString::fromStdString(UtcDisplayText(*beacon.rxTimeMs, true)) : QString();
  header_->ShowBeacon(
      beacon.spacecraft, received,
      beacon.obcTimeMs ? QString::fromStdString(ObcTimeDisplayText(beacon.type, *beacon.obcTimeMs))
                       : QString(),
      beacon.swVersion, tr("history: type %1, frame %2").arg(beacon.type).arg(beacon.frameId));
  valuesDock_->show();
  values_->Refresh();
  SetStatus(tr("A beacon of the history is shown: %1, type %2, received %3 UTC, %4; "
               "the record browser shows the loaded records again")
                .arg(QString::fromStdString(beacon.spacecraft))
                .arg(beacon.type)
                .arg(received)
                .arg(QString::fromStdString(CountText(static_cast<long long>(receptions.size()),
                                                      "reception", "receptions"))));
}

}  // namespace kestrova
