// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's part in limits and alarms: the menu entries, the frames on the value
// boxes, the Values panel's state column, the chart's bands, the Alarms panel, and the
// attention a new red gets in a live session. Without a limits file none of it shows.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QRadioButton>
#include <QScrollBar>
#include <QSystemTrayIcon>
#include <QTimer>

#include "app/artwork.h"
#include "app/main_window.h"
#include "chart/chart_area.h"
#include "chart/limit_bands.h"
#include "commands/live_command.h"
#include "commands/load_command.h"
#include "history/history_feed.h"
#include "limits/limits_controller.h"
#include "limits/value_box_marks.h"
#include "panel/parameter_panel.h"
#include "panel/values_table.h"
#include "text/number_text.h"
#include "views/alarms_panel.h"
#include "views/view_feed.h"

namespace kestrova {

namespace {

// A message box lists this many faults of a limits file; the debug tab has all of them.
constexpr int kFaultsInDialog = 12;

}  // namespace

void MainWindow::BuildLimits() {
  limits_ = new LimitsController(workspace_.state, this);
  // Acknowledged alarms are kept in the window's history file.
  limits_->SetAckStore([this] { return history_->Store(); });
  boxMarks_ = new ValueBoxMarks(*panel_, this);
  bands_ = new LimitBands(*chart_);

  alarmsPanel_ = new AlarmsPanel();
  alarmsPanel_->SetDecimalSeparator(workspace_.decimalSeparator);
  alarmsDock_ = new QDockWidget(tr("Alarms"), this);
  alarmsDock_->setObjectName("alarmsDock");
  alarmsDock_->setWidget(alarmsPanel_);
  addDockWidget(Qt::BottomDockWidgetArea, alarmsDock_);
  alarmsDock_->hide();
  connect(alarmsDock_, &QDockWidget::visibilityChanged, this, [this](bool visible) {
    if (!visible) return;
    ShowLimitStates();
    QTimer::singleShot(0, this, &MainWindow::KeepOnScreen);
  });
  connect(alarmsPanel_, &AlarmsPanel::AcknowledgeRequested, limits_,
          &LimitsController::Acknowledge);
  connect(alarmsPanel_, &AlarmsPanel::AcknowledgeAllRequested, limits_,
          &LimitsController::AcknowledgeAll);
  connect(alarmsPanel_, &AlarmsPanel::ParameterChosen, this, [this](int index) {
    panel_->Selector(index)->setChecked(true);
    SelectParameter(index);
  });

  // Each load and session starts its states anew; what it reads goes through the limits.
  connect(loader_, &LoadCommand::Resetting, limits_, [this] { limits_->Begin(false); });
  connect(live_, &LiveCommand::Resetting, limits_, [this] { limits_->Begin(true); });
  connect(live_, &LiveCommand::Ended, limits_, &LimitsController::EndLive);
  connect(loader_, &LoadCommand::Finished, this, [this] {
    if (!limits_->Active() || !limits_->Monitor()) return;
    // A load is listed, never announced: a line on the debug tab.
    int red = 0;
    const std::vector<Alarm> alarms = limits_->Monitor()->Alarms();
    for (const Alarm& a : alarms) red += a.state == LimitState::kRed ? 1 : 0;
    views_->AddNote(tr("limits: %1 parameters out of limits at the end (%2 red, %3 yellow); "
                       "View → Alarms lists them")
                        .arg(alarms.size())
                        .arg(red)
                        .arg(static_cast<int>(alarms.size()) - red));
    views_->Flush(true);
  });
  connect(limits_, &LimitsController::LimitsChanged, this, &MainWindow::OnLimitsChanged);
  connect(limits_, &LimitsController::StatesChanged, this, &MainWindow::ShowLimitStates);
  connect(limits_, &LimitsController::Attention, this, &MainWindow::RaiseAttention);
  connect(limits_, &LimitsController::Note, this, [this](const QString& text) {
    views_->AddNote(text);
    views_->Flush(true);
    SetStatus(text);
  });
}

void MainWindow::AddLimitsActions(QMenu* file) {
  QAction* open = file->addAction(tr("Open &Limits…"));
  open->setObjectName("OpenLimits");
  connect(open, &QAction::triggered, this, &MainWindow::ChooseLimitsFile);
  closeLimitsAction_ = file->addAction(tr("Close Li&mits"));
  closeLimitsAction_->setObjectName("CloseLimits");
  closeLimitsAction_->setEnabled(false);
  connect(closeLimitsAction_, &QAction::triggered, limits_, &LimitsController::Close);
}

void MainWindow::AddAlarmsAction(QMenu* view) {
  QAction* showAlarms = alarmsDock_->toggleViewAction();
  showAlarms->setText(tr("&Alarms"));
  showAlarms->setObjectName("ViewAlarms");
  view->addAction(showAlarms);
}

void MainWindow::ChooseLimitsFile() {
  QString folder = QFileInfo(limits_->File()).absolutePath();
  if (limits_->File().isEmpty()) folder = QFileInfo(LimitsController::DefaultFile()).absolutePath();
  const QString path = QFileDialog::getOpenFileName(
      this, tr("Open Limits"), folder, tr("Limits files (*.yaml *.yml);;All Files (*)"));
  if (!path.isEmpty()) OpenLimitsFile(path);
}

bool MainWindow::OpenLimitsFile(const QString& path, bool tellInDialog) {
  QStringList problems;
  const QString name = QDir::toNativeSeparators(path);
  if (limits_->Open(path, problems)) {
    SetStatus(tr("Limits from %1").arg(name));
    return true;
  }
  // Refused whole: nothing of it is used, and the limits in use (if any) stay.
  for (const QString& p : problems) views_->AddNote(p);
  views_->AddNote(tr("%1: limits not used").arg(name));
  views_->Flush(true);
  SetStatus(tr("%1: limits not used, %2 (see the debug tab)")
                .arg(name, QString::fromStdString(CountText(static_cast<long long>(problems.size()),
                                                            "fault", "faults"))));
  if (tellInDialog) {
    QStringList shown = problems.mid(0, kFaultsInDialog);
    if (problems.size() > kFaultsInDialog) {
      shown << tr("… and %1 more (all of them on the debug tab)")
                   .arg(problems.size() - kFaultsInDialog);
    }
    QMessageBox box(
        QMessageBox::Warning, tr("Open Limits"),
        tr("%1 is not used: it has %2. Nothing of it was applied.")
                .arg(name, QString::fromStdString(CountText(static_cast<long long>(problems.size()),
                                                            "fault", "faults"))) +
            "\n\n" + shown.join('\n'),
        QMessageBox::Ok, this);
    box.exec();
  }
  return false;
}

void MainWindow::OpenStartupLimits() {
  QStringList problems;
  if (limits_->OpenAtStart(problems)) {
    if (limits_->Active()) views_->AddNote(tr("limits from %1").arg(limits_->File()));
    views_->Flush(true);
    return;
  }
  // No dialog at start: the debug tab and the status line tell.
  for (const QString& p : problems) views_->AddNote(p);
  views_->AddNote(tr("limits not used"));
  views_->Flush(true);
  SetStatus(
      tr("The limits file has %1 faults and is not used (see the debug tab)").arg(problems.size()));
}

void MainWindow::OnLimitsChanged() {
  const bool active = limits_->Active();
  closeLimitsAction_->setEnabled(active);
  alarmsPanel_->SetLimitsFile(limits_->File());
  // Beacons beyond full stores are decoded only for the limits.
  if (active) {
    views_->SetBeaconObserver([this](int type, const TelemetryRecord& record, bool stored) {
      limits_->OnBeacon(type, record, stored);
    });
    values_->SetLimitSource(
        [this](int index) -> const LimitMark& { return marks_[static_cast<std::size_t>(index)]; });
    bands_->SetSource(
        [this](int index) { return limits_->ChartLimits(index, chartFrame_->Spacecraft()); });
  } else {
    views_->SetBeaconObserver({});
    values_->SetLimitSource({});
    bands_->SetSource({});
    marks_ = {};
    boxMarks_->Clear();
  }
  ShowLimitStates();
}

void MainWindow::ShowLimitMarks(const RecordSelection& selection, int n) {
  if (!limits_ || !limits_->Active()) return;
  marks_ = limits_->MarksAt(selection, n, workspace_.decimalSeparator);
  boxMarks_->Show(marks_);
}

// New states: the marks of the record shown, the Values table, the bands and the alarms.
void MainWindow::ShowLimitStates() {
  if (limits_->Active()) {
    ShowLimitMarks(Selection(), recordBrowser_->value());
    values_->Refresh();
    bands_->Update();
  }
  if (alarmsDock_->isVisible()) {
    alarmsPanel_->SetAlarms(limits_->Monitor() ? limits_->Monitor()->Alarms()
                                               : std::vector<Alarm>());
  }
}

// A new red in a live session: the status line says it, the taskbar entry asks for a look,
// and a desktop with a notification area shows a notification.
void MainWindow::RaiseAttention(const QString& text) {
  SetStatus(text);
  QApplication::alert(this);
  if (!QSystemTrayIcon::isSystemTrayAvailable() || !QSystemTrayIcon::supportsMessages()) return;
  if (!tray_) {
    tray_ = new QSystemTrayIcon(QIcon(ProgramIcon(64)), this);
    tray_->setToolTip("Kestrova");
  }
  tray_->show();
  tray_->showMessage("Kestrova", text, QSystemTrayIcon::Critical,
                     LimitsController::kNotificationMs);
  // The icon is there for the message only.
  QTimer::singleShot(LimitsController::kNotificationMs + 1000, tray_, &QSystemTrayIcon::hide);
}

}  // namespace kestrova
