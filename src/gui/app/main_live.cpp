// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's part in a live session: the session and a load refuse each other, the
// follower keeps the browser and the summary up to date, the indicator shows the state.
#include <QLabel>
#include <QListWidget>
#include <QScrollBar>
#include <QStatusBar>

#include "app/main_window.h"
#include "chart/chart_controller.h"
#include "commands/live_command.h"
#include "commands/live_follower.h"
#include "commands/load_command.h"
#include "panel/parameter_panel.h"
#include "views/view_feed.h"

namespace kestrova {

// A live session and a load both fill the stores, so one refuses while the other runs.
void MainWindow::BuildLiveCommand() {
  live_ = new LiveCommand(workspace_, *views_, this);
  live_->SetHistory(history_);
  live_->SetRefusal([this] {
    return loader_->Loading() ? tr("A load is in progress; wait until it has finished.")
                              : QString();
  });
  loader_->SetRefusal([this] {
    return live_->Active() ? tr("Connected to a KISS server: disconnect before opening files.")
                           : QString();
  });
  follower_ = new LiveFollower(workspace_.state, *recordBrowser_, *summaryList_, this);
  follower_->SetBrowsedType([this] { return BeaconTypeOf(selectedParameter_); });
  follower_->SetCountSource([this](int type) { return Selection().Count(type); });
  connect(follower_, &LiveFollower::Refreshed, this, &MainWindow::OnLiveRefreshed);
  connect(live_, &LiveCommand::Resetting, this, &MainWindow::OnLiveStarting);
  connect(live_, &LiveCommand::StatusChanged, this, &MainWindow::SetStatus);
  connect(live_, &LiveCommand::IndicatorChanged, this, &MainWindow::ShowLiveIndicator);
  connect(live_, &LiveCommand::FramesArrived, follower_, &LiveFollower::FramesArrived);
  connect(live_, &LiveCommand::Recording, this, [this](const QString& path) {
    settings_.AddRecentFiles({path});
    FillRecentMenu();
  });
  connect(live_, &LiveCommand::Ended, this, [this] {
    follower_->Refresh();
    charts_->DrawPending();
    NoteInputScope();
  });
}

// A new session starts from empty stores, with the browser on its newest record. The chart
// shown goes on with the session's beacons.
void MainWindow::OnLiveStarting() {
  ResetPanel();
  // The History view follows the session's pass.
  pendingScope_ = InputScope{};
  ApplyPendingScope();
  follower_->Start();
  if (!charts_->Shown()) SelectFirstShown();
}

void MainWindow::OnLiveRefreshed(int record) {
  views_->Flush(true);
  UpdateCounter();
  ShowRecord(record);
  charts_->Redraw();
}

void MainWindow::ShowLiveIndicator(const QString& text) {
  if (!liveIndicator_) {
    liveIndicator_ = new QLabel(this);
    liveIndicator_->setObjectName("liveIndicator");
    statusBar()->addPermanentWidget(liveIndicator_);
    statusBar()->setSizeGripEnabled(true);
  }
  liveIndicator_->setText(text);
  liveIndicator_->setToolTip(live_->CountersText());
  disconnectAction_->setEnabled(live_->Active());
}

}  // namespace kestrova
