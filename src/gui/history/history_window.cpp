// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/history_window.h"

#include <QAction>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStandardPaths>
#include <QStatusBar>
#include <QVBoxLayout>

#include "chart/telemetry_chart.h"
#include "commands/export_commands.h"
#include "commands/workspace.h"
#include "history/history_charts.h"
#include "history/history_table.h"
#include "history/history_watch.h"
#include "history/parameter_list.h"
#include "telemetry/beacon_layouts.h"
#include "text/date_time.h"
#include "text/number_text.h"

namespace kestrova {

namespace {

struct PresetChoice {
  const char* text;
  HistoryRangePreset preset;
};
// The order here is the order of the range box's entries, so an entry's index is its index in this
// array. QT_TRANSLATE_NOOP only marks the texts, and tr translates them at run time in the
// HistoryWindow context.
constexpr PresetChoice kPresets[] = {
    {QT_TRANSLATE_NOOP("HistoryWindow", "Last pass"), HistoryRangePreset::kLastPass},
    {QT_TRANSLATE_NOOP("HistoryWindow", "24 hours"), HistoryRangePreset::kDay},
    {QT_TRANSLATE_NOOP("HistoryWindow", "7 days"), HistoryRangePreset::kWeek},
    {QT_TRANSLATE_NOOP("HistoryWindow", "30 days"), HistoryRangePreset::kMonth},
    {QT_TRANSLATE_NOOP("HistoryWindow", "1 year"), HistoryRangePreset::kYear},
    {QT_TRANSLATE_NOOP("HistoryWindow", "Everything"), HistoryRangePreset::kEverything},
};
// The Custom entry comes after all the presets, so its index equals the number of presets.
constexpr int kCustomChoice = static_cast<int>(std::size(kPresets));

// "2020-11-14 09:12:05" of a time in milliseconds (UTC).
QString UtcText(std::int64_t ms, bool withMilliseconds = false) {
  return QString::fromStdString(UtcDisplayText(ms, withMilliseconds));
}

QDateTime ToDateTime(std::int64_t ms) { return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC); }

std::filesystem::path FileSystemPath(const QString& path) {
  // QFile::encodeName gives the bytes of the local file-name encoding, which std::filesystem takes
  // from a std::string.
  return std::filesystem::path(QFile::encodeName(path).toStdString());
}

}  // namespace

// The chart, table and parameter list start without a parent and are parented by the splitters and
// layouts they are added to.
HistoryWindow::HistoryWindow(Workspace& workspace, QWidget* parent)
    : QMainWindow(parent, Qt::Window),
      workspace_(workspace),
      watch_(new HistoryWatch(this)),
      chart_(new TelemetryChart()),
      charts_(new HistoryCharts(*chart_, this)),
      table_(new HistoryTable()),
      parameters_(new ParameterList()),
      chartCommands_(new ChartCommands(workspace, *chart_, this)) {
  setObjectName("historyWindow");
  setWindowTitle(tr("Kestrova \u2014 History"));
  chart_->setObjectName("historyChart");
  chart_->SetDecimalSeparator(workspace_.decimalSeparator);
  chart_->setMinimumSize(400, 250);
  // The charts read from store_ itself, so reopening store_ needs no new pointer.
  charts_->SetStore(&store_);
  chartCommands_->SetDataSource([this] { return charts_->VisibleDataCsv(); });
  connect(chartCommands_, &ChartCommands::StatusChanged, this, &HistoryWindow::SetMessage);
  connect(charts_, &HistoryCharts::Drawn, this, &HistoryWindow::OnDrawn);
  connect(chart_, &TelemetryChart::PointChosen, this, [this](int row) {
    const auto& rows = chart_->Rows();
    // The chosen point's row indexes the chart's rows; an index outside them is ignored.
    if (row >= 0 && row < std::ssize(rows)) ShowBeacon(rows[std::size_t(row)].frameId);
  });
  connect(parameters_, &ParameterList::Chosen, this,
          [this](int index, bool overlay) { ChartParameter(index, overlay); });
  connect(table_, &HistoryTable::BeaconChosen, this, &HistoryWindow::ShowBeacon);
  connect(watch_, &HistoryWatch::Changed, this, [this] { CheckForNew(); });
  // The table timer is single-shot and restarted by every drawing, so a burst of drawings, such as
  // while zooming, rereads the table once, 300 ms after the last.
  tableTimer_.setSingleShot(true);
  tableTimer_.setInterval(300);
  connect(&tableTimer_, &QTimer::timeout, this, &HistoryWindow::UpdateTable);

  // The chart over its message for an empty range.
  auto* chartArea = new QWidget();
  auto* chartLayout = new QVBoxLayout(chartArea);
  chartLayout->setContentsMargins(0, 0, 0, 0);
  chartLayout->addWidget(chart_);
  // The label is the chart's child, so it floats over the chart; OnDrawn sets its text, size and
  // place.
  noDataLabel_ = new QLabel(chart_);
  noDataLabel_->setObjectName("historyNoData");
  noDataLabel_->setAlignment(Qt::AlignCenter);
  noDataLabel_->setStyleSheet(
      "background: rgba(255,255,255,220); border: 1px solid #999;"
      "padding: 12px; font-size: 12pt;");
  noDataLabel_->hide();

  auto* top = new QSplitter(Qt::Horizontal);
  top->addWidget(parameters_);
  top->addWidget(chartArea);
  top->setStretchFactor(1, 1);
  top->setSizes({230, 970});
  auto* bottom = new QSplitter(Qt::Horizontal);
  bottom->addWidget(table_);
  bottom->addWidget(BuildDetails());
  bottom->setStretchFactor(0, 1);
  bottom->setSizes({820, 380});
  auto* parts = new QSplitter(Qt::Vertical);
  parts->addWidget(top);
  parts->addWidget(bottom);
  parts->setStretchFactor(0, 3);
  parts->setStretchFactor(1, 2);
  parts->setSizes({480, 260});

  auto* central = new QWidget();
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(6, 6, 6, 2);
  layout->addWidget(BuildControls());
  layout->addWidget(parts, 1);
  setCentralWidget(central);
  BuildMenus();
  statusBar()->setSizeGripEnabled(true);
  resize(sizeHint());
}

HistoryWindow::~HistoryWindow() = default;

// Spacecraft, range and the range's ends in UTC, and what the view shows.
QWidget* HistoryWindow::BuildControls() {
  auto* bar = new QWidget();
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(0, 0, 0, 0);
  spacecraftBox_ = new QComboBox();
  spacecraftBox_->setObjectName("historySpacecraft");
  spacecraftBox_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  // activated comes only from the user; the refill in FillSpacecraft runs with the box's signals
  // blocked as well.
  connect(spacecraftBox_, &QComboBox::activated, this,
          [this] { ShowSpacecraft(spacecraftBox_->currentText().toStdString()); });
  rangeBox_ = new QComboBox();
  rangeBox_->setObjectName("historyRange");
  for (const PresetChoice& p : kPresets) rangeBox_->addItem(tr(p.text));
  rangeBox_->addItem(tr("Custom"));
  connect(rangeBox_, &QComboBox::activated, this, [this](int choice) {
    // A preset entry applies its preset; the Custom entry takes the range from the two edits.
    if (choice < kCustomChoice) {
      ShowPreset(kPresets[choice].preset);
    } else {
      OnEditsChanged();
    }
  });
  const auto makeEdit = [this](const char* name) {
    auto* edit = new QDateTimeEdit();
    edit->setObjectName(name);
    // The edits work in UTC, so toMSecsSinceEpoch gives UTC milliseconds, and the epoch is the
    // earliest time allowed.
    edit->setTimeSpec(Qt::UTC);
    edit->setDisplayFormat("yyyy-MM-dd HH:mm:ss");
    edit->setCalendarPopup(true);
    edit->setMinimumDateTime(ToDateTime(0));
    // Focus leaving a box ends an edit too: the range stays until the user changes an end.
    connect(edit, &QDateTimeEdit::editingFinished, this, [this] {
      // shownFrom_ and shownTo_ hold what ShowRangeInEdits last put in the boxes, so an edit left
      // unchanged makes no custom range.
      if (fromEdit_->dateTime() != shownFrom_ || toEdit_->dateTime() != shownTo_) {
        OnEditsChanged();
      }
    });
    return edit;
  };
  fromEdit_ = makeEdit("historyFrom");
  toEdit_ = makeEdit("historyTo");
  statusLabel_ = new QLabel();
  statusLabel_->setObjectName("historyStatus");
  statusLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  row->addWidget(new QLabel(tr("Spacecraft")));
  row->addWidget(spacecraftBox_);
  row->addSpacing(12);
  row->addWidget(new QLabel(tr("Range")));
  row->addWidget(rangeBox_);
  row->addWidget(new QLabel(tr("from")));
  row->addWidget(fromEdit_);
  row->addWidget(new QLabel(tr("to")));
  row->addWidget(toEdit_);
  row->addWidget(new QLabel(tr("UTC")));
  row->addSpacing(12);
  row->addWidget(statusLabel_, 1);
  return bar;
}

QWidget* HistoryWindow::BuildDetails() {
  auto* box = new QGroupBox(tr("Beacon"));
  details_ = new QPlainTextEdit();
  details_->setObjectName("historyBeacon");
  details_->setReadOnly(true);
  details_->setLineWrapMode(QPlainTextEdit::NoWrap);
  details_->setPlaceholderText(
      tr("Click a point of the chart (or press Enter on its read-out), or double-click a row "
         "of the table: the beacon shows on the panel and its receptions here."));
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(details_);
  return box;
}

void HistoryWindow::BuildMenus() {
  QMenu* file = menuBar()->addMenu(tr("&File"));
  chartCommands_->AddActions(*file, "History");
  file->addSeparator();
  QAction* csv = file->addAction(tr("Export Range as &CSV…"));
  csv->setObjectName("HistoryExportCsv");
  connect(csv, &QAction::triggered, this, [this] { ExportRange(HistoryExportFormat::kCsv); });
  QAction* json = file->addAction(tr("Export Range as &JSON Lines…"));
  json->setObjectName("HistoryExportJson");
  connect(json, &QAction::triggered, this,
          [this] { ExportRange(HistoryExportFormat::kJsonLines); });
  file->addSeparator();
  QAction* close = file->addAction(tr("&Close"));
  close->setShortcut(QKeySequence::Close);
  connect(close, &QAction::triggered, this, &QWidget::close);
}

void HistoryWindow::SetFileChooser(SaveFileChooser chooser) {
  chooser_ = chooser;
  // The chooser is kept for the range exports and also handed to the chart commands.
  chartCommands_->SetFileChooser(std::move(chooser));
}

void HistoryWindow::SetHistoryPath(const QString& path) {
  // The same path with the history open changes nothing; anything else closes, forgets the data
  // version, rewatches the new path, opens it and redraws.
  if (path == path_ && store_.IsOpen()) return;
  path_ = path;
  store_.Close();
  // The version is cleared so that TakeChanges compares against the newly opened file only.
  dataVersion_.reset();
  watch_->Watch(path);
  OpenStore();
  FillSpacecraft();
  ApplyScope();
}

bool HistoryWindow::HistoryOpen() const { return store_.IsOpen(); }

bool HistoryWindow::OpenStore() {
  openError_.clear();
  if (path_.isEmpty()) {
    openError_ = tr("no history file is set");
    return false;
  }
  const HistoryOpenResult r = store_.Open(FileSystemPath(path_), HistoryAccess::kReadOnly);
  // Only a refusal counts as a failure; the reason is kept for the status line and the no-data
  // label.
  if (r.status == HistoryOpenStatus::kRefused) {
    openError_ =
        tr("history %1 %2").arg(QDir::toNativeSeparators(path_), QString::fromStdString(r.reason));
    return false;
  }
  // The version read at opening is the baseline against which TakeChanges detects commits.
  dataVersion_ = store_.DataVersion();
  return true;
}

// The spacecraft the history holds beacons of; the one shown stays chosen.
void HistoryWindow::FillSpacecraft() {
  std::vector<std::string> names;
  // A failed read of the names leaves the list empty.
  if (store_.IsOpen()) names = store_.SpacecraftWithBeacons().value_or(names);
  // The shown spacecraft stays in the list even when the history holds no beacons of it, so the
  // selection does not jump.
  if (!spacecraft_.empty() && std::find(names.begin(), names.end(), spacecraft_) == names.end()) {
    names.push_back(spacecraft_);
  }
  // With no spacecraft shown yet, the first one the history names becomes the shown one.
  if (spacecraft_.empty() && !names.empty()) spacecraft_ = names.front();
  const QSignalBlocker block(spacecraftBox_);
  spacecraftBox_->clear();
  for (const std::string& name : names) spacecraftBox_->addItem(QString::fromStdString(name));
  // If the shown name is not found, findText gives -1 and the first entry is selected.
  spacecraftBox_->setCurrentIndex(
      std::max(spacecraftBox_->findText(QString::fromStdString(spacecraft_)), 0));
  spacecraftBox_->setEnabled(!names.empty());
}

std::string HistoryWindow::Spacecraft() const { return spacecraft_; }

HistoryRange HistoryWindow::Range() const { return charts_->Range(); }

void HistoryWindow::ShowSpacecraft(const std::string& spacecraft) {
  spacecraft_ = spacecraft;
  FillSpacecraft();
  ApplyScope();
}

void HistoryWindow::ShowPreset(HistoryRangePreset preset) {
  preset_ = preset;
  ApplyScope();
}

void HistoryWindow::ShowCustomRange(HistoryRange range) {
  preset_.reset();
  custom_ = range;
  ApplyScope();
}

void HistoryWindow::ShowScope(const std::string& spacecraft, std::optional<HistoryRange> span) {
  // An empty name keeps the spacecraft already shown.
  if (!spacecraft.empty()) spacecraft_ = spacecraft;
  if (span) {
    preset_.reset();
    custom_ = *span;
  } else {
    // Without a span the view falls back to the last pass.
    preset_ = HistoryRangePreset::kLastPass;
  }
  TakeChanges();  // what the load or session recorded, read once with the new scope
  FillSpacecraft();
  ApplyScope();
}

// The range of the choice for the spacecraft as the history now stands, read and drawn.
void HistoryWindow::ApplyScope() {
  span_.reset();
  std::optional<std::int64_t> lastPass;
  if (store_.IsOpen() && !spacecraft_.empty()) {
    // span_ holds the times of the spacecraft's first and last beacons; it stays empty when the
    // store is closed or holds none.
    span_ = store_.BeaconTimeSpan(spacecraft_);
    if (span_ && preset_ == HistoryRangePreset::kLastPass) {
      // The last pass start is read only for the last-pass preset; kPassGapMs is the gap that
      // separates passes.
      lastPass = store_.LastPassStart(spacecraft_, kPassGapMs);
    }
  }
  HistoryRange range = custom_;
  // kind names the choice for SetScope: a custom range carries both ends, with 0 for an open end,
  // and a preset carries its enumerator number.
  QString kind = tr("custom %1 %2").arg(custom_.fromMs.value_or(0)).arg(custom_.toMs.value_or(0));
  if (preset_) {
    kind = QString::number(static_cast<int>(*preset_));
    // A preset is measured back from the last beacon, and the last pass from its start, which
    // defaults to the last beacon. With no beacons the range is empty.
    range = span_ ? PresetRange(*preset_, span_->second, lastPass.value_or(span_->second))
                  : HistoryRange{};
  }
  {
    const QSignalBlocker block(rangeBox_);
    int choice = kCustomChoice;
    // The matching preset's entry is selected, otherwise Custom, with signals blocked while the
    // box is set.
    for (int i = 0; i < kCustomChoice && preset_; ++i) {
      if (kPresets[i].preset == *preset_) choice = i;
    }
    rangeBox_->setCurrentIndex(choice);
  }
  // The edits are filled before the charts are scoped, so they hold the chosen range until the
  // drawing reports what is visible.
  ShowRangeInEdits(range);
  charts_->SetScope(spacecraft_, range, kind);
}

// The range's ends; an open end shows the spacecraft's first or last beacon.
void HistoryWindow::ShowRangeInEdits(const HistoryRange& range) {
  const std::optional<std::int64_t> from =
      range.fromMs ? range.fromMs : (span_ ? std::optional(span_->first) : std::nullopt);
  const std::optional<std::int64_t> to =
      range.toMs ? range.toMs : (span_ ? std::optional(span_->second + 1) : std::nullopt);
  for (const auto& [edit, ms] : {std::pair{fromEdit_, from}, std::pair{toEdit_, to}}) {
    const QSignalBlocker block(edit);
    // An end with neither a value nor a span shows the epoch.
    edit->setDateTime(ToDateTime(ms.value_or(0)));
  }
  // These become the baseline that tells an edit the user made from this programmatic one.
  shownFrom_ = fromEdit_->dateTime();
  shownTo_ = toEdit_->dateTime();
}

void HistoryWindow::OnEditsChanged() {
  const std::int64_t from = fromEdit_->dateTime().toMSecsSinceEpoch();
  const std::int64_t to = toEdit_->dateTime().toMSecsSinceEpoch();
  // The end is kept at least one second after the start. Example: from 10:00:00 to 09:00:00 gives
  // a range ending at 10:00:01.
  const HistoryRange range{from, std::max(to, from + 1000)};
  // A custom range equal to the one already shown does nothing; from a preset, the same ends still
  // switch to Custom.
  if (!preset_ && range == custom_) return;
  ShowCustomRange(range);
}

bool HistoryWindow::ChartParameter(int index, bool overlay) {
  const OverlayVerdict verdict = charts_->ChartParameter(index, overlay);
  // The list's marks follow the charted parameters whatever the verdict is.
  parameters_->SetCharted(charts_->Parameters());
  switch (verdict) {
    case OverlayVerdict::kFull:
      SetMessage(tr("a chart shows at most %1 parameters").arg(TelemetryChart::kMaxSeries));
      return false;
    case OverlayVerdict::kNoAxisForUnit:
      SetMessage(tr("%1 is not added: a chart has two value axes, and both are in use")
                     .arg(QString::fromUtf8(Parameter(index).caption)));
      return false;
    default:
      return true;
  }
}

bool HistoryWindow::CheckForNew() {
  // Nothing is reread or redrawn unless TakeChanges saw a change.
  if (!TakeChanges()) return false;
  FillSpacecraft();
  ApplyScope();
  return true;
}

// Whether the history at the path changed since it was last read: a file deleted or replaced
// in its place (what stands there now is opened, if anything), a file made, or a commit.
bool HistoryWindow::TakeChanges() {
  // A moved or replaced file is closed and what now stands at the path is opened. This counts as a
  // change even when the open fails, so the redraw shows the error.
  if (store_.FileMoved()) {
    store_.Close();
    dataVersion_.reset();
    OpenStore();
    return true;
  }
  // A history that is not open is tried again; a successful open counts as a change.
  if (!store_.IsOpen()) return OpenStore();
  const std::optional<std::int64_t> version = store_.DataVersion();
  // An unreadable or unchanged version means nothing new.
  if (!version || version == dataVersion_) return false;
  dataVersion_ = version;
  return true;
}

void HistoryWindow::Poke() { watch_->Poke(); }

// After each drawing: what the range holds, and the table of what is in view. A zoom sets
// the range shown: the count, the ends in the from/to boxes and the table are its part's.
void HistoryWindow::OnDrawn(const QString& error) {
  // After a zoom, the visible range is the chart's part of the scope, and the edits, count and
  // table all follow it.
  const HistoryRange visible = charts_->VisibleRange();
  const std::size_t n = charts_->BeaconsInView();
  ShowRangeInEdits(visible);
  QString text;
  if (!store_.IsOpen()) {
    text = openError_;
  } else if (!error.isEmpty()) {
    text = tr("the history cannot be read: %1").arg(error);
  } else {
    text = QString::fromStdString(CountText(static_cast<long long>(n), "beacon", "beacons")) +
           tr(" charted");
    if (visible.fromMs && visible.toMs) {
      text += tr(", %1 to %2 UTC").arg(UtcText(*visible.fromMs), UtcText(*visible.toMs));
    }
    if (chart_->Zoomed()) text += tr(" (zoomed)");
  }
  statusLabel_->setText(text);
  // Empty means readable and without error, yet with no beacon in view; a closed store shows the
  // open error instead.
  const bool empty = store_.IsOpen() && error.isEmpty() && n == 0;
  if (!store_.IsOpen()) {
    noDataLabel_->setText(text);
  } else if (empty) {
    noDataLabel_->setText(
        spacecraft_.empty() ? tr("The history holds no beacons yet")
        : chart_->Parameters().empty()
            ? tr("Choose a parameter in the list to chart it")
            : tr("No beacons of %1 in this range").arg(QString::fromStdString(spacecraft_)));
  }
  noDataLabel_->setVisible(!store_.IsOpen() || empty);
  noDataLabel_->adjustSize();
  // The label is centred across the chart and a third of the way down.
  noDataLabel_->move((chart_->width() - noDataLabel_->width()) / 2,
                     (chart_->height() - noDataLabel_->height()) / 3);
  // Restarting the timer puts off the table update until drawing pauses.
  tableTimer_.start();
}

void HistoryWindow::UpdateTable() {
  const std::vector<int>& charted = charts_->Parameters();
  table_->Show(store_.IsOpen() ? &store_ : nullptr, spacecraft_, charts_->VisibleRange(),
               charted.empty() ? 0 : BeaconTypeOf(charted.back()), workspace_.decimalSeparator);
}

void HistoryWindow::ShowBeacon(std::int64_t frameId) {
  // A negative frame id, or one with no beacon in the history, leaves the details unchanged.
  if (!store_.IsOpen() || frameId < 0) return;
  const std::optional<HistoryBeacon> beacon = store_.BeaconOfFrame(frameId);
  if (!beacon) return;
  const std::vector<HistoryReception> receptions =
      store_.Receptions(frameId).value_or(std::vector<HistoryReception>{});
  QStringList lines;
  lines << tr("%1, beacon type %2, frame %3")
               .arg(QString::fromStdString(beacon->spacecraft))
               .arg(beacon->type)
               .arg(frameId);
  if (beacon->rxTimeMs) lines << tr("received %1 UTC").arg(UtcText(*beacon->rxTimeMs, true));
  if (beacon->obcTimeMs) {
    lines << tr("on board %1 UTC")
                 .arg(QString::fromStdString(ObcTimeDisplayText(beacon->type, *beacon->obcTimeMs)));
  }
  lines << QString::fromStdString(
               CountText(static_cast<long long>(receptions.size()), "reception", "receptions")) +
               ':';
  for (const HistoryReception& r : receptions) {
    // A reception without a parsed time shows its raw receive text in quotes.
    const QString when = r.rxTimeMs ? UtcText(*r.rxTimeMs, true)
                                    : tr("\"%1\"").arg(QString::fromStdString(r.rxText));
    const QString station = r.station.empty()
                                ? tr("no station (a KISS file or a live session)")
                                : tr("station %1").arg(QString::fromStdString(r.station));
    lines << "  " + when + "  " + station + tr(", from %1").arg(QString::fromStdString(r.source));
  }
  details_->setPlainText(lines.join('\n'));
  emit BeaconChosen(*beacon, receptions);
}

QString HistoryWindow::SuggestedPath(const QString& extension) const {
  // The file is suggested in the folder of the current input, then in Documents, then in the home
  // folder.
  QString folder = workspace_.currentInputPath.isEmpty()
                       ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                       : QFileInfo(workspace_.currentInputPath).absolutePath();
  if (folder.isEmpty()) folder = QDir::homePath();
  QString name = QStringLiteral("history_%1_type%2")
                     .arg(QString::fromStdString(spacecraft_))
                     .arg(table_->Type());
  const HistoryRange range = charts_->VisibleRange();
  if (range.fromMs) {
    // The first ten characters of the visible range start's ISO text, its date, end the name; an
    // open start adds nothing.
    name += "_" + QString::fromStdString(IsoUtcText(*range.fromMs, false)).left(10);
  }
  return QDir(folder).filePath(name + "." + extension);
}

void HistoryWindow::ExportRange(HistoryExportFormat format) {
  if (!store_.IsOpen() || spacecraft_.empty()) {
    SetMessage(tr("there is no history to export"));
    return;
  }
  if (table_->Columns().empty()) {
    // No keys would write every parameter of the type, not what the table shows.
    SetMessage(tr("the table shows no column to export: choose some under Columns"));
    return;
  }
  const bool csv = format == HistoryExportFormat::kCsv;
  QString path = chooser_(this, csv ? tr("Export Range as CSV") : tr("Export Range as JSON Lines"),
                          SuggestedPath(csv ? "csv" : "jsonl"),
                          csv ? tr("CSV table (*.csv)") : tr("JSON Lines (*.jsonl)"));
  if (path.isEmpty()) return;
  // A name without a suffix gets the format's extension.
  if (QFileInfo(path).suffix().isEmpty()) path += csv ? ".csv" : ".jsonl";
  const HistoryRange range = charts_->VisibleRange();
  // The export takes the table's type and visible columns over the chart's visible range, so it
  // matches what the table lists.
  HistoryExportRequest request{spacecraft_,       range.fromMs, range.toMs, table_->Type(),
                               table_->Columns(), format,       {}};
  // The whole export is gathered in memory first, so a failed read writes no file at all.
  QByteArray bytes;
  if (!WriteHistoryExport(store_, request, [&](std::string_view chunk) {
        bytes.append(chunk.data(), static_cast<qsizetype>(chunk.size()));
      })) {
    SetMessage(tr("%1 could not be written: the history cannot be read: %2")
                   .arg(QDir::toNativeSeparators(path), QString::fromStdString(store_.Error())));
    return;
  }
  const WriteResult written = WriteFileAtomically(QDir::toNativeSeparators(path), bytes);
  SetMessage(written.ok() ? tr("%1 has been written").arg(written.path)
                          : tr("%1 could not be written: %2").arg(written.path, written.error));
}

void HistoryWindow::SetMessage(const QString& text) { statusBar()->showMessage(text); }

QString HistoryWindow::StatusText() const { return statusLabel_->text(); }

QString HistoryWindow::NoDataText() const {
  // Visibility is judged relative to the chart, so the text is returned even while the window
  // itself is hidden.
  return noDataLabel_->isVisibleTo(chart_) ? noDataLabel_->text() : QString();
}

QString HistoryWindow::BeaconText() const { return details_->toPlainText(); }

QString HistoryWindow::Message() const { return statusBar()->currentMessage(); }

}  // namespace kestrova
