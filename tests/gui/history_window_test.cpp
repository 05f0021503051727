// SPDX-License-Identifier: GPL-3.0-or-later
// The History view over a small history of both spacecraft: a series never holds two
// spacecraft (nor does the window's chart on its time axes), the presets count back from the
// chosen spacecraft's newest beacon, a range without beacons says so, a picked point shows
// its beacon on the panel with its receptions, a range exports as kestrova-cli history export
// writes it, beacons another program imports appear, and a zoom reads finer data that keeps a
// single spike.
#include "history/history_window.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QFile>
#include <QLineSeries>
#include <QProcess>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>

#include "chart/chart_trace_item.h"
#include "commands/load_command.h"
#include "commands/workspace.h"
#include "gui_test_support.h"
#include "history/history_charts.h"
#include "history/history_export.h"
#include "history/history_store.h"
#include "history/history_table.h"
#include "history/history_watch.h"
#include "panel/values_table.h"
#include "export/plain_csv.h"
#include "text/date_time.h"

using namespace kestrova;
using namespace kestrova::test;

namespace {

constexpr std::int64_t kSecond = 1000;
constexpr std::int64_t kMinute = 60 * kSecond;
constexpr std::int64_t kHour = 60 * kMinute;
constexpr std::int64_t kDay = 24 * kHour;
constexpr std::int64_t kT = 1709287200000;  // 2024-03-01 10:00:00 UTC

int IndexOf(std::string_view key) {
  for (const ParameterInfo& p : kParameterCatalogue) {
    if (p.key == key) return p.index;
  }
  qFatal("no parameter %s", std::string(key).c_str());
}

const int kBattery = IndexOf("eps_battery_voltage");

std::filesystem::path FsPath(const QString& path) {
  return std::filesystem::path(QFile::encodeName(path).toStdString());
}

// A type-2 beacon of `spacecraftId` as the history takes it (without the command byte), with
// this battery voltage; `serial` makes each frame one of its own.
std::vector<std::uint8_t> Type2(int spacecraftId, int millivolts, quint32 serial) {
  QByteArray frame = BeaconFrame(2, spacecraftId);
  PutBigEndian(frame, 150, static_cast<quint64>(millivolts), 2);
  PutBigEndian(frame, 25, serial, 4);
  return {frame.begin() + 1, frame.end()};
}

struct Sent {
  int spacecraftId;
  std::int64_t ms;
  int millivolts;
};

// The passes of the history: LUME-1 500, 100, 10 and 3 days and 2 hours before kT and at kT,
// four beacons a minute apart, near 8000 mV; AISTECHSAT-2 25 days before kT and during
// LUME-1's pass 10 days before (half a minute after each of its beacons), three beacons, near
// 7000 mV. Each preset of LUME-1 holds four beacons more than the one before; AISTECHSAT-2's
// newest beacon is ten days older than LUME-1's.
std::vector<Sent> Passes() {
  std::vector<Sent> sent;
  int n = 0;
  for (const std::int64_t start :
       {-500 * kDay, -100 * kDay, -10 * kDay, -3 * kDay, -2 * kHour, std::int64_t{0}}) {
    for (int i = 0; i < 4; ++i)
      sent.push_back({demo::kLume1, kT + start + i * kMinute, 8000 + n++});
  }
  n = 0;
  for (const std::int64_t start : {-25 * kDay, -10 * kDay + 30 * kSecond}) {
    for (int i = 0; i < 3; ++i) {
      sent.push_back({demo::kAistechsat2, kT + start + i * kMinute, 7000 + n++});
    }
  }
  return sent;
}

constexpr char kKissSource[] = "/data/passes.kss";
constexpr char kExportSource[] = "/data/satnogs export.txt";
constexpr char kStation[] = "Station 2";

// Records `sent` into the history at `path` as an import does, with a store of its own (as
// kestrova-cli would): each beacon from a KISS file; those at kT or later also heard by a
// ground station a second later, from an export.
void Record(const QString& path, const std::vector<Sent>& sent, quint32 firstSerial = 0) {
  HistoryStore store;
  const HistoryOpenResult open = store.Open(FsPath(path));
  if (open.status != HistoryOpenStatus::kOk) qFatal("history: %s", open.reason.c_str());
  {
    HistoryRecorder file(store, kKissSource);
    HistoryRecorder archive(store, kExportSource);
    quint32 serial = firstSerial;
    for (const Sent& s : sent) {
      const std::vector<std::uint8_t> frame = Type2(s.spacecraftId, s.millivolts, serial++);
      if (!file.Add(frame, HistoryRxTime::FromMs(s.ms))) qFatal("%s", file.Error().c_str());
      if (s.ms >= kT && !archive.Add(frame, HistoryRxTime::FromMs(s.ms + kSecond), kStation)) {
        qFatal("%s", archive.Error().c_str());
      }
    }
    if (!file.Commit() || !archive.Commit()) qFatal("the history took no commit");
  }
}

QString Utc(std::int64_t ms) {
  return QString::fromStdString(IsoUtcText(ms, true)).replace('T', ' ').remove('Z');
}

// Where the point (x, y) stands in the chart's view.
QPoint ViewPoint(TelemetryChart& chart, double x, double y) {
  QChart* c = chart.chart();
  const QPointF scene = c->mapToScene(c->mapToPosition(QPointF(x, y), c->series().front()));
  return chart.mapFromScene(scene);
}

// The values of parameter slot 0 the chart's rows hold, by spacecraft.
std::map<int, std::multiset<double>> ValuesBySpacecraft(const TelemetryChart& chart) {
  std::map<int, std::multiset<double>> values;
  for (const TelemetryChart::Row& row : chart.Rows()) {
    if (std::isfinite(row.values[0])) values[row.spacecraftId].insert(row.values[0]);
  }
  return values;
}

// Where each drawn line of the chart's first series starts anew: the time of its first point.
std::vector<double> SegmentStartTimes(TelemetryChart& chart) {
  std::vector<double> starts;
  for (QGraphicsItem* item : chart.chart()->childItems()) {
    const auto* traces = dynamic_cast<const ChartTraceItem*>(item);
    if (!traces || traces->Traces().empty()) continue;
    const ChartTraceItem::Trace& t = traces->Traces().front();
    for (const std::size_t s : t.segmentStarts) starts.push_back(t.points[s].x());
  }
  return starts;
}

// A History view on its own, shown at the size it opens with: over the history at `path`,
// or over a new history of `sent` at `path` in a folder of its own.
struct ViewFixture {
  explicit ViewFixture(const QString& historyPath) : path(historyPath) { Show(); }
  explicit ViewFixture(const std::vector<Sent>& sent) : path(dir.filePath("history.sqlite")) {
    Record(path, sent);
    Show();
  }
  void Show() {
    view.SetHistoryPath(path);
    view.show();
    if (!QTest::qWaitForWindowExposed(&view)) qFatal("the History view is not shown");
  }
  QTemporaryDir dir;
  QString path;
  Workspace workspace;
  HistoryWindow view{workspace, nullptr};
};

// kestrova-cli's output of `arguments`; the test fails when it does not end well.
QByteArray Cli(const QStringList& arguments) {
  QProcess cli;
  cli.start(qEnvironmentVariable("KESTROVA_CLI"), arguments);
  if (!cli.waitForFinished(60000) || cli.exitStatus() != QProcess::NormalExit ||
      cli.exitCode() != 0) {
    qWarning("kestrova-cli %s: %s", qPrintable(arguments.join(' ')),
             cli.readAllStandardError().constData());
    return {};
  }
  return cli.readAllStandardOutput();
}

}  // namespace

class HistoryWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

  // The window's chart of the demo recording on the receive-time axis: every line holds the
  // points of the spacecraft it names, and both spacecraft have theirs.
  void windowChartNeverJoinsTwoSpacecraft() {
    WindowFixture f;
    MainWindow& w = *f.window;
    LoadThroughDialog(w, {qEnvironmentVariable("KESTROVA_SOURCE_DIR") + "/samples/demo.kss"});
    Panel(w)->Selector(kBattery)->click();
    if (BarChartBox(w)->isChecked()) BarChartBox(w)->click();  // lines, which could join
    for (const TimeAxis axis : {TimeAxis::kReceiveTime, TimeAxis::kOnboardTime}) {
      w.SetTimeAxis(axis);
      const TelemetryChart& chart = *Chart(w);
      std::map<QString, std::multiset<std::pair<double, double>>> points;  // by spacecraft
      for (const TelemetryChart::Row& row : chart.Rows()) {
        points[QString::fromLatin1(SpacecraftName(row.spacecraftId))].insert(
            {row.x, row.values[0]});
      }
      QCOMPARE(points.size(), std::size_t(2));
      std::set<QString> drawn;
      for (QAbstractSeries* s : chart.chart()->series()) {
        auto* line = qobject_cast<QLineSeries*>(s);
        if (!line || line->count() == 0) continue;
        const QString spacecraft = line->name().section(QString::fromUtf8(" \u2014 "), 1);
        QVERIFY2(points.count(spacecraft), qPrintable(line->name()));
        for (const QPointF& p : line->points()) {
          QVERIFY2(
              points[spacecraft].count({p.x(), p.y()}),
              qPrintable(line->name() + QString(": %1 %2").arg(Utc(qint64(p.x()))).arg(p.y())));
        }
        drawn.insert(spacecraft);
      }
      QCOMPARE(drawn, (std::set<QString>{"AISTECHSAT-2", "LUME-1"}));
    }
  }

  // The History view shows one spacecraft at a time: its beacons only, in series named for it.
  void viewChartsOneSpacecraft() {
    ViewFixture f(Passes());
    HistoryWindow& v = f.view;
    QVERIFY(v.HistoryOpen());
    v.ShowPreset(HistoryRangePreset::kEverything);
    QVERIFY(v.ChartParameter(kBattery, false));
    struct Case {
      const char* spacecraft;
      int id;
      int beacons;
      int lowest;
    };
    for (const Case& c : {Case{"LUME-1", demo::kLume1, 24, 8000},
                          Case{"AISTECHSAT-2", demo::kAistechsat2, 6, 7000}}) {
      v.ShowSpacecraft(c.spacecraft);
      const auto values = ValuesBySpacecraft(*v.Chart());
      QCOMPARE(values.size(), std::size_t(1));
      QCOMPARE(values.begin()->first, c.id);
      QCOMPARE(int(values.begin()->second.size()), c.beacons);
      QCOMPARE(*values.begin()->second.begin(), double(c.lowest));
      QCOMPARE(*values.begin()->second.rbegin(), double(c.lowest + c.beacons - 1));
      QCOMPARE(v.Chart()->SpacecraftShown(), std::vector<int>{c.id});
      QCOMPARE(v.Chart()->settings().legendTexts,
               QStringList{QString("Battery Voltage \u2014 %1").arg(c.spacecraft)});
    }
  }

  // The view's chart data: a row for each beacon charted, oldest first, with its spacecraft and
  // type; a parameter of a type the range holds no beacon of stays empty.
  void chartDataHoldsTheBeaconsCharted() {
    ViewFixture f(Passes());
    HistoryWindow& v = f.view;
    v.ShowSpacecraft("LUME-1");
    v.ShowPreset(HistoryRangePreset::kEverything);
    constexpr int kTemperatureA = IndexOfKey("obc_temp_a");
    QVERIFY(v.ChartParameter(kBattery, false));
    QVERIFY(v.ChartParameter(kTemperatureA, true));
    std::vector<ChartCsvRow> expected;
    for (const Sent& s : Passes()) {
      if (s.spacecraftId != demo::kLume1) continue;
      expected.push_back({IsoUtcText(s.ms, true), "LUME-1", 2, std::nullopt,
                          {double(s.millivolts), std::nullopt}});
    }
    const int charted[] = {kBattery, kTemperatureA};
    QCOMPARE(v.Charts()->VisibleDataCsv(), BuildChartCsv(charted, expected));
  }

  // Laying a parameter over the chart reads its own beacon type from the file, not again
  // those already charted.
  void overlayReadsOnlyTheTypeItAdds() {
    ViewFixture f(Passes());
    HistoryWindow& v = f.view;
    QVERIFY(v.HistoryOpen());
    v.ShowPreset(HistoryRangePreset::kEverything);
    // Before any parameter the chart asks for one rather than calling the range empty.
    QCOMPARE(v.NoDataText(), QString("Choose a parameter in the list to chart it"));
    QVERIFY(v.ChartParameter(kBattery, false));
    QVERIFY(v.NoDataText().isEmpty());
    const int reads = v.Charts()->Reads();
    constexpr int kTemperatureA = IndexOfKey("obc_temp_a");
    QVERIFY(v.ChartParameter(kTemperatureA, true));
    QCOMPARE(v.Charts()->Reads(), reads + 1);
    QCOMPARE(v.Chart()->Parameters(), (std::vector<int>{kBattery, kTemperatureA}));
  }

  // Each preset counts back from the newest beacon of the spacecraft shown, so an older
  // record opens on its own last days; a custom range set in the from/to boxes holds what
  // lies in it, and a range without beacons says so.
  void presetsAndCustomRanges() {
    ViewFixture f(Passes());
    HistoryWindow& v = f.view;
    QVERIFY(v.ChartParameter(kBattery, false));
    const std::int64_t lumeNewest = kT + 3 * kMinute;
    const std::int64_t aisNewest = kT - 10 * kDay + 30 * kSecond + 2 * kMinute;
    struct Case {
      const char* spacecraft;
      HistoryRangePreset preset;
      HistoryRange range;
      std::size_t beacons;
    };
    using P = HistoryRangePreset;
    const Case cases[] = {
        {"LUME-1", P::kLastPass, {kT, lumeNewest + 1}, 4},
        {"LUME-1", P::kDay, {lumeNewest - kDay, lumeNewest + 1}, 8},
        {"LUME-1", P::kWeek, {lumeNewest - 7 * kDay, lumeNewest + 1}, 12},
        {"LUME-1", P::kMonth, {lumeNewest - 30 * kDay, lumeNewest + 1}, 16},
        {"LUME-1", P::kYear, {lumeNewest - 365 * kDay, lumeNewest + 1}, 20},
        {"LUME-1", P::kEverything, {}, 24},
        {"AISTECHSAT-2", P::kLastPass, {aisNewest - 2 * kMinute, aisNewest + 1}, 3},
        {"AISTECHSAT-2", P::kDay, {aisNewest - kDay, aisNewest + 1}, 3},
        {"AISTECHSAT-2", P::kWeek, {aisNewest - 7 * kDay, aisNewest + 1}, 3},
        {"AISTECHSAT-2", P::kMonth, {aisNewest - 30 * kDay, aisNewest + 1}, 6},
        {"AISTECHSAT-2", P::kEverything, {}, 6},
    };
    auto* rangeBox = v.findChild<QComboBox*>("historyRange");
    for (const Case& c : cases) {
      const QString what = QString("%1, preset %2").arg(c.spacecraft).arg(int(c.preset));
      v.ShowSpacecraft(c.spacecraft);
      v.ShowPreset(c.preset);
      QVERIFY2(v.Range() == c.range, qPrintable(what));
      QVERIFY2(v.Charts()->BeaconsInRange() == c.beacons, qPrintable(what));
      QVERIFY2(v.Chart()->Rows().size() == c.beacons, qPrintable(what));
      QCOMPARE(rangeBox->currentIndex(), int(c.preset));
      QVERIFY2(v.NoDataText().isEmpty(), qPrintable(what));
    }

    // Custom: the from/to boxes, in UTC, hold LUME-1's pass of 3 days before but its first
    // beacon.
    v.ShowSpacecraft("LUME-1");
    auto* from = v.findChild<QDateTimeEdit*>("historyFrom");
    auto* to = v.findChild<QDateTimeEdit*>("historyTo");
    from->setDateTime(QDateTime::fromMSecsSinceEpoch(kT - 3 * kDay + 30 * kSecond, Qt::UTC));
    to->setDateTime(QDateTime::fromMSecsSinceEpoch(kT - 3 * kDay + 10 * kMinute, Qt::UTC));
    emit to->editingFinished();
    QCOMPARE(v.Range(), (HistoryRange{kT - 3 * kDay + 30 * kSecond, kT - 3 * kDay + 10 * kMinute}));
    QCOMPARE(rangeBox->currentText(), QString("Custom"));
    QCOMPARE(v.Charts()->BeaconsInRange(), std::size_t(3));
    QVERIFY2(v.StatusText().startsWith("3 beacons charted, "), qPrintable(v.StatusText()));
    QVERIFY(v.NoDataText().isEmpty());

    // Between the passes: nothing, and the view says so; so for a spacecraft's last pass
    // of another parameter's type, where it sent none of that type.
    v.ShowCustomRange({kT - 50 * kDay, kT - 40 * kDay});
    QCOMPARE(v.Charts()->BeaconsInRange(), std::size_t(0));
    QCOMPARE(v.NoDataText(), QString("No beacons of LUME-1 in this range"));
    QVERIFY2(v.StatusText().startsWith("0 beacons charted"), qPrintable(v.StatusText()));
    v.ShowPreset(HistoryRangePreset::kLastPass);
    QVERIFY(v.NoDataText().isEmpty());
  }

  // Passing through the from/to boxes without changing them keeps the range chosen, which
  // follows new beacons; so for a history older than 1970, which the boxes cannot show.
  void fromToBoxesLeftAsTheyWereKeepTheRange() {
    QTemporaryDir dir;
    const QString path = dir.filePath("history.sqlite");
    constexpr std::int64_t kOld = -10 * 365 * kDay;  // 1960
    Record(path, {{demo::kLume1, kT, 8000}, {demo::kLume1, kT + kMinute, 8001}});
    Record(path, {{demo::kAistechsat2, kOld, 7000}, {demo::kAistechsat2, kOld + kMinute, 7001}},
           100);
    ViewFixture f(path);
    HistoryWindow& v = f.view;
    QVERIFY(v.ChartParameter(kBattery, false));
    auto* rangeBox = v.findChild<QComboBox*>("historyRange");
    auto* from = v.findChild<QDateTimeEdit*>("historyFrom");
    for (const char* spacecraft : {"LUME-1", "AISTECHSAT-2"}) {
      v.ShowSpacecraft(spacecraft);
      v.ShowPreset(HistoryRangePreset::kDay);
      const HistoryRange range = v.Range();
      from->setFocus();
      QTRY_VERIFY(from->hasFocus());
      v.Table()->View()->setFocus();
      QTRY_VERIFY(!from->hasFocus());
      QCOMPARE(rangeBox->currentText(), QString("24 hours"));
      QVERIFY2(v.Range() == range, spacecraft);
      QCOMPARE(v.Charts()->BeaconsInRange(), std::size_t(2));
    }
  }

  // After a load the view opens on its spacecraft and on the span of its receive times,
  // read as the history reads them: ISO 8601 texts with milliseconds included.
  void opensOnTheLastLoad() {
    WindowFixture f;
    MainWindow& w = *f.window;
    w.OpenHistory(f.folder.filePath("history.sqlite"), true);
    QList<QByteArray> frames;
    const char* times[] = {"2024-03-01T10:00:00.250Z", "2024-03-01T10:05:00.500Z",
                           "2024-03-01T10:09:59.750Z"};
    for (const char* t : times) {
      frames << ReceiveTimeFrame(t) << BeaconFrame(2, demo::kAistechsat2);
      PutBigEndian(frames.back(), 25, frames.size(), 4);  // a frame of its own each
    }
    const QString file = f.folder.filePath("iso times.kss");
    QVERIFY(WriteBytes(file, Kiss(frames)));
    w.Loader()->LoadPaths({file});
    w.ShowHistory();
    HistoryWindow* v = w.HistoryView();
    QVERIFY(v && v->HistoryOpen());
    QCOMPARE(v->Spacecraft(), std::string("AISTECHSAT-2"));
    const std::int64_t first = *HistoryRxTime::FromText(times[0]).ms;
    const std::int64_t last = *HistoryRxTime::FromText(times[2]).ms;
    // The range's ends are whole seconds, as its from/to boxes show them.
    const HistoryRange r = v->Range();
    QVERIFY(r.fromMs && r.toMs);
    QVERIFY2(
        *r.fromMs <= first && *r.fromMs > first - 1000 && *r.toMs > last && *r.toMs <= last + 1000,
        qPrintable(QString("%1 %2").arg(*r.fromMs).arg(*r.toMs)));
    QVERIFY(v->ChartParameter(kBattery, false));
    QCOMPARE(v->Charts()->BeaconsInRange(), std::size_t(3));
  }

  // A click on a point, or Enter on its read-out, shows that beacon on the window's panel,
  // its header and the Values panel, and lists its receptions in the view.
  void pickingAPointShowsItsBeacon() {
    WindowFixture f;
    MainWindow& w = *f.window;
    const QString path = f.folder.filePath("history.sqlite");
    Record(path, Passes());
    w.OpenHistory(path, false);
    w.ShowHistory();
    HistoryWindow* v = w.HistoryView();
    QVERIFY(v && v->HistoryOpen());
    QVERIFY(QTest::qWaitForWindowExposed(v));
    v->ShowSpacecraft("LUME-1");
    v->ShowPreset(HistoryRangePreset::kLastPass);
    QVERIFY(v->ChartParameter(kBattery, false));
    TelemetryChart& chart = *v->Chart();
    QCOMPARE(chart.Rows().size(), std::size_t(4));

    // The third beacon of the last pass by a click, the second by Enter on the read-out.
    QTest::mouseClick(chart.viewport(), Qt::LeftButton, {},
                      ViewPoint(chart, double(kT + 2 * kMinute), 8022));
    QCOMPARE(Panel(w)->ValueBox(kBattery)->text(), QString("8022"));
    QCOMPARE(LabelText(w, "Label5"), QString("LUME-1"));
    QVERIFY(w.findChild<QDockWidget*>("valuesDock")->isVisible());
    QString valuesCell;
    for (int row = 0; row < w.Values()->View()->model()->rowCount(); ++row) {
      if (w.Values()->ParameterAt(row) == kBattery) {
        valuesCell = w.Values()->View()->model()->index(row, ValuesTable::kValue).data().toString();
      }
    }
    QCOMPARE(valuesCell, QString("8022"));
    const QStringList lines = v->BeaconText().split('\n');
    QVERIFY2(lines[0].startsWith("LUME-1, beacon type 2, frame "), qPrintable(lines[0]));
    QCOMPARE(lines[1], "received " + Utc(kT + 2 * kMinute) + " UTC");
    const qsizetype at = lines.indexOf("2 receptions:");
    QVERIFY2(at > 1 && at + 3 == lines.size(), qPrintable(v->BeaconText()));
    QCOMPARE(lines[at + 1], "  " + Utc(kT + 2 * kMinute) +
                                "  no station (a KISS file or a live session), from " +
                                kKissSource);
    QCOMPARE(lines[at + 2], "  " + Utc(kT + 2 * kMinute + kSecond) + "  station " + kStation +
                                ", from " + kExportSource);

    QVERIFY(!chart.ShowReadoutAt(ViewPoint(chart, double(kT + kMinute), 8021)).isEmpty());
    QTest::keyClick(&chart, Qt::Key_Return);
    QCOMPARE(Panel(w)->ValueBox(kBattery)->text(), QString("8021"));
    QVERIFY(v->BeaconText().contains("received " + Utc(kT + kMinute) + " UTC"));
  }

  // Export Range writes what kestrova-cli history export writes for the same spacecraft,
  // range, type and keys, byte for byte: a preset's range to the millisecond, a custom one,
  // and a zoomed part of the chart with some columns only.
  void exportEqualsTheCli() {
    ViewFixture f(Passes());
    HistoryWindow& v = f.view;
    QString written;
    v.SetFileChooser([&](QWidget*, const QString&, const QString& suggested, const QString&) {
      return written = f.dir.filePath(QFileInfo(suggested).fileName());
    });
    QVERIFY(v.ChartParameter(kBattery, false));
    const QString volts = QString::fromUtf8(Parameter(kBattery).key);
    for (int step = 0; step < 3; ++step) {
      QStringList keys;
      if (step == 0) {
        v.ShowSpacecraft("LUME-1");
        v.ShowPreset(HistoryRangePreset::kDay);
      } else if (step == 1) {
        v.ShowSpacecraft("AISTECHSAT-2");
        v.ShowCustomRange({kT - 26 * kDay, kT - 10 * kDay + 90 * kSecond});
      } else {
        // Two hours about LUME-1's pass of 3 days before, zoomed onto its first two beacons.
        v.ShowSpacecraft("LUME-1");
        v.ShowCustomRange({kT - 3 * kDay - kHour, kT - 3 * kDay + kHour});
        TelemetryChart& chart = *v.Chart();
        const QPoint a = ViewPoint(chart, double(kT - 3 * kDay - 5 * kMinute), 8000);
        const QPoint b = ViewPoint(chart, double(kT - 3 * kDay + 90 * kSecond), 8030);
        chart.ZoomToRect(QRect(QPoint(a.x(), b.y()), QPoint(b.x(), a.y())));
        QVERIFY(chart.Zoomed());
        v.Table()->SetColumns({kBattery});
        keys << volts;
      }
      QTRY_VERIFY(v.Table()->Model()->Total() > 0);
      const HistoryRange range = v.Charts()->VisibleRange();
      QStringList args{"history",      "export",
                       "--history",    f.path,
                       "--spacecraft", QString::fromStdString(v.Spacecraft()),
                       "--type",       "2"};
      if (range.fromMs) args << "--from" << QString::fromStdString(IsoUtcText(*range.fromMs, true));
      if (range.toMs) args << "--to" << QString::fromStdString(IsoUtcText(*range.toMs, true));
      if (!keys.isEmpty()) args << "--keys" << keys.join(',');
      for (const HistoryExportFormat format :
           {HistoryExportFormat::kCsv, HistoryExportFormat::kJsonLines}) {
        const bool csv = format == HistoryExportFormat::kCsv;
        const QString what = QString("step %1, %2").arg(step).arg(csv ? "CSV" : "JSON Lines");
        v.ExportRange(format);
        QVERIFY2(v.Message().endsWith("has been written"), qPrintable(what + ": " + v.Message()));
        const QByteArray mine = ReadAll(written);
        const QByteArray cli = Cli(QStringList(args) << "--format" << (csv ? "csv" : "json"));
        QVERIFY2(!cli.isEmpty() && mine == cli, qPrintable(what + "\n" + mine + "\n---\n" + cli));
        const int expected = step == 0 ? 8 : step == 1 ? 4 : 2;
        QVERIFY2(mine.count('\n') == expected + (csv ? 1 : 0), qPrintable(what + "\n" + mine));
        if (step == 2 && csv) {  // the columns chosen
          QCOMPARE(mine.left(mine.indexOf('\r')),
                   "rx_time,rx_time_utc,obc_time_utc,spacecraft," + volts.toUtf8());
        }
      }
    }
    // With no column chosen there is nothing the table shows to write: refused, no file.
    v.Table()->SetColumns({});
    written.clear();
    v.ExportRange(HistoryExportFormat::kCsv);
    QVERIFY2(v.Message().contains("no column"), qPrintable(v.Message()));
    QVERIFY(written.isEmpty());  // not even asked where
  }

  // Another program records beacons into the history while the view is open: they appear
  // through the view's watch on the file; the view asks the history no oftener than once a
  // second.
  void followsAConcurrentImport() {
    ViewFixture f(Passes());
    HistoryWindow& v = f.view;
    QVERIFY(v.ChartParameter(kBattery, false));
    v.ShowSpacecraft("LUME-1");
    v.ShowPreset(HistoryRangePreset::kLastPass);
    QCOMPARE(v.Charts()->BeaconsInRange(), std::size_t(4));
    QVERIFY(!v.CheckForNew());

    // Two more beacons of the pass, recorded by another store on the file.
    Record(f.path, {{demo::kLume1, kT + 4 * kMinute, 8100}, {demo::kLume1, kT + 5 * kMinute, 8101}},
           1000);
    QTRY_COMPARE_WITH_TIMEOUT(v.Charts()->BeaconsInRange(), std::size_t(6), 10000);
    QCOMPARE(v.Range(), (HistoryRange{kT, kT + 5 * kMinute + 1}));
    QVERIFY(ValuesBySpacecraft(*v.Chart())[demo::kLume1].count(8101));
    QTRY_COMPARE(v.Table()->Model()->Total(), std::int64_t(6));

    // A pass of AISTECHSAT-2 of its own: the LUME-1 view stays as it was; asked at once,
    // the view has news.
    Record(f.path, {{demo::kAistechsat2, kT + kDay, 7100}}, 2000);
    QVERIFY(v.CheckForNew());
    QCOMPARE(v.Charts()->BeaconsInRange(), std::size_t(6));
    v.ShowSpacecraft("AISTECHSAT-2");
    QCOMPARE(v.Charts()->BeaconsInRange(), std::size_t(1));

    // A view on a history not made yet: it opens once an import has made it.
    const QString later = f.dir.filePath("later.sqlite");
    ViewFixture g(later);
    QVERIFY(!g.view.HistoryOpen());
    QVERIFY(g.view.ChartParameter(kBattery, false));
    Record(later, Passes());
    // AISTECHSAT-2, the first the history names, over its last pass.
    QTRY_COMPARE_WITH_TIMEOUT(g.view.Charts()->BeaconsInRange(), std::size_t(3), 10000);
    QCOMPARE(QString::fromStdString(g.view.Spacecraft()), QString("AISTECHSAT-2"));
    QVERIFY(g.view.NoDataText().isEmpty());
  }

  // The history file is deleted while the view is open, and an import makes a new one in its
  // place: the view says the file is gone, then shows the new file's beacons.
  void followsAHistoryMadeAnewInItsPlace() {
    ViewFixture f(Passes());
    HistoryWindow& v = f.view;
    QVERIFY(v.ChartParameter(kBattery, false));
    v.ShowSpacecraft("LUME-1");
    v.ShowPreset(HistoryRangePreset::kEverything);
    QCOMPARE(v.Charts()->BeaconsInRange(), std::size_t(24));

    for (const char* suffix : {"", "-wal", "-shm"}) QFile::remove(f.path + suffix);
    QVERIFY(v.CheckForNew());
    QVERIFY(!v.HistoryOpen());
    QVERIFY2(v.StatusText().contains("does not exist"), qPrintable(v.StatusText()));

    Record(f.path, {{demo::kLume1, kT, 8500}, {demo::kLume1, kT + kMinute, 8501}});
    QTRY_COMPARE_WITH_TIMEOUT(v.Charts()->BeaconsInRange(), std::size_t(2), 10000);
    QVERIFY(ValuesBySpacecraft(*v.Chart())[demo::kLume1].count(8501));
  }

  // The watch tells of changes at most once a second, however often it is poked.
  void watchKeepsItsPace() {
    QTemporaryDir dir;
    HistoryWatch watch(nullptr);
    watch.Watch(dir.filePath("history.sqlite"));
    QSignalSpy changed(&watch, &HistoryWatch::Changed);
    watch.Poke();
    QTRY_COMPARE(changed.size(), 1);
    QElapsedTimer since;
    since.start();
    for (int i = 0; i < 5; ++i) watch.Poke();
    QTRY_COMPARE_WITH_TIMEOUT(changed.size(), 2, 5000);
    QVERIFY2(since.elapsed() >= HistoryWatch::kPeriodMs - 20,
             qPrintable(QString::number(since.elapsed())));
    QTest::qWait(100);
    QCOMPARE(changed.size(), 2);  // the five pokes gave one signal
  }

  // A record too long to keep whole is kept reduced; drawn from what was kept, its line
  // breaks where the beacons pause, and nowhere else, at every zoom step.
  void reducedRecordBreaksOnlyAtItsGaps() {
    constexpr int kCount = 200000;
    constexpr int kPauseAfter = 123000;  // then an hour without beacons
    std::vector<Sent> sent;
    for (int i = 0; i < kCount; ++i) {
      const std::int64_t ms = kT + i * 10 * kSecond + (i > kPauseAfter ? kHour : 0);
      sent.push_back({demo::kLume1, ms, 8000 + int(std::lround(50 * std::sin(i / 40.0)))});
    }
    ViewFixture f(sent);
    HistoryWindow& v = f.view;
    v.Charts()->SetHeldLimit(1000);
    v.ShowPreset(HistoryRangePreset::kEverything);
    QVERIFY(v.ChartParameter(kBattery, false));
    TelemetryChart& chart = *v.Chart();
    const double resumed = double(sent[kPauseAfter + 1].ms);
    const auto expected = [&] {
      std::vector<double> starts{chart.Rows().front().x};
      if (chart.Rows().front().x < resumed && resumed <= chart.Rows().back().x) {
        starts.push_back(resumed);
      }
      return starts;
    };
    QCOMPARE(SegmentStartTimes(chart), expected());
    for (int step = 1; step <= 4; ++step) {
      chart.ZoomAt(0.6, ViewPoint(chart, resumed, 8000));
      QVERIFY2(SegmentStartTimes(chart) == expected(), qPrintable(QString("step %1").arg(step)));
    }
  }

  // Far more beacons than the chart has columns, kept reduced: zooming sets the range the
  // view shows, reads that part's beacons, and draws every one of them once they fit; a
  // single spike stays drawn at every step.
  void zoomReadsFinerDataAndKeepsTheSpike() {
    constexpr int kCount = 40000;
    constexpr int kSpike = 27183;
    std::vector<Sent> sent;
    for (int i = 0; i < kCount; ++i) {
      const int wave = 8000 + int(std::lround(50 * std::sin(i / 40.0)));
      sent.push_back({demo::kLume1, kT + i * 10 * kSecond, i == kSpike ? 9000 : wave});
    }
    ViewFixture f(sent);
    HistoryWindow& v = f.view;
    v.Charts()->SetHeldLimit(1000);
    v.ShowPreset(HistoryRangePreset::kEverything);
    QVERIFY(v.ChartParameter(kBattery, false));
    TelemetryChart& chart = *v.Chart();
    QCOMPARE(v.Charts()->BeaconsInRange(), std::size_t(kCount));
    QVERIFY(chart.Rows().size() < std::size_t(kCount) / 4);
    const auto spikeDrawn = [&] {
      return ValuesBySpacecraft(chart)[demo::kLume1].count(9000) == 1;
    };
    QVERIFY(spikeDrawn());

    const std::int64_t spikeMs = kT + std::int64_t{kSpike} * 10 * kSecond;
    int reads = v.Charts()->Reads();
    for (int step = 1; step <= 8; ++step) {
      chart.ZoomAt(0.5, ViewPoint(chart, double(spikeMs), 8000));
      QVERIFY2(spikeDrawn(), qPrintable(QString("step %1").arg(step)));
    }
    QVERIFY(v.Charts()->Reads() > reads);
    const HistoryRange visible = v.Charts()->VisibleRange();
    QVERIFY(visible.fromMs && visible.toMs && *visible.fromMs <= spikeMs &&
            spikeMs < *visible.toMs);
    QVERIFY(*visible.toMs - *visible.fromMs < kCount * 10 * kSecond / 200);
    // Every beacon of the view is drawn, not what the whole range kept of them.
    std::size_t inView = 0;
    for (const Sent& s : sent) inView += s.ms >= *visible.fromMs && s.ms <= *visible.toMs;
    QVERIFY(inView > 10);
    QCOMPARE(chart.VisibleRows().size(), inView);
    // The view's range is the part in view: its count, its ends in the from/to boxes.
    QVERIFY2(v.StatusText().startsWith(QString("%1 beacons charted, ").arg(inView)) &&
                 v.StatusText().endsWith("(zoomed)"),
             qPrintable(v.StatusText()));
    for (const auto& [name, ms] :
         {std::pair{"historyFrom", *visible.fromMs}, std::pair{"historyTo", *visible.toMs}}) {
      const std::int64_t shown = v.findChild<QDateTimeEdit*>(name)->dateTime().toMSecsSinceEpoch();
      QVERIFY2(std::abs(shown - ms) < kSecond, qPrintable(name + QString(": ") + Utc(shown)));
    }
    QTRY_COMPARE(v.Table()->Model()->Total(), std::int64_t(inView));
  }
};

QTEST_MAIN(HistoryWindowTest)
#include "history_window_test.moc"
