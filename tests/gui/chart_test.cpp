// SPDX-License-Identifier: GPL-3.0-or-later
// The trend and three-axis charts: what each drawing sets, read back from the Qt Charts
// objects, the rules behind the category axis, and the chart as the main window drives it.
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QCheckBox>
#include <QFontMetricsF>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QRadioButton>
#include <QTime>
#include <QValueAxis>
#include <QtTest>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "chart/telemetry_chart.h"
#include "gui_test_support.h"
#include "panel/parameter_panel.h"
#include "presentation/chart_rules.h"

using namespace kestrova;
using namespace kestrova::test;

namespace {

constexpr int kMagX = 9;  // the magnetic field triple 9, 10, 11 (type 1)
const QStringList kMagCaptions = {"Magnetic Field X", "Magnetic Field Y", "Magnetic Field Z"};
const QColor kSteelBlue(70, 130, 180);
const QColor kForestGreen(34, 139, 34);
const QColor kMaroon(176, 48, 96);

// Receive time of row r: one second apart from 10:00:00, so every label differs.
QString TimeOfRow(int r) { return QTime(10, 0, 0).addSecs(r).toString("HH:mm:ss"); }

// Value of parameter slot s (0, 1, 2) in row r: distinct per series and row, with negatives.
double ValueOf(int r, int s) { return r * 1.5 - 7.0 + 1000.0 * s; }

std::vector<TelemetryRecord> Rows(int count, int first = kMagX) {
  std::vector<TelemetryRecord> rows(static_cast<std::size_t>(count));
  for (int r = 0; r < count; ++r) {
    TelemetryRecord& rec = rows[static_cast<std::size_t>(r)];
    rec.RxTimestamp = ("2021-03-04 " + TimeOfRow(r)).toStdString();
    for (int s = 0; s < 3; ++s) rec.Values[static_cast<std::size_t>(first + s)] = ValueOf(r, s);
  }
  return rows;
}

QStringList ExpectedLabels(int count) {
  QStringList labels;
  for (int r = 0; r < count; ++r) labels << TimeOfRow(r);
  return labels;
}

QCategoryAxis* CategoryAxis(TelemetryChart& chart) {
  const auto axes = chart.chart()->axes(Qt::Horizontal);
  return axes.size() == 1 ? qobject_cast<QCategoryAxis*>(axes.front()) : nullptr;
}

// The axis labels with the invisible marks that keep repeated texts apart taken out, and
// the rows they stand on.
struct AxisLabels {
  QStringList texts;
  QList<qreal> rows;
};
AxisLabels Read(QCategoryAxis& axis) {
  AxisLabels out;
  for (const QString& label : axis.categoriesLabels()) {
    out.texts << QString(label).remove(QChar(0x200B));
    out.rows << axis.endValue(label);
  }
  return out;
}

// Checks the category axis: with a spacing, labels from the first row on at one multiple of
// the spacing, the least whose labels fit side by side without being cut, reaching the last
// rows; automatic, labels in row order, each on its own row's text.
void CheckAxis(TelemetryChart& chart, int rows, int spacing) {
  QCategoryAxis* axis = CategoryAxis(chart);
  QVERIFY(axis);
  const AxisLabels got = Read(*axis);
  const QStringList expected = ExpectedLabels(rows);
  if (spacing > 0) {
    QVERIFY(got.rows.size() >= 2);
    const int step = static_cast<int>(got.rows[1]);
    QCOMPARE(step % spacing, 0);
    const int labelWidth = QFontMetrics(axis->labelsFont()).horizontalAdvance("00:00:00");
    QVERIFY2(labelWidth * rows <= step * (chart.width() - 60),
             qPrintable(QString("step %1 too small for %2 rows").arg(step).arg(rows)));
    if (step > spacing) {  // no smaller multiple would have fitted
      QVERIFY(labelWidth * rows > (step - spacing) * (chart.width() - 60) / 2);
    }
    QStringList want;
    QList<qreal> at;
    for (int r = 0; r < rows; r += step) {
      want << expected[r];
      at << r;
    }
    QCOMPARE(got.texts, want);
    QCOMPARE(got.rows, at);
    return;
  }
  QVERIFY(got.texts.size() <= std::max(rows, 1));
  if (rows > 0) QVERIFY(!got.texts.isEmpty());
  for (int k = 0; k < got.texts.size(); ++k) {
    const int r = static_cast<int>(got.rows[k]);
    QCOMPARE(got.rows[k], qreal(r));
    QVERIFY(r >= 0 && r < rows);
    if (k > 0) QVERIFY(got.rows[k] > got.rows[k - 1]);
    QCOMPARE(got.texts[k], expected[r]);
  }
}

// The bar sets of a bar chart, in series order.
QList<QBarSet*> BarSets(TelemetryChart& chart) {
  const auto series = chart.chart()->series();
  if (series.size() != 1) return {};
  auto* bars = qobject_cast<QBarSeries*>(series.front());
  return bars ? bars->barSets() : QList<QBarSet*>{};
}

QList<QLineSeries*> Lines(TelemetryChart& chart) {
  QList<QLineSeries*> lines;
  for (QAbstractSeries* s : chart.chart()->series()) {
    if (auto* line = qobject_cast<QLineSeries*>(s)) lines << line;
  }
  return lines;
}

QStringList LegendTexts(TelemetryChart& chart) {
  QStringList texts;
  for (QLegendMarker* marker : chart.chart()->legend()->markers()) texts << marker->label();
  return texts;
}

// Checks series s of the chart against ValueOf: bars hold every row, lines a point per row.
void CheckValues(TelemetryChart& chart, bool bars, int series, int rows) {
  if (bars) {
    const QList<QBarSet*> sets = BarSets(chart);
    QVERIFY(series < sets.size());
    QBarSet* set = sets[series];
    QCOMPARE(set->count(), rows);
    for (int r = 0; r < rows; ++r) QCOMPARE(set->at(r), ValueOf(r, series));
  } else {
    const QList<QLineSeries*> lines = Lines(chart);
    QVERIFY(series < lines.size());
    const QList<QPointF> points = lines[series]->points();
    QCOMPARE(points.size(), rows);
    for (int r = 0; r < rows; ++r) QCOMPARE(points[r], QPointF(r, ValueOf(r, series)));
  }
}

// A chart of the size it has in the main window.
struct ChartFixture {
  ChartFixture() {
    chart.resize(777, 289);
    chart.show();
  }
  TelemetryChart chart;
};

}  // namespace

class ChartTest : public QObject {
  Q_OBJECT

 private slots:
  void trendChart_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("bars");
    QTest::addColumn<int>("spacing");  // 0: automatic
    for (const bool bars : {true, false}) {
      const char* kind = bars ? "bars" : "line";
      QTest::addRow("%s R=0", kind) << 0 << bars << 0;
      QTest::addRow("%s R=40", kind) << 40 << bars << 0;
      QTest::addRow("%s R=41", kind) << 41 << bars << 0;
      QTest::addRow("%s R=100", kind) << 100 << bars << 0;
      QTest::addRow("%s R=101", kind) << 101 << bars << 2;
      QTest::addRow("%s R=175", kind) << 175 << bars << 4;
      QTest::addRow("%s R=1000", kind) << 1000 << bars << 20;
    }
  }
  void trendChart() {
    QFETCH(int, rows);
    QFETCH(bool, bars);
    QFETCH(int, spacing);
    ChartFixture f;
    f.chart.DrawTrendChart(Rows(rows), kMagX, bars);

    const TelemetryChart::Settings& s = f.chart.settings();
    QCOMPARE(s.rowCount, rows);
    QCOMPARE(s.seriesCount, 1);
    QCOMPARE(s.bars, bars);
    QCOMPARE(s.labelSpacing, spacing ? std::optional<std::int64_t>(spacing) : std::nullopt);
    QCOMPARE(s.legendTexts, QStringList{kMagCaptions[0]});
    QCOMPARE(s.rowLabels, ExpectedLabels(rows));

    QCOMPARE(f.chart.chart()->series().size(), 1);
    if (bars) {
      QCOMPARE(BarSets(f.chart).size(), 1);
      QCOMPARE(BarSets(f.chart)[0]->pen().widthF(), 1.0);
    } else {
      QCOMPARE(Lines(f.chart).size(), 1);
      QCOMPARE(Lines(f.chart)[0]->pen().widthF(), 3.0);
    }
    CheckValues(f.chart, bars, 0, rows);
    CheckAxis(f.chart, rows, spacing);
    QCOMPARE(LegendTexts(f.chart), QStringList{kMagCaptions[0]});
    QCOMPARE(f.chart.chart()->legend()->alignment(), Qt::AlignBottom);
  }

  void triadChart_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("bars");  // as the last trend chart left it
    QTest::addColumn<int>("spacing");
    for (const bool bars : {true, false}) {
      const char* kind = bars ? "bars" : "lines";
      QTest::addRow("%s R=0", kind) << 0 << bars << 0;
      QTest::addRow("%s R=40", kind) << 40 << bars << 0;
      QTest::addRow("%s R=41", kind) << 41 << bars << 1;
      QTest::addRow("%s R=60", kind) << 60 << bars << 2;
      QTest::addRow("%s R=100", kind) << 100 << bars << 2;
      QTest::addRow("%s R=101", kind) << 101 << bars << 3;
      QTest::addRow("%s R=1000", kind) << 1000 << bars << 25;
    }
  }
  void triadChart() {
    QFETCH(int, rows);
    QFETCH(bool, bars);
    QFETCH(int, spacing);
    ChartFixture f;
    f.chart.DrawTrendChart(Rows(3), 0, bars);  // sets the chart type the triad keeps
    f.chart.DrawTriadChart(Rows(rows), kMagX, kMagX + 1, kMagX + 2);

    const TelemetryChart::Settings& s = f.chart.settings();
    QCOMPARE(s.rowCount, rows);
    QCOMPARE(s.seriesCount, 3);
    QCOMPARE(s.bars, bars);
    QCOMPARE(s.labelSpacing, spacing ? std::optional<std::int64_t>(spacing) : std::nullopt);
    QCOMPARE(s.legendTexts, kMagCaptions);
    QCOMPARE(s.rowLabels, ExpectedLabels(rows));
    QCOMPARE(LegendTexts(f.chart), kMagCaptions);

    const QColor colours[] = {kSteelBlue, kForestGreen, kMaroon};
    if (bars) {
      const QList<QBarSet*> sets = BarSets(f.chart);
      QCOMPARE(sets.size(), 3);
      for (int k = 0; k < 3; ++k) QCOMPARE(sets[k]->color(), colours[k]);
      QCOMPARE(sets[0]->pen().widthF(), 1.0);
    } else {
      const QList<QLineSeries*> lines = Lines(f.chart);
      QCOMPARE(lines.size(), 3);
      for (int k = 0; k < 3; ++k) QCOMPARE(lines[k]->pen().color(), colours[k]);
      QCOMPARE(lines[0]->pen().widthF(), 3.0);
    }
    for (int k = 0; k < 3; ++k) CheckValues(f.chart, bars, k, rows);
    CheckAxis(f.chart, rows, spacing);
  }

  // The triad's colour of series 1 stays on later trend charts; before any triad the trend
  // keeps the chart's own colour.
  void triadColourOutlivesTrend() {
    ChartFixture f;
    f.chart.DrawTrendChart(Rows(5), kMagX, true);
    QVERIFY(BarSets(f.chart).value(0));
    QVERIFY(BarSets(f.chart)[0]->color() != kSteelBlue);

    f.chart.DrawTriadChart(Rows(5), kMagX, kMagX + 1, kMagX + 2);
    f.chart.DrawTrendChart(Rows(5), 0, true);
    QCOMPARE(BarSets(f.chart).size(), 1);
    QCOMPARE(BarSets(f.chart)[0]->color(), kSteelBlue);
    QCOMPARE(BarSets(f.chart)[0]->label(), QString("Boot Cause"));
    f.chart.DrawTrendChart(Rows(5), 0, false);
    QCOMPARE(Lines(f.chart).size(), 1);
    QCOMPARE(Lines(f.chart)[0]->pen().color(), kSteelBlue);
  }

  // Values that are no numbers stay out of the chart and out of the value axis.
  void notANumberIsLeftOut() {
    ChartFixture f;
    std::vector<TelemetryRecord> rows = Rows(4);
    rows[1].Values[kMagX] = std::numeric_limits<double>::quiet_NaN();
    rows[2].Values[kMagX] = std::numeric_limits<double>::infinity();
    f.chart.DrawTrendChart(rows, kMagX, false);
    const QList<QPointF> points = Lines(f.chart).value(0)->points();
    QCOMPARE(points, (QList<QPointF>{{0, ValueOf(0, 0)}, {3, ValueOf(3, 0)}}));
    const auto axes = f.chart.chart()->axes(Qt::Vertical);
    QCOMPARE(axes.size(), 1);
    auto* y = qobject_cast<QValueAxis*>(axes.front());
    QVERIFY(y && std::isfinite(y->min()) && std::isfinite(y->max()));
    QVERIFY(y->min() <= ValueOf(0, 0) && y->max() >= ValueOf(3, 0));
  }

  // A chart squeezed to a strip keeps fewer value labels, on the same round steps, where
  // five would each be elided to "…"; at its usual size it keeps its nice numbers.
  void shortPlotKeepsReadableValueLabels() {
    ChartFixture f;
    f.chart.DrawTrendChart(Rows(8), kMagX, false);
    auto* y = qobject_cast<QValueAxis*>(f.chart.chart()->axes(Qt::Vertical).value(0));
    QVERIFY(y);
    const int nice = y->tickCount();
    QVERIFY(nice >= 4);
    f.chart.resize(777, 110);
    QTRY_VERIFY(f.chart.chart()->plotArea().height() < 60);
    QTRY_VERIFY(y->tickCount() < nice);
    QVERIFY(y->tickCount() >= 2);
    QCOMPARE((nice - 1) % (y->tickCount() - 1), 0);  // every k-th of the nice ticks
    const double spacing = f.chart.chart()->plotArea().height() / (y->tickCount() - 1);
    QVERIFY2(spacing >= QFontMetricsF(y->labelsFont()).height(),
             qPrintable(QString::number(spacing)));
    f.chart.resize(777, 289);
    QTRY_COMPARE(y->tickCount(), nice);
  }

  // Beacons received in the same second share a label text; every row still gets its own
  // category, or the axis would fold them into one.
  void repeatedLabelsKeepTheirRows() {
    ChartFixture f;
    std::vector<TelemetryRecord> rows = Rows(101);
    for (TelemetryRecord& r : rows) r.RxTimestamp = "2021-03-04 10:00:00";
    f.chart.DrawTrendChart(rows, kMagX, true);
    const AxisLabels got = Read(*CategoryAxis(f.chart));
    QVERIFY(got.texts.size() > 2);
    for (qsizetype k = 1; k < got.rows.size(); ++k) QVERIFY(got.rows[k] > got.rows[k - 1]);
    for (const QString& text : got.texts) QCOMPARE(text, QString("10:00:00"));
  }

  // Row labels are frame bytes like every other text from a frame.
  void rowLabelsAreWindows1252() {
    ChartFixture f;
    std::vector<TelemetryRecord> rows = Rows(1);
    rows[0].RxTimestamp = "2021-03-04 \x80\xE9:00:00";
    f.chart.DrawTrendChart(rows, kMagX, true);
    QCOMPARE(f.chart.settings().rowLabels, QStringList{QString::fromUtf8("\u20AC\u00E9:00:00")});
  }

  // An empty store after a full one: no old values stay behind.
  void emptyStoreAfterData() {
    ChartFixture f;
    f.chart.DrawTriadChart(Rows(50), kMagX, kMagX + 1, kMagX + 2);
    f.chart.DrawTrendChart({}, kMagX, true);
    QCOMPARE(f.chart.settings().rowCount, 0);
    QCOMPARE(f.chart.settings().seriesCount, 1);
    QCOMPARE(BarSets(f.chart).size(), 1);
    QCOMPARE(BarSets(f.chart)[0]->count(), 0);
    f.chart.DrawTriadChart({}, kMagX, kMagX + 1, kMagX + 2);
    QCOMPARE(f.chart.settings().seriesCount, 3);
    for (QBarSet* set : BarSets(f.chart)) QCOMPARE(set->count(), 0);
  }

  // Redrawing replaces the series, axes and graphics items; nothing piles up.
  void redrawsDoNotGrow() {
    ChartFixture f;
    const std::vector<TelemetryRecord> rows = Rows(1000);
    struct Size {
      qsizetype series, axes, objects, items;
    };
    auto size = [&] {
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      return Size{f.chart.chart()->series().size(), f.chart.chart()->axes().size(),
                  f.chart.findChildren<QObject*>().size(), f.chart.scene()->items().size()};
    };
    auto round = [&] {
      f.chart.DrawTrendChart(rows, kMagX, true);
      f.chart.DrawTriadChart(rows, kMagX, kMagX + 1, kMagX + 2);
      f.chart.DrawTrendChart(rows, kMagX, false);
      f.chart.DrawTriadChart(rows, kMagX, kMagX + 1, kMagX + 2);
      QCoreApplication::processEvents();
    };
    round();
    const Size after1 = size();
    QCOMPARE(after1.series, 3);  // three lines
    QCOMPARE(after1.axes, 2);
    for (int i = 0; i < 20; ++i) round();
    const Size after21 = size();
    QCOMPARE(after21.series, after1.series);
    QCOMPARE(after21.axes, after1.axes);
    QCOMPARE(after21.objects, after1.objects);
    QCOMPARE(after21.items, after1.items);
  }

  // Through the main window: "B" redraws the selected parameter's trend in place of a
  // triad, as lines or bars; the legend stands under the plot at its left.
  void barCheckRedrawsSelectedTrend() {
    WindowFixture f;
    MainWindow& w = *f.window;
    ScriptedKeys keys;
    w.SetKeyStateSource(&keys);
    RecordStore& store = w.State().Store(1);
    const std::vector<TelemetryRecord> rows = Rows(30);
    for (const TelemetryRecord& r : rows) *store.Append() = r;

    keys.Press(TrackedKey::kShift);
    Panel(w)->Selector(kMagX + 1)->click();
    TelemetryChart& chart = *Chart(w);
    QCOMPARE(chart.settings().seriesCount, 3);
    QCOMPARE(chart.settings().legendTexts, kMagCaptions);

    QTest::mouseClick(BarChartBox(w), Qt::LeftButton);
    QVERIFY(!BarChartBox(w)->isChecked());
    QCOMPARE(chart.settings().seriesCount, 1);
    QCOMPARE(chart.settings().legendTexts, QStringList{kMagCaptions[1]});
    QCOMPARE(Lines(chart).size(), 1);
    QCOMPARE(Lines(chart)[0]->pen().widthF(), 3.0);
    QCOMPARE(Lines(chart)[0]->pen().color(), kSteelBlue);
    const QList<QPointF> points = Lines(chart)[0]->points();
    QCOMPARE(points.size(), 30);
    for (int r = 0; r < 30; ++r) QCOMPARE(points[r], QPointF(r, ValueOf(r, 1)));  // parameter 10

    QTest::mouseClick(BarChartBox(w), Qt::LeftButton);
    QVERIFY(BarChartBox(w)->isChecked());
    QCOMPARE(BarSets(chart).size(), 1);
    QCOMPARE(BarSets(chart)[0]->pen().widthF(), 1.0);
    QCOMPARE(BarSets(chart)[0]->at(29), ValueOf(29, 1));

    QCoreApplication::processEvents();
    const QRectF legend = chart.chart()->legend()->geometry();
    const QRectF plot = chart.chart()->plotArea();
    QVERIFY2(legend.top() >= plot.bottom(), "legend under the plot");
    QVERIFY2(legend.left() < plot.left(), "legend at the left");
  }

  // Each parameter is drawn from its own beacon type's store.
  void storeOfTheBeaconType_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("rows");
    QTest::newRow("28 from type 2") << 28 << 5;
    QTest::newRow("92 from type 2") << 92 << 5;
    QTest::newRow("93 from type 3") << 93 << 0;
    QTest::newRow("139 from type 4") << 139 << 7;
    QTest::newRow("157 from type 4") << 157 << 7;
    QTest::newRow("158 from type 5") << 158 << 2;
    QTest::newRow("27 from type 1") << 27 << 3;
  }
  void storeOfTheBeaconType() {
    QFETCH(int, index);
    QFETCH(int, rows);
    WindowFixture f;
    MainWindow& w = *f.window;
    ScriptedKeys keys;
    w.SetKeyStateSource(&keys);
    const int counts[] = {3, 5, 0, 7, 2};
    for (int type = 1; type <= 5; ++type) {
      for (int r = 0; r < counts[type - 1]; ++r) {
        TelemetryRecord* rec = w.State().Store(type).Append();
        rec->Values[static_cast<std::size_t>(index)] = 10.0 * type + r;
        rec->RxTimestamp = ("2021-03-04 " + TimeOfRow(r)).toStdString();
      }
    }
    w.SelectParameter(index);  // no load runs: drawn at once
    QCOMPARE(Chart(w)->settings().rowCount, rows);
    QCOMPARE(Chart(w)->settings().rowLabels, ExpectedLabels(rows));
    const QList<QBarSet*> sets = BarSets(*Chart(w));
    QCOMPARE(sets.size(), 1);
    QCOMPARE(sets[0]->count(), rows);
    const int type = BeaconTypeOf(index);
    for (int r = 0; r < rows; ++r) QCOMPARE(sets[0]->at(r), 10.0 * type + r);
  }

  // A store that counted more beacons than it holds charts the 1000 it holds.
  void fullStoreChartsWhatItHolds() {
    WindowFixture f;
    MainWindow& w = *f.window;
    ScriptedKeys keys;
    w.SetKeyStateSource(&keys);
    for (int r = 0; r < 1234; ++r) {
      if (TelemetryRecord* rec = w.State().Store(1).Append()) rec->Values[kMagX] = r;
    }
    QCOMPARE(w.State().Store(1).Count(), 1234);
    w.SelectParameter(kMagX);
    QCOMPARE(Chart(w)->settings().rowCount, 1000);
    QCOMPARE(Chart(w)->settings().labelSpacing, std::optional<std::int64_t>(20));
    QCOMPARE(BarSets(*Chart(w)).value(0)->count(), 1000);
    QCOMPARE(BarSets(*Chart(w)).value(0)->at(999), 999.0);
    keys.Press(TrackedKey::kRightButton);
    w.SelectParameter(kMagX + 2);
    QCOMPARE(Chart(w)->settings().rowCount, 1000);
    QCOMPARE(Chart(w)->settings().labelSpacing, std::optional<std::int64_t>(25));
  }
};

QTEST_MAIN(ChartTest)
#include "chart_test.moc"
