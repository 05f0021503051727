// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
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
#include <QSignalBlocker>
#include <QStandardPaths>
#include <QTabWidget>

#include "app/about_window.h"
#include "app/artwork.h"
#include "chart/telemetry_chart.h"
#include "commands/load_command.h"
#include "config/conf_ini.h"
#include "panel/parameter_panel.h"
#include "panel/twips.h"
#include "presentation/chart_rules.h"
#include "telemetry/beacon_layouts.h"
#include "views/frame_text.h"
#include "views/view_feed.h"

namespace kestrova {

namespace {

constexpr QRgb kWindowGrey = qRgb(240, 240, 240);
constexpr int kBrowserDefaultMaximum = 32767;
constexpr int kChartPeriodMs = 200;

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
  if (file.open(QIODevice::ReadOnly)) {
    const QByteArray bytes = file.read(1 << 20);  // a settings file is small; read no more
    const ConfIniSettings conf = ParseConfIni(std::string_view(bytes.constData(), bytes.size()));
    if (conf.imagePath) settings.imagePath = QString::fromLocal8Bit(*conf.imagePath);
    if (conf.screenshotVisible) settings.screenshotVisible = *conf.screenshotVisible;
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
  BuildMenus();
  chartTimer_.setSingleShot(true);
  chartTimer_.setInterval(kChartPeriodMs);
  connect(&chartTimer_, &QTimer::timeout, this, &MainWindow::DrawPendingChart);
  panel_->InitParameterCatalogue();
  screenshotButton_->setVisible(settings.screenshotVisible);
  tabs_->setCurrentIndex(0);
}

MainWindow::~MainWindow() = default;

QWidget* MainWindow::BuildClientArea() {
  auto* client = new QWidget(this);
  client->setObjectName("Form1");
  client->setFixedSize(Px(12255), Px(11970));
  client->setAutoFillBackground(true);
  QPalette grey = client->palette();
  grey.setColor(QPalette::Window, QColor::fromRgb(kWindowGrey));
  client->setPalette(grey);
  QFont small = client->font();
  small.setPointSizeF(8);
  client->setFont(small);
  setCentralWidget(client);
  layout()->setSizeConstraint(QLayout::SetFixedSize);
  return client;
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
  auto onPage = [](int left, int top, int width, int height) {
    return TwipRect(left, top - kTabRowTwips, width, height);
  };

  panel_ = new ParameterPanel(pages[0], pages[1], pages[2], client);
  connect(panel_, &ParameterPanel::Clicked, this, &MainWindow::SelectParameter);
  swVersionLabel_ = MakeLabel(pages[0], onPage(8040, 2640, 3735, 255), "Label4");

  payloadHexView_ = MakeView(pages[3], onPage(120, 480, 11655, 2655), "Text3");
  payloadTextView_ = MakeView(pages[3], onPage(120, 3240, 11655, 2655), "Text6");
  QPalette green = payloadTextView_->palette();
  green.setColor(QPalette::Text, QColor(0, 128, 0));
  payloadTextView_->setPalette(green);
  lumePayloadView_ = MakeView(pages[4], onPage(120, 480, 11655, 5415), "Text7");
  frameLogView_ = MakeView(pages[5], onPage(120, 480, 9975, 4815), "Text5");
  summaryList_ = new QListWidget(pages[5]);
  summaryList_->setObjectName("List1");
  summaryList_->setGeometry(onPage(10200, 480, 1575, 2010));
  views_ = std::make_unique<ViewFeed>(frameLogView_, payloadHexView_, payloadTextView_);
  // Views held back while out of sight during a load get their text once they are shown.
  connect(tabs_, &QTabWidget::currentChanged, this, [this] { views_->Flush(true); });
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
  connect(barChartBox_, &QCheckBox::clicked, this, [this] { DrawTrendChart(selectedParameter_); });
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
  });
  connect(loader_, &LoadCommand::StatusChanged, this, &MainWindow::SetStatus);
  connect(loader_, &LoadCommand::FileRead, this, &MainWindow::OnFileRead);
  connect(loader_, &LoadCommand::SummaryLine, summaryList_,
          [this](const QString& line) { summaryList_->addItem(line); });
  connect(loader_, &LoadCommand::Finished, this, &MainWindow::DrawPendingChart);

  exports_ = new ExportCommands(workspace_, *this, imagePath_, this);
  connect(exports_, &ExportCommands::StatusChanged, this, &MainWindow::SetStatus);
  connect(screenshotButton_, &QPushButton::clicked, exports_, &ExportCommands::SaveScreenshot);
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

  QAction* info = menuBar()->addAction("&Info");
  info->setObjectName("MnuInfo");
  connect(info, &QAction::triggered, this, &MainWindow::ShowAbout);
}

void MainWindow::SetStatus(const QString& text) { statusLine_->setText(text); }

QStringList MainWindow::PanelValueTexts() const { return panel_->ValueTexts(); }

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

  const std::int16_t shift = keys_->Query(TrackedKey::kShift);
  const std::int16_t right = keys_->Query(TrackedKey::kRightButton);
  constexpr std::int16_t kNewlyDown = -32767;
  if (shift == kNewlyDown || right == kNewlyDown) {
    if (const auto first = TriadFirst(index)) DrawTriadChart(*first, *first + 1, *first + 2);
  } else {
    DrawTrendChart(index);
  }
}

void MainWindow::RequestChart(int type, std::array<int, 3> indexes, int count) {
  pendingChart_ = ChartRequest{type, indexes, count};
  if (!loader_->Loading()) {
    DrawPendingChart();
  } else if (!chartTimer_.isActive()) {
    chartTimer_.start();
  }
}

void MainWindow::DrawPendingChart() {
  chartTimer_.stop();
  if (!pendingChart_) return;
  const ChartRequest r = *pendingChart_;
  pendingChart_.reset();
  const auto records = workspace_.state.Store(r.type).Records();
  if (r.count == 1) {
    chart_->DrawTrendChart(records, r.indexes[0], barChartBox_->isChecked());
  } else {
    chart_->DrawTriadChart(records, r.indexes[0], r.indexes[1], r.indexes[2]);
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
  for (int type = 1; type <= kBeaconTypeCount; ++type)
    UpdateHeader(workspace_.state.Store(type), n);
}

void MainWindow::UpdateHeader(const RecordStore& store, int n) {
  const TelemetryRecord* record = store.Slot(n);
  if (!record) return;  // no slot beyond the store's capacity
  const auto records = store.Records();
  if (!records.empty()) {
    timeSpanLabel_->setText("time span: " + FrameText(records.front().RxTimestamp) + " -> " +
                            FrameText(records.back().RxTimestamp));
  }
  swVersionLabel_->setText(FrameText(record->SwVersion));
  rxTimeLabel_->setText("RX Timestamp: " + FrameText(record->RxTimestamp));
  obcTimeLabel_->setText("OBC Timestamp: " + QString::fromLocal8Bit(record->ObcTimestamp));
  const std::string_view name = SpacecraftName(record->SpacecraftId);
  if (!name.empty()) spacecraftLabel_->setText(QString::fromLatin1(name));
}

void MainWindow::DrawTrendChart(int index) {
  if (GroupOf(index) == 0) return;
  RequestChart(GroupOf(index), {index, 0, 0}, 1);
}

void MainWindow::DrawTriadChart(int first, int second, int third) {
  if (GroupOf(selectedParameter_) == 0) return;
  RequestChart(GroupOf(selectedParameter_), {first, second, third}, 3);
}

void MainWindow::Exit() {
  loader_->Abort();
  QApplication::exit(0);
}

void MainWindow::closeEvent(QCloseEvent* event) {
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
