// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSettings>
#include <QSignalBlocker>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTabWidget>
#include <algorithm>
#include <functional>

#include "app/about_window.h"
#include "app/artwork.h"
#include "commands/chart_commands.h"
#include "commands/live_command.h"
#include "commands/load_command.h"
#include "config/conf_ini.h"
#include "live_session.h"
#include "panel/parameter_panel.h"
#include "panel/twips.h"
#include "panel/values_table.h"
#include "presentation/chart_rules.h"
#include "presentation/panel_layout.h"
#include "telemetry/beacon_layouts.h"
#include "text/number_text.h"
#include "views/frame_text.h"
#include "views/view_feed.h"

namespace kestrova {

namespace {

constexpr QRgb kWindowGrey = qRgb(240, 240, 240);
constexpr int kBrowserDefaultMaximum = 32767;
constexpr int kChartPeriodMs = 200;
// While a live session runs, the panel shows new beacons at most this often: soon enough to
// look immediate, seldom enough to leave the window time to respond at 1000 beacons a second.
constexpr int kLivePanelPeriodMs = 40;
// The client area of the twip layout, 12255 x 11970 twips: the window's size at start. It may
// grow; it may shrink down to a chart frame of kLeastChartFrameHeight.
const QSize kClientSize(Px(12255), Px(11970));
constexpr int kLeastChartFrameHeight = 160;
constexpr int kTimeAxisBoxWidth = 104;

// The client area tells the window when its size changes, so that the chart frame, the views
// and the status row follow.
class ClientArea : public QWidget {
 public:
  ClientArea(QWidget* parent, std::function<void(QSize)> resized)
      : QWidget(parent), resized_(std::move(resized)) {}
  QSize sizeHint() const override { return kClientSize; }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    resized_(size());
  }

 private:
  std::function<void(QSize)> resized_;
};

// A rectangle of a tab page, given in twips from the top of the tab container.
QRect PageRect(int left, int top, int width, int height) {
  return TwipRect(left, top - kTabRowTwips, width, height);
}

QRect Grown(QRect r, int dw, int dh) {
  r.setWidth(r.width() + dw);
  r.setHeight(r.height() + dh);
  return r;
}

QString WithSeparator(const QString& folder) {
  QString path = QDir::toNativeSeparators(folder);
  if (!path.endsWith(QDir::separator())) path += QDir::separator();
  return path;
}

char DecimalSeparatorOf(const QLocale& locale) {
  const QString point = locale.decimalPoint();
  if (point.size() == 1 && point[0].unicode() < 0x80) return static_cast<char>(point[0].unicode());
  return '.';
}

QPlainTextEdit* MakeView(QWidget* parent, QRect geometry, const char* name) {
  auto* view = new QPlainTextEdit(parent);
  view->setObjectName(name);
  view->setGeometry(geometry);
  view->setLineWrapMode(QPlainTextEdit::NoWrap);
  // What the program appends and cuts away is no edit of the user's to undo; an undo
  // history would keep every cut line.
  view->setUndoRedoEnabled(false);
  view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setPointSizeF(8.25);
  font.setBold(true);
  view->setFont(font);
  return view;
}

QLabel* MakeLabel(QWidget* parent, QRect geometry, const char* name) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  label->setGeometry(geometry);
  return label;
}

QLineEdit* MakeFlatBox(QWidget* parent, QRect geometry, const char* name) {
  auto* box = new QLineEdit(parent);
  box->setObjectName(name);
  box->setGeometry(geometry);
  box->setReadOnly(true);
  box->setFrame(false);
  QPalette p = box->palette();
  p.setColor(QPalette::Base, QColor::fromRgb(kWindowGrey));
  box->setPalette(p);
  return box;
}

}  // namespace

StartupSettings ReadStartupSettings(const QString& programFolder) {
  StartupSettings settings;
  // Screenshots go beside the program where it may write there (a build or a portable
  // copy); an installed program writes them to the user's pictures folder.
  QString imageFolder = programFolder;
  if (!QFileInfo(programFolder).isWritable()) {
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!pictures.isEmpty()) imageFolder = pictures;
  }
  settings.imagePath = WithSeparator(imageFolder);

  QFile file(QDir(programFolder).filePath("conf.ini"));
  if (!file.exists()) {
    file.setFileName(QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
                         .filePath("conf.ini"));
  }
  if (!file.exists()) return settings;
  const QString path = QDir::toNativeSeparators(file.fileName());
  if (!file.open(QIODevice::ReadOnly)) {
    settings.notes << QObject::tr("%1 cannot be read: %2").arg(path, file.errorString());
    return settings;
  }
  constexpr qint64 kMaxBytes = 1 << 20;  // a settings file is small; read no more
  const QByteArray bytes = file.read(kMaxBytes);
  if (bytes.size() == kMaxBytes && !file.atEnd()) {
    settings.notes << QObject::tr("%1: only its first MiB is read").arg(path);
  }
  const ConfIniSettings conf = ParseConfIni(std::string_view(bytes.constData(), bytes.size()));
  if (conf.imagePath) settings.imagePath = QString::fromLocal8Bit(*conf.imagePath);
  if (conf.screenshotVisible) settings.screenshotVisible = *conf.screenshotVisible;
  for (const ConfIniIgnoredLine& line : conf.ignoredLines) {
    QString text =
        QString::fromLocal8Bit(line.text.data(), static_cast<qsizetype>(line.text.size()));
    for (QChar& c : text) {
      if (c.category() == QChar::Other_Control && c != '\t') c = QChar::ReplacementCharacter;
    }
    settings.notes << QObject::tr("%1, line %2, ignored (%3): %4")
                          .arg(path)
                          .arg(line.number)
                          .arg(QString::fromUtf8(ConfIniReasonText(line.reason)), text);
  }
  return settings;
}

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
  BuildHeader(client);
  BuildChartFrame(client);
  BuildStatusRow(client);
  BuildCommands();
  BuildValuesDock();
  BuildMenus();
  chartTimer_.setSingleShot(true);
  chartTimer_.setInterval(kChartPeriodMs);
  connect(&chartTimer_, &QTimer::timeout, this, &MainWindow::DrawPendingChart);
  panel_->InitParameterCatalogue();
  screenshotButton_->setVisible(settings.screenshotVisible);
  // What conf.ini held that set nothing, so a misspelt key does not go unnoticed.
  for (const QString& note : settings.notes) views_->AddNote(note);
  tabs_->setCurrentIndex(0);
  resize(sizeHint());
}

MainWindow::~MainWindow() = default;

QWidget* MainWindow::BuildClientArea() {
  auto* client = new ClientArea(this, [this](QSize size) { LayOutClientArea(size); });
  client->setObjectName("Form1");
  client->setMinimumSize(kClientSize.width(),
                         kClientSize.height() - Px(4695) + kLeastChartFrameHeight);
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

// The parameter panel and the header keep their size and place; what the window gains goes
// to the chart frame (both ways) and to the tabs' width, which the raw-frame views fill. The
// status row stays at the bottom, the record browser at the right.
void MainWindow::LayOutClientArea(QSize size) {
  if (!chartFrame_ || !recordBrowser_) return;  // still being built
  const int dw = std::max(0, size.width() - kClientSize.width());
  const int dh = size.height() - kClientSize.height();
  tabs_->setGeometry(Grown(TwipRect(120, 120, 12015, 6015), dw, 0));
  payloadHexView_->setGeometry(Grown(PageRect(120, 480, 11655, 2655), dw, 0));
  payloadTextView_->setGeometry(Grown(PageRect(120, 3240, 11655, 2655), dw, 0));
  lumePayloadView_->setGeometry(Grown(PageRect(120, 480, 11655, 5415), dw, 0));
  frameLogView_->setGeometry(Grown(PageRect(120, 480, 9975, 4815), dw, 0));
  summaryList_->setGeometry(PageRect(10200, 480, 1575, 2010).translated(dw, 0));

  chartFrame_->setGeometry(Grown(TwipRect(240, 6720, 11895, 4695), dw, dh));
  chart_->setGeometry(Grown(TwipRect(120, 240, 11655, 4335), dw, dh));
  const QRect box = TwipRect(11400, 4320, 450, 255).translated(dw, dh);
  barChartBox_->setGeometry(box);
  timeAxisBox_->setGeometry(box.left() - 4 - kTimeAxisBoxWidth, box.top() - 2, kTimeAxisBoxWidth,
                            box.height() + 4);
  chart_->SetLegendReserve(chart_->geometry().right() - timeAxisBox_->x() + 4);

  screenshotButton_->setGeometry(TwipRect(120, 11520, 495, 315).translated(0, dh));
  statusLine_->setGeometry(Grown(TwipRect(720, 11520, 8775, 285), dw, 0).translated(0, dh));
  recordCounter_->setGeometry(TwipRect(9720, 11520, 1095, 285).translated(dw, dh));
  recordBrowser_->setGeometry(TwipRect(10920, 11520, 1215, 375).translated(dw, dh));
}

// The six tabs: the parameter panel on the first three, the payload views, the frame log.
void MainWindow::BuildTabs(QWidget* client) {
  tabs_ = new QTabWidget(client);
  tabs_->setObjectName("SSTab1");
  tabs_->setGeometry(TwipRect(120, 120, 12015, 6015));
  QWidget* pages[6];
  const char* titles[6] = {"OBC/ADCS",      "EPS",     "GSSB/TTC/ Temps",
                           "PL AISTECHSAT", "PL LUME", "debug"};
  for (int i = 0; i < 6; ++i) {
    pages[i] = new QWidget();
    tabs_->addTab(pages[i], titles[i]);
  }
  panel_ = new ParameterPanel(pages[0], pages[1], pages[2], client);
  connect(panel_, &ParameterPanel::Clicked, this, &MainWindow::SelectParameter);
  swVersionLabel_ = MakeLabel(pages[0], PageRect(8040, 2640, 3735, 255), "Label4");

  payloadHexView_ = MakeView(pages[3], PageRect(120, 480, 11655, 2655), "Text3");
  payloadTextView_ = MakeView(pages[3], PageRect(120, 3240, 11655, 2655), "Text6");
  QPalette green = payloadTextView_->palette();
  green.setColor(QPalette::Text, QColor(0, 128, 0));
  payloadTextView_->setPalette(green);
  lumePayloadView_ = MakeView(pages[4], PageRect(120, 480, 11655, 5415), "Text7");
  frameLogView_ = MakeView(pages[5], PageRect(120, 480, 9975, 4815), "Text5");
  summaryList_ = new QListWidget(pages[5]);
  summaryList_->setObjectName("List1");
  summaryList_->setGeometry(PageRect(10200, 480, 1575, 2010));
  views_ = std::make_unique<ViewFeed>(frameLogView_, payloadHexView_, payloadTextView_);
  // Views held back while out of sight during a load get their text once they are shown.
  connect(tabs_, &QTabWidget::currentChanged, this, [this] {
    views_->Flush(true);
    if (!parameterSelected_ && recordBrowser_) UpdateHeader(recordBrowser_->value());
  });
}

// Time span, spacecraft, receive time and on-board time of the shown record.
void MainWindow::BuildHeader(QWidget* client) {
  timeSpanLabel_ = MakeLabel(client, TwipRect(360, 6240, 5535, 255), "Label3");
  QFont bold = timeSpanLabel_->font();
  bold.setBold(true);
  timeSpanLabel_->setFont(bold);
  spacecraftLabel_ = MakeLabel(client, TwipRect(6120, 6240, 2415, 300), "Label5");
  QFont larger = bold;
  larger.setPointSizeF(10);
  spacecraftLabel_->setFont(larger);
  spacecraftLabel_->setStyleSheet("color: blue");
  rxTimeLabel_ = MakeLabel(client, TwipRect(9000, 6240, 3135, 255), "Label10");
  obcTimeLabel_ = MakeLabel(client, TwipRect(9000, 6480, 3015, 255), "Label6");
}

void MainWindow::BuildChartFrame(QWidget* client) {
  chartFrame_ = new QGroupBox(client);
  chartFrame_->setObjectName("Frame1");
  chartFrame_->setGeometry(TwipRect(240, 6720, 11895, 4695));
  QFont bold = chartFrame_->font();
  bold.setBold(true);
  chartFrame_->setFont(bold);
  chart_ = new TelemetryChart(chartFrame_);
  chart_->setObjectName("MSChart1");
  chart_->setGeometry(TwipRect(120, 240, 11655, 4335));
  chart_->setFont(client->font());
  barChartBox_ = new QCheckBox("B", chartFrame_);
  barChartBox_->setObjectName("Check1");
  barChartBox_->setGeometry(TwipRect(11400, 4320, 450, 255));  // room for the "B"
  barChartBox_->setFont(client->font());
  barChartBox_->setChecked(true);
  barChartBox_->raise();
  connect(barChartBox_, &QCheckBox::clicked, this, &MainWindow::OnBarChartBoxClicked);

  // Beside "B": what the x axis counts. Records in store order are the default.
  timeAxisBox_ = new QComboBox(chartFrame_);
  timeAxisBox_->setObjectName("timeAxisBox");
  timeAxisBox_->addItems({tr("records"), tr("receive time"), tr("on-board time")});
  timeAxisBox_->setFont(client->font());
  timeAxisBox_->setToolTip(tr("x axis: one step per record, or the time of reception or on board"));
  const QRect box = barChartBox_->geometry();
  timeAxisBox_->setGeometry(box.left() - 4 - kTimeAxisBoxWidth, box.top() - 2, kTimeAxisBoxWidth,
                            box.height() + 4);
  timeAxisBox_->raise();
  connect(timeAxisBox_, &QComboBox::currentIndexChanged, this,
          [this](int choice) { SetTimeAxis(static_cast<TimeAxis>(choice)); });
  chart_->SetLegendReserve(chart_->geometry().right() - timeAxisBox_->x() + 4);
  connect(chart_, &TelemetryChart::Drawn, this, &MainWindow::OnChartDrawn);
}

// The screenshot button, the status line, the record counter and the record browser.
void MainWindow::BuildStatusRow(QWidget* client) {
  screenshotButton_ = new QPushButton("S", client);
  screenshotButton_->setObjectName("Command1");
  screenshotButton_->setGeometry(TwipRect(120, 11520, 495, 315));
  statusLine_ = MakeFlatBox(client, TwipRect(720, 11520, 8775, 285), "Text4");
  QPalette greyText = statusLine_->palette();
  greyText.setColor(QPalette::Text, QColor(128, 128, 128));
  statusLine_->setPalette(greyText);
  recordCounter_ = MakeFlatBox(client, TwipRect(9720, 11520, 1095, 285), "Text2");
  recordCounter_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  recordBrowser_ = new QScrollBar(Qt::Horizontal, client);
  recordBrowser_->setObjectName("HScroll1");
  recordBrowser_->setGeometry(TwipRect(10920, 11520, 1215, 375));
  recordBrowser_->setRange(1, kBrowserDefaultMaximum);
  recordBrowser_->setSingleStep(1);
  recordBrowser_->setPageStep(1);
  recordBrowser_->setValue(1);
  connect(recordBrowser_, &QScrollBar::valueChanged, this, &MainWindow::OnBrowserMoved);
}

void MainWindow::BuildCommands() {
  loader_ = new LoadCommand(workspace_, *views_, this);
  connect(loader_, &LoadCommand::Resetting, this, [this] {
    panel_->InitParameterCatalogue();
    panel_->ClearValues();
    values_->Refresh();
    chart_->ResetZoom();  // a new load is a new chart, not more of the old one
  });
  connect(loader_, &LoadCommand::StatusChanged, this, &MainWindow::SetStatus);
  connect(loader_, &LoadCommand::FileRead, this, &MainWindow::OnFileRead);
  connect(loader_, &LoadCommand::SummaryLine, summaryList_,
          [this](const QString& line) { summaryList_->addItem(line); });
  connect(loader_, &LoadCommand::Finished, this, &MainWindow::DrawPendingChart);

  exports_ = new ExportCommands(workspace_, *this, imagePath_, this);
  connect(exports_, &ExportCommands::StatusChanged, this, &MainWindow::SetStatus);
  connect(screenshotButton_, &QPushButton::clicked, exports_, &ExportCommands::SaveScreenshot);

  chart_->SetDecimalSeparator(workspace_.decimalSeparator);
  chartCommands_ = new ChartCommands(workspace_, *chart_, this);
  connect(chartCommands_, &ChartCommands::StatusChanged, this, &MainWindow::SetStatus);
  BuildLiveCommand();
}

// A live session and a load both fill the stores, so one refuses while the other runs.
void MainWindow::BuildLiveCommand() {
  live_ = new LiveCommand(workspace_, *views_, this);
  live_->SetRefusal([this] {
    return loader_->Loading() ? tr("A load is in progress; wait until it has finished.")
                              : QString();
  });
  loader_->SetRefusal([this] {
    return live_->Active() ? tr("Connected to a KISS server: disconnect before opening files.")
                           : QString();
  });
  connect(live_, &LiveCommand::Resetting, this, &MainWindow::OnLiveStarting);
  connect(live_, &LiveCommand::StatusChanged, this, &MainWindow::SetStatus);
  connect(live_, &LiveCommand::IndicatorChanged, this, &MainWindow::ShowLiveIndicator);
  connect(live_, &LiveCommand::FramesArrived, this, &MainWindow::ScheduleLiveRefresh);
  connect(live_, &LiveCommand::Ended, this, [this] {
    RefreshLive();
    DrawPendingChart();
  });
  liveRefreshTimer_.setSingleShot(true);
  connect(&liveRefreshTimer_, &QTimer::timeout, this, &MainWindow::RefreshLive);
}

// A new session starts from empty stores, with the browser on its newest record.
void MainWindow::OnLiveStarting() {
  panel_->InitParameterCatalogue();
  panel_->ClearValues();
  values_->Refresh();
  chart_->ResetZoom();
  liveDropped_.fill(0);
  {
    const QSignalBlocker block(recordBrowser_);
    recordBrowser_->setRange(1, 1);
    recordBrowser_->setValue(1);
  }
  liveSummary_.clear();
  for (int type = 1; type <= kBeaconTypeCount; ++type) {
    summaryList_->addItem(QStringLiteral("type %1: 0").arg(type));
    liveSummary_.push_back(summaryList_->item(summaryList_->count() - 1));
  }
  lastLiveRefresh_.invalidate();
  // The chart shown goes on with the session's beacons; with none shown yet, the session
  // starts on parameter 9, as a load ends on it.
  if (!shownChart_) {
    constexpr int kFirstShown = 9;
    panel_->Selector(kFirstShown)->setChecked(true);
    SelectParameter(kFirstShown);
  }
}

void MainWindow::ShowLiveIndicator(const QString& text) {
  if (!liveIndicator_) {
    liveIndicator_ = new QLabel(this);
    liveIndicator_->setObjectName("liveIndicator");
    statusBar()->addPermanentWidget(liveIndicator_);
    statusBar()->setSizeGripEnabled(true);
  }
  liveIndicator_->setText(text);
  const LiveCounters& c = live_->Session().Counters();
  liveIndicator_->setToolTip(
      tr("This session: %1 frames, %2 beacons, %3 errors (%4 failed connection attempts, %5 "
         "connections lost)")
          .arg(c.frames)
          .arg(c.beacons)
          .arg(c.Errors())
          .arg(c.failedAttempts)
          .arg(c.lostConnections));
  disconnectAction_->setEnabled(live_->Active());
}

void MainWindow::ScheduleLiveRefresh() {
  if (!lastLiveRefresh_.isValid() || lastLiveRefresh_.elapsed() >= kLivePanelPeriodMs) {
    RefreshLive();
  } else if (!liveRefreshTimer_.isActive()) {
    liveRefreshTimer_.start(kLivePanelPeriodMs - static_cast<int>(lastLiveRefresh_.elapsed()));
  }
}

// New beacons on the panel: a browser on the newest record follows the new ones; one the
// user moved back keeps its record while older ones drop out of a full store.
void MainWindow::RefreshLive() {
  liveRefreshTimer_.stop();
  lastLiveRefresh_.start();
  views_->Flush(true);
  const int type = GroupOf(selectedParameter_);
  const RecordStore& store = workspace_.state.Store(type);
  const int count = std::max(store.StoredCount(), 1);
  const int position = recordBrowser_->value();
  int next = std::max(count, 1);
  if (position < recordBrowser_->maximum()) {
    const std::int64_t droppedSince = store.Dropped() - liveDropped_[type - 1];
    next = static_cast<int>(std::clamp<std::int64_t>(position - droppedSince, 1, count));
  }
  for (int t = 1; t <= kBeaconTypeCount; ++t)
    liveDropped_[t - 1] = workspace_.state.Store(t).Dropped();
  {
    const QSignalBlocker block(recordBrowser_);
    recordBrowser_->setMaximum(count);
    recordBrowser_->setValue(next);
  }
  UpdateCounter();
  ShowRecord(next);
  for (std::size_t i = 0; i < liveSummary_.size(); ++i) {
    const RecordStore& s = workspace_.state.Store(static_cast<int>(i) + 1);
    QString line = QStringLiteral("type %1: %2").arg(i + 1).arg(s.Count());
    if (s.Dropped() > 0) line += QStringLiteral(" (%1 kept)").arg(s.StoredCount());
    liveSummary_[i]->setText(line);
  }
  RedrawChart();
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
  });
}

void MainWindow::BuildMenus() {
  QMenu* file = menuBar()->addMenu("&File");
  QAction* openAds = file->addAction("Open ADS File");
  openAds->setObjectName("MnuOpenADS");
  openAds->setVisible(false);
  openAds->setEnabled(false);
  QAction* open = file->addAction("&Open KISS File");
  open->setObjectName("MenuFileOpen");
  connect(open, &QAction::triggered, loader_, &LoadCommand::Run);
  QAction* connectLive = file->addAction(tr("Connect to &KISS Server…"));
  connectLive->setObjectName("ConnectKissServer");
  connectLive->setShortcut(QKeySequence(tr("Ctrl+K")));
  connect(connectLive, &QAction::triggered, live_, &LiveCommand::Connect);
  disconnectAction_ = file->addAction(tr("&Disconnect"));
  disconnectAction_->setObjectName("DisconnectKissServer");
  disconnectAction_->setShortcut(QKeySequence(tr("Ctrl+Shift+K")));
  disconnectAction_->setEnabled(false);
  connect(disconnectAction_, &QAction::triggered, live_, &LiveCommand::Disconnect);
  file->addSeparator();
  QAction* saveChart = file->addAction(tr("Save Chart &As…"));
  saveChart->setObjectName("SaveChartAs");
  connect(saveChart, &QAction::triggered, chartCommands_, &ChartCommands::SaveChartAs);
  QAction* copyChart = file->addAction(tr("Cop&y Chart"));
  copyChart->setObjectName("CopyChart");
  connect(copyChart, &QAction::triggered, chartCommands_, &ChartCommands::CopyChart);
  QAction* chartData = file->addAction(tr("Export Chart &Data…"));
  chartData->setObjectName("ExportChartData");
  connect(chartData, &QAction::triggered, chartCommands_, &ChartCommands::ExportChartData);
  file->addSeparator();
  QAction* exit = file->addAction("E&xit");
  exit->setObjectName("MenuFileExit");
  connect(exit, &QAction::triggered, this, &MainWindow::Exit);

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
  QAction* showValues = valuesDock_->toggleViewAction();
  showValues->setText(tr("&Values"));
  showValues->setObjectName("ViewValues");
  view->addAction(showValues);

  // The chart's own menu: what the File menu offers for it, and going back to the whole chart.
  QAction* resetZoom = new QAction(tr("&Reset Zoom"), chart_);
  resetZoom->setObjectName("ResetChartZoom");
  connect(resetZoom, &QAction::triggered, chart_, &TelemetryChart::ResetZoom);
  auto* separator = new QAction(chart_);
  separator->setSeparator(true);
  chart_->addActions({saveChart, copyChart, chartData, separator, resetZoom});
  chart_->setContextMenuPolicy(Qt::ActionsContextMenu);

  QAction* info = menuBar()->addAction("&Info");
  info->setObjectName("MnuInfo");
  connect(info, &QAction::triggered, this, &MainWindow::ShowAbout);
}

void MainWindow::SetStatus(const QString& text) { statusLine_->setText(text); }

QStringList MainWindow::PanelValueTexts() const {
  QStringList texts = panel_->ValueTexts();
  const int n = recordBrowser_->value();
  for (int i = 0; i < kParameterCount; ++i) {
    const RecordStore& store = workspace_.state.Store(GroupOf(i));
    if (n <= store.StoredCount()) continue;
    if (const TelemetryRecord* empty = store.Slot(n)) {
      texts[i] = QString::fromLatin1(FormatValue(i, empty->Values[i], workspace_.decimalSeparator));
    }
  }
  return texts;
}

QImage MainWindow::CaptureWindow() {
  barChartBox_->hide();
  screenshotButton_->hide();
  QApplication::processEvents();
  const QImage picture = centralWidget()->grab().toImage();
  barChartBox_->show();
  screenshotButton_->show();
  return picture;
}

// After each file of a load: parameter 9 selected, which shows the panel and its chart.
void MainWindow::OnFileRead() {
  constexpr int kSelectedAfterEachFile = 9;
  panel_->Selector(kSelectedAfterEachFile)->setChecked(true);
  SelectParameter(kSelectedAfterEachFile);
}

void MainWindow::ShowAbout() {
  if (!about_) {
    about_ = new AboutWindow(this);
    about_->setObjectName("Info");
    about_->setModal(false);
  }
  about_->show();
  about_->raise();
  about_->activateWindow();
}

void MainWindow::SelectParameter(int index) {
  if (GroupOf(index) == 0) return;
  selectedParameter_ = index;
  parameterSelected_ = true;

  const QString caption = panel_->Selector(index)->text();
  const QString unit = panel_->UnitLabel(index)->text();
  chartFrame_->setTitle(unit.isEmpty() ? caption : caption + " (" + unit + ")");

  panel_->MarkSelection(index);

  // The new maximum may move the position; the counter and the panel follow right below,
  // so the move's own handling would only do the same work twice.
  {
    const QSignalBlocker block(recordBrowser_);
    recordBrowser_->setMaximum(std::max(workspace_.state.Store(GroupOf(index)).StoredCount(), 1));
  }
  UpdateCounter();
  ShowRecord(recordBrowser_->value());

  values_->SetSelectedParameter(index);

  const std::int16_t shift = keys_->Query(TrackedKey::kShift);
  const std::int16_t right = keys_->Query(TrackedKey::kRightButton);
  const std::int16_t control = keys_->Query(TrackedKey::kControl);
  constexpr std::int16_t kNewlyDown = -32767;
  if (shift == kNewlyDown || right == kNewlyDown) {
    if (const auto first = TriadFirst(index)) DrawTriadChart(*first, *first + 1, *first + 2);
  } else if (control < 0 && AddToChart(index)) {  // Ctrl held: overlay
  } else {
    DrawTrendChart(index);
  }
}

bool MainWindow::AddToChart(int index) {
  if (!shownChart_ || shownChart_->type != GroupOf(index)) return false;
  std::vector<int> indexes = shownChart_->indexes;
  if (std::find(indexes.begin(), indexes.end(), index) != indexes.end()) return true;
  if (std::ssize(indexes) >= TelemetryChart::kMaxSeries) {
    SetStatus(tr("a chart shows at most %1 parameters").arg(TelemetryChart::kMaxSeries));
    return true;
  }
  QStringList units;
  for (int i : indexes) {
    const QString unit = QString::fromUtf8(Parameter(i).unit);
    if (!units.contains(unit)) units << unit;
  }
  const QString unit = QString::fromUtf8(Parameter(index).unit);
  if (units.size() >= 2 && !units.contains(unit)) {
    SetStatus(tr("%1 is not added: a chart has two value axes, and both are in use")
                  .arg(QString::fromUtf8(Parameter(index).caption)));
    return true;
  }
  indexes.push_back(index);
  RequestChart({GroupOf(index), ChartKind::kOverlay, std::move(indexes)});
  return true;
}

// "B": the trend of the selected parameter in the other style; an overlay stays an overlay.
void MainWindow::OnBarChartBoxClicked() {
  if (shownChart_ && shownChart_->kind == ChartKind::kOverlay) {
    RequestChart(*shownChart_);
  } else {
    DrawTrendChart(selectedParameter_);
  }
}

void MainWindow::RedrawChart() {
  if (shownChart_) RequestChart(*shownChart_);
}

void MainWindow::SetTimeAxis(TimeAxis axis) {
  if (timeAxisBox_->currentIndex() != static_cast<int>(axis)) {
    timeAxisBox_->setCurrentIndex(static_cast<int>(axis));
  }
  if (chart_->timeAxis() == axis) return;
  chart_->SetTimeAxis(axis);
  RedrawChart();
}

// Records whose time cannot be read stay off a time axis; the frame's tip says how many.
void MainWindow::OnChartDrawn() {
  const int skipped = chart_->SkippedRecords();
  QString tip;
  if (skipped == 1) {
    tip = tr("1 record left out: no receive time of the form YYYY-MM-DD HH:MM:SS");
  } else if (skipped > 1) {
    tip = tr("%1 records left out: no receive time of the form YYYY-MM-DD HH:MM:SS").arg(skipped);
  }
  chartFrame_->setToolTip(tip);
}

void MainWindow::RequestChart(ChartRequest request) {
  shownChart_ = request;
  pendingChart_ = std::move(request);
  if (!loader_->Loading() && !live_->Active()) {
    DrawPendingChart();
  } else if (!chartTimer_.isActive()) {
    chartTimer_.start();
  }
}

void MainWindow::DrawPendingChart() {
  chartTimer_.stop();
  if (!pendingChart_) return;
  const ChartRequest r = std::move(*pendingChart_);
  pendingChart_.reset();
  const auto records = workspace_.state.Store(r.type).Records();
  switch (r.kind) {
    case ChartKind::kTrend:
      chart_->DrawTrendChart(records, r.indexes[0], barChartBox_->isChecked());
      break;
    case ChartKind::kTriad:
      chart_->DrawTriadChart(records, r.indexes[0], r.indexes[1], r.indexes[2]);
      break;
    case ChartKind::kOverlay:
      chart_->DrawOverlayChart(records, r.indexes, barChartBox_->isChecked());
      break;
  }
}

void MainWindow::OnBrowserMoved(int position) {
  UpdateCounter();
  ShowRecord(position);
}

void MainWindow::UpdateCounter() {
  const int count = workspace_.state.Store(GroupOf(selectedParameter_)).StoredCount();
  recordCounter_->setText(QStringLiteral("#%1 / %2").arg(recordBrowser_->value()).arg(count));
}

void MainWindow::ShowRecord(int n) {
  panel_->ShowValues(workspace_.state, n, workspace_.decimalSeparator);
  values_->Refresh();
  UpdateHeader(n);
}

// The beacon type the user is looking at: that of the selected parameter, or before any
// selection the first type shown on the current tab.
int MainWindow::HeaderType() const {
  if (parameterSelected_) return GroupOf(selectedParameter_);
  const int tab = tabs_->currentIndex();
  constexpr Tab kPanelTabs[] = {Tab::kObcAdcs, Tab::kEps, Tab::kGssbTtcTemps};
  return tab >= 0 && tab < std::ssize(kPanelTabs) ? FirstTypeOnTab(kPanelTabs[tab]) : 1;
}

// The header tells of record n of the type the user is looking at; a type without that
// record leaves it empty.
void MainWindow::UpdateHeader(int n) {
  const RecordStore& store = workspace_.state.Store(HeaderType());
  const TelemetryRecord* record = store.Slot(n);
  if (!record) return;  // no slot beyond the store's capacity
  const auto records = store.Records();
  if (records.empty()) {
    timeSpanLabel_->clear();
  } else {
    timeSpanLabel_->setText("time span: " + FrameText(records.front().RxTimestamp) + " -> " +
                            FrameText(records.back().RxTimestamp));
  }
  if (n > store.StoredCount()) {
    swVersionLabel_->clear();
    rxTimeLabel_->clear();
    obcTimeLabel_->clear();
    spacecraftLabel_->clear();
    return;
  }
  swVersionLabel_->setText(FrameText(record->SwVersion));
  rxTimeLabel_->setText("RX Timestamp: " + FrameText(record->RxTimestamp));
  obcTimeLabel_->setText("OBC Timestamp: " + QString::fromLocal8Bit(record->ObcTimestamp));
  spacecraftLabel_->setText(QString::fromLatin1(SpacecraftName(record->SpacecraftId)));
}

void MainWindow::DrawTrendChart(int index) {
  if (GroupOf(index) == 0) return;
  RequestChart({GroupOf(index), ChartKind::kTrend, {index}});
}

void MainWindow::DrawTriadChart(int first, int second, int third) {
  if (GroupOf(selectedParameter_) == 0) return;
  RequestChart({GroupOf(selectedParameter_), ChartKind::kTriad, {first, second, third}});
}

void MainWindow::SetWindowStateFile(const QString& path) {
  windowStateFile_ = path;
  live_->SetSettingsFile(path);
}

bool MainWindow::RestoreWindowState() {
  if (windowStateFile_.isEmpty() || !QFileInfo::exists(windowStateFile_)) return false;
  QSettings settings(windowStateFile_, QSettings::IniFormat);
  const bool placed = restoreGeometry(settings.value("window/geometry").toByteArray());
  restoreState(settings.value("window/state").toByteArray());
  return placed;
}

void MainWindow::SaveWindowState() {
  if (windowStateFile_.isEmpty()) return;
  QSettings settings(windowStateFile_, QSettings::IniFormat);
  settings.setValue("window/geometry", saveGeometry());
  settings.setValue("window/state", saveState());
}

void MainWindow::Exit() {
  SaveWindowState();
  live_->Disconnect();
  loader_->Abort();
  QApplication::exit(0);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  SaveWindowState();
  live_->Disconnect();
  loader_->Abort();
  event->accept();
  QApplication::exit(0);
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
  QStringList paths;
  for (const QUrl& url : event->mimeData()->urls()) {
    if (url.isLocalFile()) paths.push_back(url.toLocalFile());
  }
  if (paths.isEmpty()) return;
  event->acceptProposedAction();
  loader_->LoadPaths(paths);
}

}  // namespace kestrova
