// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's menus: what each entry does lives in the commands; here they are put
// in their places, with their original object names and the usual shortcuts.
#include <QAction>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>

#include "app/about_window.h"
#include "app/main_window.h"
#include "commands/chart_commands.h"
#include "commands/live_command.h"
#include "commands/load_command.h"
#include "history/history_feed.h"

namespace kestrova {

// Runs from the constructor after BuildCommands and BuildLimits, because its entries connect to
// loader_, live_, limits_ and chartCommands_, which those create.
void MainWindow::BuildFileMenu() {
  QMenu* file = menuBar()->addMenu("&File");
  QAction* openAds = file->addAction("Open ADS File");
  openAds->setObjectName("MnuOpenADS");
  openAds->setVisible(false);
  openAds->setEnabled(false);
  QAction* open = file->addAction("&Open KISS File");
  open->setObjectName("MenuFileOpen");
  open->setShortcut(QKeySequence::Open);
  connect(open, &QAction::triggered, loader_, &LoadCommand::Run);
  recentMenu_ = file->addMenu(tr("Open &Recent"));
  recentMenu_->setObjectName("MenuFileRecent");
  // Must come after recentMenu_ is set, since FillRecentMenu returns at once while it is null;
  // SetWindowStateFile fills it again once the settings file is known.
  FillRecentMenu();
  QAction* connectLive = file->addAction(tr("Connect to &KISS Server…"));
  connectLive->setObjectName("ConnectKissServer");
  connectLive->setShortcut(QKeySequence(tr("Ctrl+K")));
  connect(connectLive, &QAction::triggered, live_, &LiveCommand::Connect);
  disconnectAction_ = file->addAction(tr("&Disconnect"));
  disconnectAction_->setObjectName("DisconnectKissServer");
  disconnectAction_->setShortcut(QKeySequence(tr("Ctrl+Shift+K")));
  // ShowLiveIndicator enables it while live_ reports an active session and disables it again
  // afterwards.
  disconnectAction_->setEnabled(false);
  connect(disconnectAction_, &QAction::triggered, live_, &LiveCommand::Disconnect);
  // Loads and sessions go into the history file while this is on; off, nothing is recorded.
  recordHistoryAction_ = file->addAction(tr("Record to &History"));
  recordHistoryAction_->setObjectName("RecordToHistory");
  recordHistoryAction_->setCheckable(true);
  recordHistoryAction_->setEnabled(false);  // until a history is open for recording
  // QAction::toggled also fires on setChecked from code, so checking it programmatically also
  // stores the choice in the settings.
  connect(recordHistoryAction_, &QAction::toggled, this, [this](bool on) {
    history_->SetRecordingWanted(on);
    settings_.SetHistoryRecording(on);
  });
  file->addSeparator();
  // Adds Close Limits, which stays disabled until OnLimitsChanged finds active limits.
  AddLimitsActions(file);
  file->addSeparator();
  chartCommands_->AddActions(*file, QString());
  file->addSeparator();
  QAction* exit = file->addAction("E&xit");
  exit->setObjectName("MenuFileExit");
  connect(exit, &QAction::triggered, this, &MainWindow::Exit);
}

// Needs valuesDock_ and alarmsDock_, so it runs after BuildValuesDock and BuildLimits.
void MainWindow::BuildOtherMenus() {
  QMenu* tlm = menuBar()->addMenu("&TLM File");
  tlm->setObjectName("MnuSettings");
  QAction* csv = tlm->addAction("Write &CSV File");
  csv->setObjectName("WriteCSVFile");
  connect(csv, &QAction::triggered, exports_, &ExportCommands::WriteCsvFile);
  QAction* tlmFile = tlm->addAction("Write &TLM File");
  tlmFile->setObjectName("WriteTLMFile");
  connect(tlmFile, &QAction::triggered, exports_, &ExportCommands::WriteTlmFile);
  tlm->addSeparator();
  QAction* csvEach = tlm->addAction(tr("Write CSV of &Each Type"));
  csvEach->setObjectName("WriteCSVEachType");
  connect(csvEach, &QAction::triggered, exports_, &ExportCommands::WriteCsvOfEachType);

  QMenu* view = menuBar()->addMenu(tr("&View"));
  view->setObjectName("MnuView");
  // The dock's own toggle action stays checked in step with the dock's visibility, including when
  // the dock's close button hides it.
  QAction* showValues = valuesDock_->toggleViewAction();
  showValues->setText(tr("&Values"));
  showValues->setObjectName("ViewValues");
  view->addAction(showValues);
  QAction* showHistory = view->addAction(tr("&History"));
  showHistory->setObjectName("ViewHistory");
  showHistory->setShortcut(QKeySequence(tr("Ctrl+H")));
  connect(showHistory, &QAction::triggered, this, &MainWindow::ShowHistory);
  AddAlarmsAction(view);

  // Added straight to the menu bar, so clicking the title runs ShowAbout with no dropdown.
  QAction* info = menuBar()->addAction("&Info");
  info->setObjectName("MnuInfo");
  connect(info, &QAction::triggered, this, &MainWindow::ShowAbout);
}

// The files opened last, newest first, numbered for the keyboard; each loads as if chosen.
void MainWindow::FillRecentMenu() {
  if (!recentMenu_) return;
  recentMenu_->clear();
  const QStringList recent = settings_.RecentFiles();
  for (int i = 0; i < recent.size(); ++i) {
    const QString& path = recent[i];
    // The first nine entries get keyboard numbers one to nine, e.g. i = 2 gives "&3 "; from i = 9
    // on, each label starts with "1&0 ", with 0 as the mnemonic.
    const QString number = i < 9 ? QStringLiteral("&%1 ").arg(i + 1) : QStringLiteral("1&0 ");
    QAction* entry = recentMenu_->addAction(number + QDir::toNativeSeparators(path));
    entry->setToolTip(path);
    // The path is captured by value, so each entry keeps its own file after the list goes out of
    // scope.
    connect(entry, &QAction::triggered, this, [this, path] { loader_->LoadPaths({path}); });
  }
  // An empty history leaves the submenu greyed out rather than showing nothing.
  recentMenu_->setEnabled(!recent.isEmpty());
}

// The Info menu's window.
void MainWindow::ShowAbout() {
  // Built on first use and reused afterwards; being non-modal, it leaves the main window usable
  // while open.
  if (!about_) {
    about_ = new AboutWindow(this);
    about_->setObjectName("Info");
    about_->setModal(false);
  }
  about_->show();
  // raise and activateWindow bring an already open window to the front rather than leaving it
  // hidden behind.
  about_->raise();
  about_->activateWindow();
}

// Files dropped on the window are loaded as File > Open loads them.
void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  // Drags without URLs are not accepted, so the cursor shows that they cannot be dropped.
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
  QStringList paths;
  for (const QUrl& url : event->mimeData()->urls()) {
    // Only local files are kept; if no local file remains, the drop is left unaccepted and nothing
    // loads.
    if (url.isLocalFile()) paths.push_back(url.toLocalFile());
  }
  if (paths.isEmpty()) return;
  event->acceptProposedAction();
  loader_->LoadPaths(paths);
}

}  // namespace kestrova
