// SPDX-License-Identifier: GPL-3.0-or-later
// Limits in the window: nothing changes without a limits file; with one, the value boxes and
// the Values rows show each state (frames and words, the boxes' colours untouched), the
// Alarms panel lists what is out of limits and keeps acknowledgements in the history file
// across a restart, the chart shades the bands, a faulty file is refused whole, the file is
// found at start, and a live session's new red raises attention while loads stay quiet.
#include <QCheckBox>
#include <QDateTime>
#include <QDockWidget>
#include <QGraphicsRectItem>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTableView>
#include <QTime>
#include <QtTest>

#include "chart/limit_bands.h"
#include "commands/live_command.h"
#include "commands/load_command.h"
#include "gui_test_support.h"
#include "history/history_feed.h"
#include "history/history_store.h"
#include "kiss_server.h"
#include "limits/limits_controller.h"
#include "limits/value_box_marks.h"
#include "live_session.h"
#include "panel/values_table.h"
#include "views/alarms_panel.h"

using namespace kestrova;
using namespace kestrova::test;

namespace {

int IndexOf(std::string_view key) {
  for (const ParameterInfo& p : kParameterCatalogue) {
    if (p.key == key) return p.index;
  }
  qFatal("no parameter %s", std::string(key).c_str());
}

const int kBattery = IndexOf("eps_battery_voltage");
const int kCurrent = IndexOf("eps_current_system");
const int kTempA = IndexOf("obc_temp_a");

constexpr char kLimitsYaml[] =
    "eps_battery_voltage: {red: [7000, 8400], yellow: [7400, 8300]}\n"
    "eps_current_system: {red: [null, 600], yellow: [null, 400]}\n";

// Type-2 beacons of LUME-1 with these battery voltages and system currents, one every
// `step` seconds from 10:00 on 2024-03-01 (each after its receive-time frame, unless
// `stamped` is false: then a live session stamps them as they arrive).
QByteArray Type2Beacons(const QList<QPair<int, int>>& values, bool stamped = true, int step = 60) {
  QList<QByteArray> frames;
  for (qsizetype k = 0; k < values.size(); ++k) {
    QByteArray beacon = BeaconFrame(2, demo::kLume1);
    PutBigEndian(beacon, 150, static_cast<quint64>(values[k].first), 2);
    PutBigEndian(beacon, 86, static_cast<quint64>(values[k].second), 2);
    PutBigEndian(beacon, 25, static_cast<quint64>(k), 4);  // each frame a frame of its own
    if (stamped) {
      const QTime at = QTime(10, 0).addSecs(static_cast<int>(k) * step);
      frames << ReceiveTimeFrame("2024-03-01 " + at.toString("HH:mm:ss").toLatin1());
    }
    frames << beacon;
  }
  return Kiss(frames);
}

QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
  const QString path = dir.filePath(name);
  if (!WriteBytes(path, bytes)) qFatal("cannot write %s", qPrintable(path));
  return path;
}

QString Cell(const QTableView* view, int row, int column) {
  return view->model()->index(row, column).data().toString();
}

QColor BoxBase(const MainWindow& w, int index) {
  return Panel(w)->ValueBox(index)->palette().color(QPalette::Base);
}

}  // namespace

class LimitsWindowTest : public QObject {
  Q_OBJECT

 private slots:
  // Without a limits file nothing of the limits shows, and every box keeps its tooltip.
  void withoutLimitsNothingChanges() {
    WindowFixture f;
    MainWindow& w = *f.window;
    const QString kss = WriteFile(f.folder, "pass.kss", Type2Beacons({{8000, 100}, {6900, 700}}));
    LoadThroughDialog(w, {kss});
    Panel(w)->Selector(kBattery)->click();
    RecordBrowser(w)->setValue(2);
    QVERIFY(!w.Limits()->Active());
    for (int i = 0; i < kParameterCount; ++i) {
      QCOMPARE(w.BoxMarks()->Shown(i), LimitState::kNoLimit);
      QCOMPARE(Panel(w)->ValueBox(i)->toolTip(), Panel(w)->ValueBox(i)->text());
    }
    w.findChild<QAction*>("ViewValues")->trigger();
    QTRY_VERIFY(w.Values()->isVisible());
    QCOMPARE(w.Values()->View()->model()->columnCount(), 5);
    QVERIFY(!w.Values()->OutOfLimitsOnly()->isVisible());
    QVERIFY(w.Bands()->Bands().empty());
    QVERIFY(!w.findChild<QAction*>("CloseLimits")->isEnabled());
    QVERIFY(!w.findChild<QDockWidget*>("alarmsDock")->isVisible());
  }

  // Each record shows the state it had; the boxes keep their grey and white; the words are
  // in the tooltip and the Values panel's state column, which the filter narrows.
  void marksFollowTheRecordShown() {
    WindowFixture f;
    MainWindow& w = *f.window;
    const QString kss = WriteFile(
        f.folder, "pass.kss", Type2Beacons({{8000, 100}, {8350, 100}, {6900, 450}, {8000, 100}}));
    // Opened after the load: the records the stores hold are checked then.
    LoadThroughDialog(w, {kss});
    Panel(w)->Selector(kBattery)->click();
    std::vector<QColor> bases;
    for (int i = 0; i < kParameterCount; ++i) bases.push_back(BoxBase(w, i));
    QVERIFY(w.OpenLimitsFile(WriteFile(f.folder, "limits.yaml", kLimitsYaml)));
    QVERIFY(w.findChild<QAction*>("CloseLimits")->isEnabled());

    const LimitState battery[] = {LimitState::kGreen, LimitState::kYellow, LimitState::kRed,
                                  LimitState::kGreen};
    const LimitState current[] = {LimitState::kGreen, LimitState::kGreen, LimitState::kYellow,
                                  LimitState::kGreen};
    for (int n = 1; n <= 4; ++n) {
      RecordBrowser(w)->setValue(n);
      QCOMPARE(w.BoxMarks()->Shown(kBattery), battery[n - 1]);
      QCOMPARE(w.BoxMarks()->Shown(kCurrent), current[n - 1]);
      QCOMPARE(w.BoxMarks()->Shown(kTempA), LimitState::kNoLimit);        // type 1: no record
      QCOMPARE(w.BoxMarks()->Shown(kBattery + 1), LimitState::kNoLimit);  // no limit
      for (int i = 0; i < kParameterCount; ++i) QCOMPARE(BoxBase(w, i), bases[std::size_t(i)]);
    }
    RecordBrowser(w)->setValue(3);
    const QString tip = Panel(w)->ValueBox(kBattery)->toolTip();
    QVERIFY2(tip.startsWith("6900\nred: below the red low limit 7000 mV (yellow 7400 … 8300, red "
                            "7000 … 8400)"),
             qPrintable(tip));
    QCOMPARE(Panel(w)->ValueBox(kBattery + 1)->toolTip(), Panel(w)->ValueBox(kBattery + 1)->text());

    w.findChild<QAction*>("ViewValues")->trigger();
    QTRY_VERIFY(w.Values()->isVisible());
    QTableView* view = w.Values()->View();
    QCOMPARE(view->model()->columnCount(), 6);
    QCOMPARE(view->horizontalHeader()->visualIndex(ValuesTable::kState), 2);  // beside the value
    QCOMPARE(Cell(view, kBattery, ValuesTable::kState), QString("red"));
    QCOMPARE(Cell(view, kCurrent, ValuesTable::kState), QString("yellow"));
    QCOMPARE(Cell(view, kBattery + 1, ValuesTable::kState), QString());
    QVERIFY(view->model()
                ->index(kBattery, ValuesTable::kState)
                .data(Qt::ToolTipRole)
                .toString()
                .contains("below the red low"));

    // Only out of limits, with the text filter and alone; it follows the record shown.
    QCheckBox* onlyOut = w.Values()->OutOfLimitsOnly();
    QVERIFY(onlyOut->isVisible());
    onlyOut->setChecked(true);
    QCOMPARE(view->model()->rowCount(), 2);
    w.Values()->Filter()->setText("battery");
    QCOMPARE(view->model()->rowCount(), 1);
    QCOMPARE(w.Values()->ParameterAt(0), kBattery);
    w.Values()->Filter()->clear();
    RecordBrowser(w)->setValue(2);
    QCOMPARE(view->model()->rowCount(), 1);
    RecordBrowser(w)->setValue(1);
    QCOMPARE(view->model()->rowCount(), 0);
    onlyOut->setChecked(false);
    QCOMPARE(view->model()->rowCount(), kParameterCount);

    // Copy takes the columns as shown.
    RecordBrowser(w)->setValue(3);
    view->selectRow(kBattery);
    QCOMPARE(w.Values()->SelectedRowsText(),
             QString("Battery Voltage\t6900\tred\tmV\t2\teps_battery_voltage\n"));

    // Closed: as without a file.
    w.findChild<QAction*>("CloseLimits")->trigger();
    QCOMPARE(w.BoxMarks()->Shown(kBattery), LimitState::kNoLimit);
    QCOMPARE(Panel(w)->ValueBox(kBattery)->toolTip(), QString("6900"));
    QCOMPARE(view->model()->columnCount(), 5);
    QVERIFY(!onlyOut->isVisible());
  }

  // The Alarms panel: red before yellow, what each crossed, since when and how often;
  // acknowledged alarms are kept in the history file and found again after a restart.
  void alarmsAndAcknowledgementAcrossARestart() {
    QTemporaryDir dir;
    const QString history = dir.filePath("history.sqlite");
    const QString limits = WriteFile(dir, "limits.yaml", kLimitsYaml);
    const QString kss = WriteFile(
        dir, "pass.kss", Type2Beacons({{8000, 100}, {8350, 450}, {8350, 460}, {6900, 470}}));
    const QString recovered =
        WriteFile(dir, "recovered.kss",
                  Type2Beacons({{8000, 100}, {8350, 450}, {8350, 460}, {6900, 470}, {8000, 100}}));
    {
      WindowFixture f;
      MainWindow& w = *f.window;
      w.OpenHistory(history, true);
      QVERIFY(w.OpenLimitsFile(limits));
      LoadThroughDialog(w, {kss});
      // A load is listed, never announced.
      QVERIFY(!StatusLine(w)->text().contains("RED"));
      QVERIFY(FrameLogView(w)->toPlainText().contains(
          "limits: 2 parameters out of limits at the end (1 red, 1 yellow)"));
      QVERIFY(!w.findChild<QDockWidget*>("alarmsDock")->isVisible());
      w.findChild<QAction*>("ViewAlarms")->trigger();
      QTRY_VERIFY(w.Alarms()->isVisible());
      QTableView* view = w.Alarms()->View();
      QCOMPARE(view->model()->rowCount(), 2);
      const QStringList red = {"red",
                               "LUME-1",
                               "eps_battery_voltage",
                               "Battery Voltage",
                               "6900 mV",
                               "red low 7000 mV",
                               "2024-03-01 10:01:00",
                               "2024-03-01 10:03:00",
                               "3",
                               "no"};
      const QStringList yellow = {"yellow",
                                  "LUME-1",
                                  "eps_current_system",
                                  "Current System",
                                  "470 mA",
                                  "yellow high 400 mA",
                                  "2024-03-01 10:01:00",
                                  "2024-03-01 10:03:00",
                                  "3",
                                  "no"};
      for (int c = 0; c < AlarmsPanel::kColumnCount; ++c) {
        QCOMPARE(Cell(view, 0, c), red[c]);
        QCOMPARE(Cell(view, 1, c), yellow[c]);
      }
      QVERIFY(view->model()->index(0, 0).data(Qt::FontRole).value<QFont>().bold());

      // A double-click shows the parameter.
      emit view->activated(view->model()->index(1, AlarmsPanel::kKey));
      QCOMPARE(w.SelectedParameter(), kCurrent);

      auto* acknowledge = w.Alarms()->findChild<QPushButton*>("acknowledgeAlarms");
      QVERIFY(!acknowledge->isEnabled());
      view->selectRow(0);
      QVERIFY(acknowledge->isEnabled());
      acknowledge->click();
      QTRY_COMPARE(Cell(view, 0, AlarmsPanel::kAcknowledged), QString("yes"));
      QCOMPARE(Cell(view, 1, AlarmsPanel::kAcknowledged), QString("no"));
      QVERIFY(!view->model()->index(0, 0).data(Qt::FontRole).value<QFont>().bold());
      QVERIFY(w.Limits()->FlushAcks(5000));
      QCOMPARE(w.Limits()->PendingAcks(), std::size_t(0));

      // Back in range for `persistence` samples: the row clears itself.
      LoadThroughDialog(w, {recovered});
      QTRY_COMPARE(view->model()->rowCount(), 0);
      QVERIFY(w.Limits()->FlushAcks(5000));  // the acknowledged alarm's end
      QVERIFY(w.Alarms()->findChild<QLabel*>("alarmsSummary")->text().contains("within limits"));
    }
    HistoryStore store;
    QCOMPARE(store.Open(QFile::encodeName(history).toStdString(), HistoryAccess::kReadOnly).status,
             HistoryOpenStatus::kOk);
    const auto kept = store.AlarmAcks();
    QVERIFY(kept && kept->size() == 1);
    QCOMPARE(kept->front().key, std::string("eps_battery_voltage"));
    QCOMPARE(kept->front().state, std::string("red"));
    QVERIFY(kept->front().endedMs);  // the recovered file showed it end
    store.Close();

    // A new start, the same file: the alarm is found acknowledged; the other is not.
    WindowFixture f;
    MainWindow& w = *f.window;
    w.OpenHistory(history, true);
    QVERIFY(w.OpenLimitsFile(limits));
    w.findChild<QAction*>("ViewAlarms")->trigger();
    LoadThroughDialog(w, {kss});
    QTableView* view = w.Alarms()->View();
    QTRY_COMPARE(view->model()->rowCount(), 2);
    QCOMPARE(Cell(view, 0, AlarmsPanel::kKey), QString("eps_battery_voltage"));
    QCOMPARE(Cell(view, 0, AlarmsPanel::kAcknowledged), QString("yes"));
    QCOMPARE(Cell(view, 1, AlarmsPanel::kAcknowledged), QString("no"));
    // Acknowledge All takes the rest.
    w.Alarms()->findChild<QPushButton*>("acknowledgeAllAlarms")->click();
    QTRY_COMPARE(Cell(view, 1, AlarmsPanel::kAcknowledged), QString("yes"));
  }

  // A load keeps the first 1000 beacons of a type, but checks them all; the history records
  // them meanwhile.
  void beaconsBeyondTheStoresAreChecked() {
    WindowFixture f;
    MainWindow& w = *f.window;
    w.OpenHistory(f.folder.filePath("history.sqlite"), true);
    QVERIFY(w.OpenLimitsFile(WriteFile(f.folder, "limits.yaml", kLimitsYaml)));
    QList<QPair<int, int>> values(RecordStore::kCapacity, {8000, 100});
    values << QPair<int, int>{6900, 100} << QPair<int, int>{6800, 100};
    LoadThroughDialog(w, {WriteFile(f.folder, "long pass.kss", Type2Beacons(values, true, 1))});
    QCOMPARE(w.State().Store(2).StoredCount(), RecordStore::kCapacity);
    const Alarm* red = w.Limits()->Monitor()->FindAlarm(demo::kLume1, kBattery);
    QVERIFY(red);
    QCOMPARE(red->state, LimitState::kRed);
    QCOMPARE(red->value, 6800.0);
    QCOMPARE(red->count, std::uint64_t(2));
    // The record shown is one the store holds: green, as it was.
    RecordBrowser(w)->setValue(RecordStore::kCapacity);
    QCOMPARE(w.BoxMarks()->Shown(kBattery), LimitState::kGreen);
  }

  // The chart shades the ranges beyond the limits of what it shows, behind the series, and
  // follows a zoom.
  void chartBands() {
    WindowFixture f;
    MainWindow& w = *f.window;
    ScriptedKeys keys;
    w.SetKeyStateSource(&keys);
    QVERIFY(w.OpenLimitsFile(WriteFile(f.folder, "limits.yaml", kLimitsYaml)));
    LoadThroughDialog(w, {WriteFile(f.folder, "pass.kss",
                                    Type2Beacons({{7200, 100}, {8350, 100}, {8600, 100}}))});
    Panel(w)->Selector(kBattery)->click();
    QCheckBox* bars = BarChartBox(w);
    if (bars->isChecked()) bars->click();  // lines: the axis spans the values only
    TelemetryChart* chart = Chart(w);
    const TelemetryChart::Range y = chart->CurrentView().y[0];
    QVERIFY(y.min <= 7200 && y.max >= 8600);
    std::vector<std::pair<LimitState, std::pair<double, double>>> shown;
    for (const LimitBands::Band& b : w.Bands()->Bands()) {
      QCOMPARE(b.index, kBattery);
      QVERIFY(chart->chart()->plotArea().adjusted(-1, -1, 1, 1).contains(b.rect));
      shown.push_back({b.state, {b.low, b.high}});
    }
    const double inf = std::numeric_limits<double>::infinity();
    // Within the axis' span: red below 7000 (if the axis reaches it), yellow 7000-7400 and
    // 8300-8400, red above 8400.
    QVERIFY(std::find(shown.begin(), shown.end(),
                      std::pair{LimitState::kYellow, std::pair{7000.0, 7400.0}}) != shown.end());
    QVERIFY(std::find(shown.begin(), shown.end(),
                      std::pair{LimitState::kYellow, std::pair{8300.0, 8400.0}}) != shown.end());
    QVERIFY(std::find(shown.begin(), shown.end(),
                      std::pair{LimitState::kRed, std::pair{8400.0, inf}}) != shown.end());
    // Drawn over the plot's background, behind the grid and the series.
    for (const LimitBands::Band& b : w.Bands()->Bands()) {
      bool drawn = false;
      for (QGraphicsItem* item : chart->chart()->childItems()) {
        auto* rect = dynamic_cast<QGraphicsRectItem*>(item);
        if (!rect || !rect->isVisible() || rect->rect() != b.rect) continue;
        drawn = true;
        QVERIFY(rect->zValue() > 0 && rect->zValue() < 1);
        QCOMPARE(rect->brush().color().rgb(), LimitStateColour(b.state).rgb());
      }
      QVERIFY(drawn);
    }
    // A zoom: the bands follow, cut to what is in view.
    chart->ZoomToRect(QRect(QPoint(chart->width() / 3, chart->height() / 2 - 2),
                            QPoint(chart->width() * 2 / 3, chart->height() / 2 + 2)));
    const TelemetryChart::Range zoomed = chart->CurrentView().y[0];
    for (const LimitBands::Band& b : w.Bands()->Bands()) {
      QVERIFY(b.high > zoomed.min && b.low < zoomed.max);
    }
    // A parameter without limits has none.
    Panel(w)->Selector(kBattery + 1)->click();
    QVERIFY(w.Bands()->Bands().empty());
  }

  // A faulty file is refused whole, every fault listed; the limits in use stay.
  void faultyFileIsRefusedWhole() {
    WindowFixture f;
    MainWindow& w = *f.window;
    const QString good = WriteFile(f.folder, "good.yaml", kLimitsYaml);
    QVERIFY(w.OpenLimitsFile(good));
    const QString bad = WriteFile(f.folder, "bad limits.yaml",
                                  "eps_battery_voltag: {red: [7000, 8400]}\n"
                                  "obc_temp_a: {red: [-20, 60], yellow: [-30, 50]}\n");
    ModalCloser closer;
    QVERIFY(!w.OpenLimitsFile(bad));
    QCOMPARE(closer.texts.size(), 1);
    const QString shown = closer.texts.front();
    QVERIFY2(shown.contains("bad limits.yaml:1:1: unknown key 'eps_battery_voltag'; did you mean "
                            "'eps_battery_voltage'?"),
             qPrintable(shown));
    QVERIFY2(shown.contains("bad limits.yaml:2:"), qPrintable(shown));
    QVERIFY(shown.contains("Nothing of it was applied"));
    const QString log = FrameLogView(w)->toPlainText();
    QVERIFY(log.contains("unknown key 'eps_battery_voltag'"));
    QVERIFY(log.contains("bad limits.yaml: limits not used"));
    QVERIFY2(StatusLine(w)->text().contains("limits not used, 2 faults"),
             qPrintable(StatusLine(w)->text()));
    QCOMPARE(w.Limits()->File(), good);
    QVERIFY(w.Limits()->Monitor()->Limits().For(demo::kLume1, kBattery));
    QVERIFY(!w.Limits()->Monitor()->Limits().For(demo::kLume1, kTempA));

    // A file that cannot be read is one fault.
    QVERIFY(!w.OpenLimitsFile(f.folder.filePath("missing.yaml"), false));
    QCOMPARE(w.Limits()->File(), good);
  }

  // At start: the file chosen last (window.ini), else $XDG_CONFIG_HOME/kestrova/limits.yaml;
  // after Close Limits none at all.
  void fileAtStart() {
    QTemporaryDir config;
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    QDir(config.path()).mkpath("kestrova");
    const QString fallback = WriteFile(config, "kestrova/limits.yaml", kLimitsYaml);
    QCOMPARE(LimitsController::DefaultFile(), fallback);
    const QString ini = config.filePath("window.ini");
    const QString chosen = WriteFile(config, "chosen.yaml", "obc_temp_a: {red: [-20, 60]}\n");
    {
      WindowFixture f;
      f.window->SetWindowStateFile(ini);
      f.window->OpenStartupLimits();
      QCOMPARE(f.window->Limits()->File(), fallback);
      QVERIFY(f.window->OpenLimitsFile(chosen));
    }
    {
      WindowFixture f;
      f.window->SetWindowStateFile(ini);
      f.window->OpenStartupLimits();
      QCOMPARE(f.window->Limits()->File(), chosen);
      f.window->findChild<QAction*>("CloseLimits")->trigger();
    }
    {
      WindowFixture f;
      f.window->SetWindowStateFile(ini);
      f.window->OpenStartupLimits();
      QVERIFY(!f.window->Limits()->Active());
    }
    // A faulty file at start: no dialog, the debug tab and the status line tell.
    QSettings(ini, QSettings::IniFormat).remove("limits/file");
    WriteFile(config, "kestrova/limits.yaml", "obc_temp_a: {red: [60, -20]}\n");
    {
      ModalCloser closer;
      WindowFixture f;
      f.window->SetWindowStateFile(ini);
      f.window->OpenStartupLimits();
      QVERIFY(!f.window->Limits()->Active());
      QVERIFY(closer.texts.isEmpty());
      QVERIFY(StatusLine(*f.window)->text().contains("not used"));
      QVERIFY(FrameLogView(*f.window)->toPlainText().contains("limits.yaml:1:"));
    }
    oldConfig.isNull() ? qunsetenv("XDG_CONFIG_HOME") : qputenv("XDG_CONFIG_HOME", oldConfig);
  }

  // Live: a new red is announced on the status line; values go stale (purple) while nothing
  // comes, and stop being stale when the session ends.
  void liveRedAndStale() {
    WindowFixture f;
    MainWindow& w = *f.window;
    ScriptedKeys keys;
    w.SetKeyStateSource(&keys);
    // The window's clock stands still at the start, before any beacon arrives, so nothing
    // turns stale until the test moves it on, however slow the machine.
    std::int64_t nowMs = QDateTime::currentMSecsSinceEpoch();
    w.Limits()->SetClock([&nowMs] { return nowMs; });
    QVERIFY(w.OpenLimitsFile(
        WriteFile(f.folder, "limits.yaml", QByteArray(kLimitsYaml) + "stale_after_s: 1\n")));
    KissServer server;
    server.Listen();
    QVERIFY(w.Live()->ConnectTo({{"127.0.0.1", server.Port()}, {}}));
    QTcpSocket* client = server.Client(1);
    QVERIFY(client);
    QVERIFY(WaitFor([&] { return w.Live()->Session().State() == LiveState::kConnected; }));
    Panel(w)->Selector(kBattery)->click();

    KissServer::Send(client, Type2Beacons({{8000, 100}}, false));
    QVERIFY(WaitFor([&] { return w.State().Store(2).Count() == 1; }));
    QTRY_COMPARE(w.BoxMarks()->Shown(kBattery), LimitState::kGreen);
    QVERIFY(!StatusLine(w)->text().contains("RED"));
    KissServer::Send(client, Type2Beacons({{6900, 100}}, false));
    QTRY_VERIFY2(
        StatusLine(w)->text().startsWith("RED: LUME-1 Battery Voltage 6900 mV, below 7000 mV"),
        qPrintable(StatusLine(w)->text()));
    QTRY_COMPARE(w.BoxMarks()->Shown(kBattery), LimitState::kRed);

    // Nothing for more than a second: stale, limits or not.
    nowMs = QDateTime::currentMSecsSinceEpoch() + 60'000;
    QTRY_COMPARE_WITH_TIMEOUT(w.BoxMarks()->Shown(kBattery), LimitState::kStale, 5000);
    QCOMPARE(w.BoxMarks()->Shown(kBattery + 1), LimitState::kStale);
    QVERIFY(Panel(w)->ValueBox(kBattery)->toolTip().contains("stale: no beacon of type 2"));
    w.Live()->Disconnect();
    QTRY_COMPARE(w.BoxMarks()->Shown(kBattery), LimitState::kRed);
    QCOMPARE(w.BoxMarks()->Shown(kBattery + 1), LimitState::kNoLimit);
  }
};

QTEST_MAIN(LimitsWindowTest)
#include "limits_window_test.moc"
