// SPDX-License-Identifier: GPL-3.0-or-later
// The window beyond its classic form: it grows, remembers its size, lists the values of a
// record in a table, overlays parameters on Ctrl-clicks, switches the chart's time axis,
// keeps a zoom while records arrive, and saves the chart through an injected file chooser.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDockWidget>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QRadioButton>
#include <QSvgRenderer>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <vector>

#include "chart/telemetry_chart.h"
#include "commands/chart_commands.h"
#include "gui_test_support.h"
#include "panel/twips.h"
#include "panel/values_table.h"
#include "telemetry/parameter_catalogue.h"
#include "telemetry/value_text.h"
#include "text/date_time.h"

using namespace kestrova;
using namespace kestrova::test;

namespace {

constexpr int kTempA = 6, kTempB = 7, kMagX = 9, kFreeMemory = 12, kFreeBuffer = 13;
constexpr int kUptime = 14;  // another parameter in bytes
constexpr int kEpsFirst = 28;
const double kStart = static_cast<double>(*ParseDateTimeText("2021-03-04 10:00:00"));

// `count` type-1 records 10 s apart from 10:00:00 (r counting from `from`); parameter i
// holds r + 100 i; `tweak` may change each.
void FillType1(MainWindow& w, int count, int from = 0,
               const std::function<void(int, TelemetryRecord&)>& tweak = {}) {
  for (int r = from; r < from + count; ++r) {
    TelemetryRecord* rec = w.State().Store(1).Append();
    rec->RxTimestamp = IsoDateTimeText(*UnixTimeToDate(kStart + 10.0 * r));
    for (int i = 0; i < 28; ++i) rec->Values[static_cast<std::size_t>(i)] = r + 100.0 * i;
    if (tweak) tweak(r, *rec);
  }
}

std::vector<int> Shown(const MainWindow& w) { return Chart(w)->Parameters(); }

QComboBox* TimeAxisBox(const MainWindow& w) { return Child<QComboBox>(w, "timeAxisBox"); }

struct Chosen {
  QString path;  // what the chooser answers; empty: cancel
  QString title, suggested, filters;
};

// A file chooser that answers what the test says and notes what it was asked.
SaveFileChooser Answer(Chosen& c) {
  return [&c](QWidget*, const QString& title, const QString& suggested, const QString& filters) {
    c.title = title;
    c.suggested = suggested;
    c.filters = filters;
    return c.path;
  };
}

}  // namespace

class WindowAnalysisTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

  // The parameter panel keeps its size and place; the chart frame takes what the window
  // gains, the raw-frame views fill their wider tabs, the status row stays at the bottom.
  void growingWindow() {
    WindowFixture f;
    MainWindow& w = *f.window;
    QCOMPARE(ClientArea(w)->size(), QSize(817, 798));
    const QRect frame = ChartFrame(w)->geometry();
    QCOMPARE(frame, TwipRect(240, 6720, 11895, 4695));
    const QSize chart = Chart(w)->size();
    const QRect selector = Panel(w)->Selector(100)->geometry();
    const QRect tabs = Tabs(w)->geometry();
    const QRect log = FrameLogView(w)->geometry();
    const QRect summary = SummaryList(w)->geometry();
    const QRect browser = RecordBrowser(w)->geometry();
    const QRect status = StatusLine(w)->geometry();
    const QRect bBox = BarChartBox(w)->geometry();

    w.resize(w.size() + QSize(300, 200));
    QTRY_COMPARE(ClientArea(w)->size(), QSize(1117, 998));
    QCOMPARE(ChartFrame(w)->geometry(), frame.adjusted(0, 0, 300, 200));
    QCOMPARE(Chart(w)->size(), chart + QSize(300, 200));
    QCOMPARE(Panel(w)->Selector(100)->geometry(), selector);
    QCOMPARE(Tabs(w)->geometry(), tabs.adjusted(0, 0, 300, 0));
    QCOMPARE(FrameLogView(w)->geometry(), log.adjusted(0, 0, 300, 0));
    QCOMPARE(SummaryList(w)->geometry(), summary.translated(300, 0));
    QCOMPARE(RecordBrowser(w)->geometry(), browser.translated(300, 200));
    QCOMPARE(StatusLine(w)->geometry(), status.adjusted(0, 200, 300, 200));
    QCOMPARE(BarChartBox(w)->geometry(), bBox.translated(300, 200));
    const QRect axisBox = TimeAxisBox(w)->geometry();
    QVERIFY(axisBox.right() < BarChartBox(w)->x());
    QVERIFY(ChartFrame(w)->rect().contains(axisBox));

    // Smaller than the layout: the chart frame gives way down to a least height, never the
    // panel or the width.
    w.resize(400, 300);
    QTRY_VERIFY(ClientArea(w)->width() == 817);
    QVERIFY(ChartFrame(w)->height() >= 160);
    QCOMPARE(Panel(w)->Selector(100)->geometry(), selector);
    QVERIFY(StatusLine(w)->geometry().top() > ChartFrame(w)->geometry().bottom());
  }

  // Size, place and the Values panel come back in the next run from the window's state file;
  // without one nothing is read or written.
  void windowStateIsRemembered() {
    QTemporaryDir home;
    const QString file = home.filePath("state/window.ini");
    QDir().mkpath(home.filePath("state"));
    {
      WindowFixture f;
      QVERIFY(!f.window->RestoreWindowState());  // no file named
      f.window->SetWindowStateFile(file);
      QVERIFY(!f.window->RestoreWindowState());  // none written yet
      QVERIFY(!Child<QDockWidget>(*f.window, "valuesDock")->isVisible());
      f.window->findChild<QAction*>("ViewValues")->trigger();
      QTRY_VERIFY(Child<QDockWidget>(*f.window, "valuesDock")->isVisible());
      f.window->resize(1300, 900);
      QTRY_COMPARE(f.window->size(), QSize(1300, 900));
      f.window->close();  // closing saves
    }
    QVERIFY(QFileInfo::exists(file));
    WindowFixture g;
    g.window->hide();
    g.window->SetWindowStateFile(file);
    QVERIFY(g.window->RestoreWindowState());
    g.window->show();
    QTRY_COMPARE(g.window->size(), QSize(1300, 900));
    QTRY_VERIFY(Child<QDockWidget>(*g.window, "valuesDock")->isVisible());
  }

  // The Values table lists all parameters of the record shown, as the satellite sent them
  // (where the panel shows its formats), follows the browser and the selection, chooses a
  // parameter by its row, filters and copies.
  void valuesTable() {
    WindowFixture f;
    MainWindow& w = *f.window;
    ScriptedKeys keys;
    w.SetKeyStateSource(&keys);
    FillType1(w, 40, 0, [](int r, TelemetryRecord& rec) {
      if (r != 2) return;
      rec.Values[2] = 1605345122.0;             // the OBC clock
      rec.Values[kTempA] = -36.0182228088379;   // no count of tenths: written as a double
      rec.Values[kTempB] = 189 * 0.1;           // a count of tenths
      rec.Values[kMagX] = double(105.611626f);  // a single
    });
    Panel(w)->Selector(kTempA)->click();
    w.findChild<QAction*>("ViewValues")->trigger();
    ValuesTable* values = w.Values();
    QTRY_VERIFY(values->isVisible());
    QTableView* view = values->View();
    QCOMPARE(view->model()->rowCount(), kParameterCount);
    QCOMPARE(view->model()->columnCount(), 5);

    auto cell = [&](int row, int column) {
      return view->model()->index(row, column).data().toString();
    };
    auto checkAgainstPanel = [&] {
      for (int i = 0; i < kParameterCount; ++i) {
        QCOMPARE(values->ParameterAt(i), i);
        QCOMPARE(cell(i, ValuesTable::kCaption), Panel(w)->Selector(i)->text());
        // A type without the shown record has no value to list.
        const RecordStore& store = w.State().Store(BeaconTypeOf(i));
        const int n = RecordBrowser(w)->value();
        const QString expected =
            n > store.StoredCount()
                ? QString()
                : QString::fromStdString(ValueText(i, store.Slot(n)->Values[std::size_t(i)]));
        QCOMPARE(cell(i, ValuesTable::kValue), expected);
        QCOMPARE(cell(i, ValuesTable::kUnit), Panel(w)->UnitLabel(i)->text());
        QCOMPARE(cell(i, ValuesTable::kType), QString::number(BeaconTypeOf(i)));
        QCOMPARE(cell(i, ValuesTable::kKey), QString::fromUtf8(Parameter(i).key));
      }
    };
    RecordBrowser(w)->setValue(3);
    checkAgainstPanel();
    QCOMPARE(cell(2, ValuesTable::kValue), QString("1605345122"));
    QCOMPARE(cell(kTempA, ValuesTable::kValue), QString("-36.0182228088379"));
    QCOMPARE(Panel(w)->ValueBox(kTempA)->text(), QString("-36.02"));  // "0.00" on the panel
    QCOMPARE(cell(kTempB, ValuesTable::kValue), QString("18.9"));
    QCOMPARE(Panel(w)->ValueBox(kTempB)->text(), QString("18.90"));
    QCOMPARE(cell(kMagX, ValuesTable::kValue), QString("105.611626"));
    QCOMPARE(Panel(w)->ValueBox(kMagX)->text(), QString("105.61"));
    RecordBrowser(w)->setValue(17);
    checkAgainstPanel();
    QCOMPARE(cell(kFreeMemory, ValuesTable::kValue), QString("1216"));

    // The selection follows a click on a selector; a click on a row selects as a selector does.
    Panel(w)->Selector(kTempB)->click();
    QCOMPARE(view->currentIndex().row(), kTempB);
    const QRect row = view->visualRect(view->model()->index(kFreeMemory, ValuesTable::kValue));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, row.center());
    QCOMPARE(w.SelectedParameter(), kFreeMemory);
    QVERIFY(Panel(w)->Selector(kFreeMemory)->isChecked());
    QVERIFY(!Panel(w)->Selector(kTempB)->isChecked());
    QCOMPARE(ChartFrame(w)->title(), QString("OBC Free Memory (B)"));
    QCOMPARE(Shown(w), std::vector<int>{kFreeMemory});

    // Filter by key, caption or unit, letter case ignored; a value does not match.
    values->Filter()->setText("GYRO");
    QStringList keysShown;
    for (int r = 0; r < view->model()->rowCount(); ++r) keysShown << cell(r, ValuesTable::kKey);
    QCOMPARE(keysShown, (QStringList{"obc_gyro_x", "obc_gyro_y", "obc_gyro_z", "obc_gyro_temp",
                                     "adcs_gyro_valid", "adcs_gyro_x", "adcs_gyro_y", "adcs_gyro_z",
                                     "temp_gyro", "temp_obc_gyro"}));
    values->Filter()->setText("deg/s");
    QCOMPARE(view->model()->rowCount(), 3);
    values->Filter()->setText("1216");
    QCOMPARE(view->model()->rowCount(), 0);
    values->Filter()->clear();
    QCOMPARE(view->model()->rowCount(), kParameterCount);

    // Copy: the rows selected with the mouse (a click, Ctrl-clicks, a Shift-click) as
    // tab-separated lines; the chart stays with the plain click's parameter.
    auto clickRow = [&](int r, Qt::KeyboardModifiers modifiers) {
      const QRect at = view->visualRect(view->model()->index(r, ValuesTable::kCaption));
      QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers, at.center());
    };
    clickRow(2, {});
    clickRow(kTempB, Qt::ShiftModifier);  // rows 2 to 7
    QCOMPARE(view->selectionModel()->selectedRows().size(), 6);
    clickRow(2, {});
    clickRow(kTempA, Qt::ControlModifier);
    QCOMPARE(w.SelectedParameter(), 2);
    QApplication::clipboard()->clear();
    values->findChild<QAction*>("copyValues")->trigger();
    QCOMPARE(QApplication::clipboard()->text(), QString("OBC Clock\t216\ts\t1\tobc_clock\n"
                                                        "Temperature A\t616\tC\t1\tobc_temp_a\n"));
  }

  // Ctrl-clicks add parameters of the chart's beacon type (four at most, two units at most),
  // a parameter added is selected as on any click, one refused is not, and a plain click
  // starts over.
  void ctrlClickOverlays() {
    WindowFixture f;
    MainWindow& w = *f.window;
    ScriptedKeys keys;
    w.SetKeyStateSource(&keys);
    FillType1(w, 30);
    for (int r = 0; r < 5; ++r) w.State().Store(2).Append()->Values[kEpsFirst] = r;

    Panel(w)->Selector(kTempA)->click();
    keys.Press(TrackedKey::kControl);
    Panel(w)->Selector(kTempB)->click();
    QCOMPARE(Shown(w), (std::vector<int>{kTempA, kTempB}));
    QCOMPARE(w.SelectedParameter(), kTempB);
    QCOMPARE(ChartFrame(w)->title(), QString("Temperature B (C)"));
    QVERIFY(!Panel(w)->Selector(kTempA)->isChecked());
    Panel(w)->Selector(kFreeMemory)->click();
    QCOMPARE(Shown(w), (std::vector<int>{kTempA, kTempB, kFreeMemory}));
    QCOMPARE(Chart(w)->chart()->axes(Qt::Vertical).size(), 2);

    // A refused parameter changes nothing but the status line.
    Panel(w)->Selector(kMagX)->click();  // no unit: a third one
    QCOMPARE(Shown(w), (std::vector<int>{kTempA, kTempB, kFreeMemory}));
    QVERIFY2(StatusLine(w)->text().contains("Magnetic Field X is not added"),
             qPrintable(StatusLine(w)->text()));
    QCOMPARE(w.SelectedParameter(), kFreeMemory);
    QVERIFY(Panel(w)->Selector(kFreeMemory)->isChecked());
    QVERIFY(!Panel(w)->Selector(kMagX)->isChecked());
    QCOMPARE(ChartFrame(w)->title(), QString("OBC Free Memory (B)"));

    Panel(w)->Selector(kFreeBuffer)->click();
    QCOMPARE(Shown(w), (std::vector<int>{kTempA, kTempB, kFreeMemory, kFreeBuffer}));
    Panel(w)->Selector(kUptime)->click();
    QCOMPARE(Shown(w).size(), std::size_t(4));
    QCOMPARE(StatusLine(w)->text(), QString("a chart shows at most 4 parameters"));
    QCOMPARE(w.SelectedParameter(), kFreeBuffer);
    QVERIFY(Panel(w)->Selector(kFreeBuffer)->isChecked());

    // "B" redraws the overlay in the other style.
    QTest::mouseClick(BarChartBox(w), Qt::LeftButton);
    QCOMPARE(Shown(w), (std::vector<int>{kTempA, kTempB, kFreeMemory, kFreeBuffer}));
    QCOMPARE(Chart(w)->settings().bars, false);

    // Another beacon type cannot join: that chart starts over.
    Panel(w)->Selector(kEpsFirst)->click();
    QCOMPARE(Shown(w), std::vector<int>{kEpsFirst});
    QCOMPARE(Chart(w)->settings().rowCount, 5);

    // Without Ctrl, the classic trend; Shift still asks for the triple.
    keys.Release(TrackedKey::kControl);
    Panel(w)->Selector(kTempA)->click();
    QCOMPARE(Shown(w), std::vector<int>{kTempA});
    keys.Press(TrackedKey::kControl);
    keys.Press(TrackedKey::kShift);
    Panel(w)->Selector(kMagX)->click();
    QCOMPARE(Shown(w), (std::vector<int>{kMagX, kMagX + 1, kMagX + 2}));
    keys.Release(TrackedKey::kShift);
    Panel(w)->Selector(kTempA)->click();  // Ctrl on a triad: a fourth series
    QCOMPARE(Shown(w), (std::vector<int>{kMagX, kMagX + 1, kMagX + 2, kTempA}));
  }

  // The choice beside "B" puts the points at their times; records without a readable
  // receive time are counted in the frame's tip.
  void timeAxisChoice() {
    WindowFixture f;
    MainWindow& w = *f.window;
    ScriptedKeys keys;
    w.SetKeyStateSource(&keys);
    FillType1(w, 20, 0, [](int r, TelemetryRecord& rec) {
      if (r == 3) rec.RxTimestamp = "garbage";
      if (r == 4) rec.RxTimestamp.clear();
    });
    Panel(w)->Selector(kTempA)->click();
    QCOMPARE(TimeAxisBox(w)->currentIndex(), 0);
    QCOMPARE(TimeAxisBox(w)->count(), 3);
    QCOMPARE(ChartFrame(w)->toolTip(), QString());

    TimeAxisBox(w)->setCurrentIndex(1);
    QCOMPARE(Chart(w)->timeAxis(), TimeAxis::kReceiveTime);
    QCOMPARE(Chart(w)->SkippedRecords(), 2);
    QCOMPARE(ChartFrame(w)->toolTip(),
             QString("2 records left out: no receive time of the form YYYY-MM-DD HH:MM:SS"));
    const auto& rows = Chart(w)->Rows();
    QCOMPARE(rows.size(), std::size_t(18));
    const double t0 = kStart * 1000.0;
    for (const TelemetryChart::Row& row : rows) QCOMPARE(row.x, t0 + (row.record - 1) * 10000.0);

    w.SetTimeAxis(TimeAxis::kRecords);
    QCOMPARE(TimeAxisBox(w)->currentIndex(), 0);
    QCOMPARE(Chart(w)->settings().rowCount, 20);
    QCOMPARE(ChartFrame(w)->toolTip(), QString());
  }

  // New records (a load going on, a live session) appear in the chart; a zoomed chart keeps
  // its view, an unzoomed one shows them all; a new load starts unzoomed.
  void zoomSurvivesArrivals() {
    WindowFixture f;
    MainWindow& w = *f.window;
    ScriptedKeys keys;
    w.SetKeyStateSource(&keys);
    FillType1(w, 50);
    keys.Press(TrackedKey::kControl);
    Panel(w)->Selector(kTempA)->click();  // nothing shown yet: a plain trend
    QCOMPARE(Shown(w), std::vector<int>{kTempA});
    Panel(w)->Selector(kTempB)->click();
    QCoreApplication::processEvents();
    TelemetryChart& chart = *Chart(w);
    chart.ZoomToRect(QRect(200, 30, 150, 150));
    QVERIFY(chart.Zoomed());
    const TelemetryChart::View zoomed = chart.CurrentView();

    FillType1(w, 25, 50);
    w.RedrawChart();
    QCOMPARE(chart.settings().rowCount, 75);
    QCOMPARE(chart.CurrentView(), zoomed);
    QCOMPARE(Shown(w), (std::vector<int>{kTempA, kTempB}));

    chart.ResetZoom();
    FillType1(w, 25, 75);
    w.RedrawChart();
    QCOMPARE(chart.CurrentView().x, (TelemetryChart::Range{-0.5, 99.5}));

    chart.ZoomToRect(QRect(200, 30, 150, 150));
    keys.Release(TrackedKey::kControl);
    const QString kiss = f.folder.filePath("a.kss");
    QVERIFY(WriteRecording(kiss, {.beacons = 40}));
    LoadThroughDialog(w, {kiss});
    QVERIFY(!chart.Zoomed());
  }

  // Save Chart As, Copy Chart and Export Chart Data through an injected chooser: files of
  // the chart's size, the data on screen, failures on the status line.
  void chartFiles() {
    WindowFixture f;
    MainWindow& w = *f.window;
    ScriptedKeys keys;
    w.SetKeyStateSource(&keys);
    const QString kiss = f.folder.filePath("pass 1.kss");
    QVERIFY(WriteRecording(kiss, {.beacons = 60}));
    LoadThroughDialog(w, {kiss});
    keys.Press(TrackedKey::kControl);
    Panel(w)->Selector(kTempA)->click();
    Panel(w)->Selector(kTempB)->click();
    keys.Release(TrackedKey::kControl);
    QCoreApplication::processEvents();
    TelemetryChart& chart = *Chart(w);
    QCOMPARE(Shown(w), (std::vector<int>{kMagX, kTempA, kTempB}));

    Chosen chosen;
    w.ChartExports()->SetFileChooser(Answer(chosen));
    chosen.path = f.folder.filePath("chart.png");
    w.findChild<QAction*>("SaveChartAs")->trigger();
    QCOMPARE(chosen.suggested, f.folder.filePath("pass 1_obc_mag_x-obc_temp_a-obc_temp_b.png"));
    QVERIFY(chosen.filters.contains("*.svg"));
    QCOMPARE(StatusLine(w)->text(), chosen.path + " has been written");
    QImage png(chosen.path, "PNG");
    QCOMPARE(png.size(), chart.size());

    chosen.path = f.folder.filePath("chart.svg");
    w.ChartExports()->SaveChartAs();
    QSvgRenderer svg(chosen.path);
    QVERIFY(svg.isValid());
    QCOMPARE(svg.viewBox().size(), chart.size());

    chosen.path = f.folder.filePath("no extension");
    w.ChartExports()->SaveChartAs();
    QVERIFY(QImage(chosen.path + ".png").size() == chart.size());

    chosen.path = f.folder.filePath("chart.xyz");
    w.ChartExports()->SaveChartAs();
    QVERIFY(StatusLine(w)->text().startsWith(chosen.path + " could not be written: "));
    QVERIFY(!QFileInfo::exists(chosen.path));

    chosen.path = f.folder.filePath("missing folder/chart.png");
    w.ChartExports()->SaveChartAs();
    QVERIFY2(StatusLine(w)->text().startsWith(chosen.path + " could not be written: "),
             qPrintable(StatusLine(w)->text()));

    // Cancel: nothing happens.
    chosen.path.clear();
    StatusLine(w)->clear();
    w.ChartExports()->SaveChartAs();
    w.ChartExports()->ExportChartData();
    QCOMPARE(StatusLine(w)->text(), QString());

    // The data: what the chart shows, whole and zoomed.
    chosen.path = f.folder.filePath("data");
    w.findChild<QAction*>("ExportChartData")->trigger();
    QCOMPARE(chosen.suggested, f.folder.filePath("pass 1_obc_mag_x-obc_temp_a-obc_temp_b.csv"));
    QByteArray data = ReadAll(chosen.path + ".csv");
    QCOMPARE(data, QByteArray::fromStdString(chart.VisibleDataCsv()));
    QCOMPARE(data.count("\r\n"), w.State().Store(1).StoredCount() + 1);
    chart.ZoomToRect(QRect(150, 20, 200, 250));
    chosen.path = f.folder.filePath("zoomed.csv");
    w.ChartExports()->ExportChartData();
    data = ReadAll(chosen.path);
    QCOMPARE(data, QByteArray::fromStdString(chart.VisibleDataCsv()));
    QVERIFY(data.count("\r\n") < w.State().Store(1).StoredCount() + 1);

    // Copy: the picture on the clipboard; the chart's own menu offers the same commands.
    QApplication::clipboard()->clear();
    w.findChild<QAction*>("CopyChart")->trigger();
    QCOMPARE(QApplication::clipboard()->image().size(), chart.size());
    QStringList menu;
    for (QAction* a : chart.actions()) {
      if (!a->isSeparator()) menu << a->objectName();
    }
    QCOMPARE(menu, (QStringList{"SaveChartAs", "CopyChart", "ExportChartData", "ResetChartZoom"}));
    QCOMPARE(chart.contextMenuPolicy(), Qt::ActionsContextMenu);
  }
};

QTEST_MAIN(WindowAnalysisTest)
#include "window_analysis_test.moc"
