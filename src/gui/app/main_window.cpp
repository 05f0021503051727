// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTimer>
#include <functional>

#include "app/artwork.h"
#include "chart/chart_area.h"
#include "chart/chart_controller.h"
#include "commands/chart_commands.h"
#include "commands/live_command.h"
#include "commands/load_command.h"
#include "history/history_feed.h"
#include "limits/limits_controller.h"
#include "panel/parameter_panel.h"
#include "panel/record_header.h"
#include "panel/values_table.h"
#include "presentation/panel_layout.h"
#include "views/view_feed.h"

namespace kestrova {

namespace {

constexpr QRgb kWindowGrey = qRgb(240, 240, 240);  // the client area's background
constexpr int kBrowserDefaultMaximum = 32767;

char DecimalSeparatorOf(const QLocale& locale) {
  const QString point = locale.decimalPoint();
  if (point.size() == 1 && point[0].unicode() < 0x80) return static_cast<char>(point[0].unicode());
  return '.';
}

}  // namespace

MainWindow::MainWindow(const StartupSettings& settings, QWidget* parent)
    : QMainWindow(parent),
      imagePath_(settings.imagePath),
      tracker_(std::make_unique<KeyStateTracker>()),
      keys_(tracker_.get()) {
  workspace_.decimalSeparator = DecimalSeparatorOf(QLocale());
  setWindowTitle("Kestrova");
  setWindowIcon(QIcon(ProgramIcon(64)));
  setAcceptDrops(true);
  QWidget* client = BuildClientArea();
  BuildTabs(client);
  BuildChartArea(client);
  BuildStatusRow(client);
  BuildCommands();
  BuildValuesDock();
  BuildLimits();
  BuildFileMenu();
  BuildOtherMenus();
  layout_.Attach(client);
  layout_.Apply(client->size());
  panel_->InitParameterCatalogue();
  screenshotButton_->setVisible(settings.screenshotVisible);
  // What conf.ini held that set nothing, so a misspelt key does not go unnoticed.
  for (const QString& note : settings.notes) views_->AddNote(note);
  tabs_->setCurrentIndex(0);
  resize(sizeHint());
}

MainWindow::~MainWindow() = default;

QWidget* MainWindow::BuildClientArea() {
  QWidget* client = MakeClientArea(this, [this](QSize size) { layout_.Apply(size); });
  client->setMinimumSize(ClientLayoutMinimum());
  client->setAutoFillBackground(true);
  QPalette grey = client->palette();
  grey.setColor(QPalette::Window, QColor::fromRgb(kWindowGrey));
  client->setPalette(grey);
  QFont small = client->font();
  small.setPointSizeF(8);
  client->setFont(small);
  setCentralWidget(client);
  return client;
}

// The six tabs: the parameter panel on the first three, the payload views, the frame log;
// and the header that tells whose record the panel shows.
void MainWindow::BuildTabs(QWidget* client) {
  tabs_ = new QTabWidget(client);
  tabs_->setObjectName("SSTab1");
  QWidget* pages[6];
  const char* titles[6] = {"OBC/ADCS",      "EPS",     "GSSB/TTC/ Temps",
                           "PL AISTECHSAT", "PL LUME", "debug"};
  for (int i = 0; i < 6; ++i) {
    pages[i] = new QWidget();
    tabs_->addTab(pages[i], titles[i]);
  }
  panel_ = new ParameterPanel(pages[0], pages[1], pages[2], client);
  connect(panel_, &ParameterPanel::Clicked, this, &MainWindow::SelectParameter);
  connect(panel_, &ParameterPanel::Clicked, this, &MainWindow::FollowInHistory);
  header_ = std::make_unique<RecordHeader>(client, pages[0]);

  QPlainTextEdit* payloadHex = MakeView(pages[3], "Text3");
  QPlainTextEdit* payloadText = MakeView(pages[3], "Text6");
  QPalette green = payloadText->palette();
  green.setColor(QPalette::Text, QColor(0, 128, 0));
  payloadText->setPalette(green);
  MakeView(pages[4], "Text7");
  QPlainTextEdit* frameLog = MakeView(pages[5], "Text5");
  summaryList_ = new QListWidget(pages[5]);
  summaryList_->setObjectName("List1");
  views_ = std::make_unique<ViewFeed>(frameLog, payloadHex, payloadText);
  // Views held back while out of sight during a load get their text once they are shown.
  connect(tabs_, &QTabWidget::currentChanged, this, [this] {
    views_->Flush(true);
    if (!parameterSelected_ && recordBrowser_) ShowRecord(recordBrowser_->value());
  });
}

void MainWindow::BuildChartArea(QWidget* client) {
  chartFrame_ = new ChartArea(client, workspace_.state);
  chart_ = chartFrame_->Chart();
  charts_ = chartFrame_->Controller();
  connect(chartFrame_, &ChartArea::BarsClicked, this,
          [this] { charts_->BarsToggled(selectedParameter_); });
  connect(chartFrame_, &ChartArea::SpacecraftChosen, this, &MainWindow::OnSpacecraftChosen);
  connect(chart_, &TelemetryChart::PointChosen, this, &MainWindow::OnChartPointChosen);
}

// The screenshot button, the status line, the record counter and the record browser.
void MainWindow::BuildStatusRow(QWidget* client) {
  screenshotButton_ = new QPushButton("S", client);
  screenshotButton_->setObjectName("Command1");
  statusLine_ = MakeFlatBox(client, "Text4");
  QPalette greyText = statusLine_->palette();
  greyText.setColor(QPalette::Text, QColor(128, 128, 128));
  statusLine_->setPalette(greyText);
  recordCounter_ = MakeFlatBox(client, "Text2");
  recordCounter_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  recordBrowser_ = new QScrollBar(Qt::Horizontal, client);
  recordBrowser_->setObjectName("HScroll1");
  recordBrowser_->setRange(1, kBrowserDefaultMaximum);
  recordBrowser_->setSingleStep(1);
  recordBrowser_->setPageStep(1);
  recordBrowser_->setValue(1);
  connect(recordBrowser_, &QScrollBar::valueChanged, this, &MainWindow::OnBrowserMoved);
}

void MainWindow::BuildCommands() {
  loader_ = new LoadCommand(workspace_, *views_, this);
  connect(loader_, &LoadCommand::Resetting, this, &MainWindow::ResetPanel);
  connect(loader_, &LoadCommand::StatusChanged, this, &MainWindow::SetStatus);
  connect(loader_, &LoadCommand::FileRead, this, &MainWindow::SelectFirstShown);
  connect(loader_, &LoadCommand::SummaryLine, summaryList_,
          [this](const QString& line) { summaryList_->addItem(line); });
  connect(loader_, &LoadCommand::Finished, charts_, &ChartController::DrawPending);
  BuildHistoryFeed();
  connect(loader_, &LoadCommand::Finished, this, [this] {
    settings_.AddRecentFiles(loader_->ChosenFiles());
    FillRecentMenu();
    NoteInputScope();
    OfferHistory();
  });

  exports_ = new ExportCommands(workspace_, *this, imagePath_, this);
  connect(exports_, &ExportCommands::StatusChanged, this, &MainWindow::SetStatus);
  connect(screenshotButton_, &QPushButton::clicked, exports_, &ExportCommands::SaveScreenshot);

  chart_->SetDecimalSeparator(workspace_.decimalSeparator);
  chartCommands_ = new ChartCommands(workspace_, *chart_, this);
  connect(chartCommands_, &ChartCommands::StatusChanged, this, &MainWindow::SetStatus);
  BuildLiveCommand();
  charts_->SetBusySource([this] { return loader_->Loading() || live_->Active(); });
}

// "Values": every parameter of the shown record, off until the View menu shows it.
void MainWindow::BuildValuesDock() {
  values_ = new ValuesTable(*panel_);
  valuesDock_ = new QDockWidget(tr("Values"), this);
  valuesDock_->setObjectName("valuesDock");
  valuesDock_->setWidget(values_);
  valuesDock_->setMinimumWidth(430);  // caption, value, unit and type in view
  addDockWidget(Qt::RightDockWidgetArea, valuesDock_);
  valuesDock_->hide();
  connect(values_, &ValuesTable::ParameterChosen, this, [this](int index) {
    panel_->Selector(index)->setChecked(true);
    SelectParameter(index);
    FollowInHistory(index);
  });
  // The dock widens the window; it must not push it past its screen's edge.
  connect(valuesDock_, &QDockWidget::visibilityChanged, this, [this](bool visible) {
    if (visible) QTimer::singleShot(0, this, &MainWindow::KeepOnScreen);
  });
}

// A new load or session: captions again, empty values, a chart that starts anew.
void MainWindow::ResetPanel() {
  panel_->InitParameterCatalogue();
  panel_->ClearValues();
  values_->Refresh();
  chart_->ResetZoom();
}

// After each file of a load, and when a session starts without a chart: parameter 9
// selected, which shows the panel and its chart.
void MainWindow::SelectFirstShown() {
  panel_->Selector(kFirstShownParameter)->setChecked(true);
  SelectParameter(kFirstShownParameter);
}

void MainWindow::SetStatus(const QString& text) {
  if (historyOffer_) {
    statusLine_->removeAction(historyOffer_);
    delete historyOffer_;
    historyOffer_ = nullptr;
  }
  statusLine_->setText(text);
}

QStringList MainWindow::PanelValueTexts() const {
  return panel_->TlmTexts(Selection(), recordBrowser_->value(), workspace_.decimalSeparator);
}

QImage MainWindow::CaptureWindow() {
  chartFrame_->SetBoxesHidden(true);
  screenshotButton_->hide();
  QApplication::processEvents();
  const QImage picture = centralWidget()->grab().toImage();
  chartFrame_->SetBoxesHidden(false);
  screenshotButton_->show();
  return picture;
}

void MainWindow::SelectParameter(int index) {
  if (BeaconTypeOf(index) == 0) return;
  // A Ctrl-click that the chart cannot take changes nothing but the status line.
  const bool control = keys_->Query(TrackedKey::kControl) < 0;
  if (control) {
    const OverlayVerdict verdict = charts_->Judge(index);
    if (verdict == OverlayVerdict::kFull || verdict == OverlayVerdict::kNoAxisForUnit) {
      SetStatus(ChartController::RefusalText(verdict, index));
      panel_->Selector(selectedParameter_)->setChecked(true);
      return;
    }
  }
  selectedParameter_ = index;
  parameterSelected_ = true;

  const QString caption = panel_->Selector(index)->text();
  const QString unit = panel_->UnitLabel(index)->text();
  chartFrame_->ShowCaption(caption, unit);

  panel_->MarkSelection(index);

  // The new maximum may move the position; the counter and the panel follow right below,
  // so the move's own handling would only do the same work twice.
  {
    const QSignalBlocker block(recordBrowser_);
    recordBrowser_->setMaximum(std::max(Selection().Count(BeaconTypeOf(index)), 1));
  }
  UpdateCounter();
  ShowRecord(recordBrowser_->value());
  values_->SetSelectedParameter(index);

  const std::int16_t shift = keys_->Query(TrackedKey::kShift);
  const std::int16_t right = keys_->Query(TrackedKey::kRightButton);
  constexpr std::int16_t kNewlyDown = -32767;
  if (shift == kNewlyDown || right == kNewlyDown) {
    if (const auto first = TriadFirst(index)) DrawTriadChart(*first, *first + 1, *first + 2);
  } else if (!control || charts_->AddToOverlay(index) == OverlayVerdict::kNewChart) {
    DrawTrendChart(index);
  }
}

void MainWindow::RedrawChart() { charts_->Redraw(); }

void MainWindow::SetTimeAxis(TimeAxis axis) { chartFrame_->SetTimeAxis(axis); }

void MainWindow::SetSpacecraft(std::optional<int> spacecraftId) {
  chartFrame_->SetSpacecraft(spacecraftId);
  OnSpacecraftChosen();
}

RecordSelection MainWindow::Selection() const {
  return RecordSelection(workspace_.state, chartFrame_->Spacecraft());
}

// Another spacecraft (or all): the browser steps through its records of the selected type,
// from its first; the controller has drawn the chart already.
void MainWindow::OnSpacecraftChosen() {
  if (!parameterSelected_) return;
  {
    const QSignalBlocker block(recordBrowser_);
    recordBrowser_->setMaximum(std::max(Selection().Count(BeaconTypeOf(selectedParameter_)), 1));
    recordBrowser_->setValue(1);
  }
  UpdateCounter();
  ShowRecord(recordBrowser_->value());
}

// A point picked on the chart: the browser goes to its record when it is of the type the
// browser steps through.
void MainWindow::OnChartPointChosen(int row) {
  const auto& rows = chart_->Rows();
  if (row < 0 || row >= std::ssize(rows) || !parameterSelected_) return;
  const TelemetryChart::Row& r = rows[static_cast<std::size_t>(row)];
  if (r.type == BeaconTypeOf(selectedParameter_) && r.record > 0)
    recordBrowser_->setValue(r.record);
}

void MainWindow::OnBrowserMoved(int position) {
  UpdateCounter();
  ShowRecord(position);
}

void MainWindow::UpdateCounter() {
  const int count = Selection().Count(BeaconTypeOf(selectedParameter_));
  recordCounter_->setText(QStringLiteral("#%1 / %2").arg(recordBrowser_->value()).arg(count));
}

void MainWindow::ShowRecord(int n) {
  const RecordSelection selection = Selection();
  panel_->ShowValues(selection, n, workspace_.decimalSeparator);
  ShowLimitMarks(selection, n);
  values_->Refresh();
  header_->Show(selection, HeaderType(), n);
  chart_->SetMarkedRecord(parameterSelected_ ? BeaconTypeOf(selectedParameter_) : 0, n);
}

// The beacon type the user is looking at: that of the selected parameter, or before any
// selection the first type shown on the current tab.
int MainWindow::HeaderType() const {
  if (parameterSelected_) return BeaconTypeOf(selectedParameter_);
  constexpr Tab kPanelTabs[] = {Tab::kObcAdcs, Tab::kEps, Tab::kGssbTtcTemps};
  const int tab = tabs_->currentIndex();
  return tab >= 0 && tab < std::ssize(kPanelTabs) ? FirstTypeOnTab(kPanelTabs[tab]) : 1;
}

void MainWindow::DrawTrendChart(int index) { charts_->DrawTrend(index); }

void MainWindow::DrawTriadChart(int first, int second, int third) {
  charts_->DrawTriad(first, second, third);
}

void MainWindow::SetWindowStateFile(const QString& path) {
  settings_.SetFile(path);
  live_->SetSettingsFile(path);
  limits_->SetSettingsFile(path);
  FillRecentMenu();
}

bool MainWindow::RestoreWindowState() {
  const bool placed = settings_.Restore(*this);
  if (placed) KeepOnScreen();
  return placed;
}

void MainWindow::SaveWindowState() { settings_.Save(*this); }

void MainWindow::FitToScreen() { FitOnScreen(*this); }

void MainWindow::KeepOnScreen() { MoveOntoScreen(*this); }

void MainWindow::Exit() { close(); }

void MainWindow::closeEvent(QCloseEvent* event) {
  SaveWindowState();
  limits_->FlushAcks(2000);
  live_->Disconnect();
  loader_->Abort();
  event->accept();
  QApplication::exit(0);
}

}  // namespace kestrova
