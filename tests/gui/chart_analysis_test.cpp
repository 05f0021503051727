// SPDX-License-Identifier: GPL-3.0-or-later
// The chart beyond its default: time axes with gaps, overlays with a second axis, zoom and
// pan by mouse and keys, the read-out, and the data and pictures it saves. Everything is
// read back from the Qt Charts objects.
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QSvgRenderer>
#include <QValueAxis>
#include <QtTest>
#include <cmath>
#include <limits>
#include <vector>

#include "chart/telemetry_chart.h"
#include "export/plain_csv.h"
#include "presentation/time_axis.h"
#include "telemetry/parameter_catalogue.h"
#include "text/date_time.h"

using namespace kestrova;

namespace {

constexpr int kMagX = 9;         // magnetic field triple 9, 10, 11, no unit (type 1)
constexpr int kTempA = 6;        // Temperature A, C (type 1)
constexpr int kTempB = 7;        // Temperature B, C
constexpr int kFreeMemory = 12;  // OBC Free Memory, B
constexpr double kMs = 1000.0;   // a second
const QColor kSteelBlue(70, 130, 180);
const QColor kForestGreen(34, 139, 34);
const QColor kMaroon(176, 48, 96);

double Seconds(const char* text) { return static_cast<double>(*ParseDateTimeText(text)); }

// Records received at `seconds` (since 1970), values distinct per parameter and record.
struct Recording {
  std::vector<TelemetryRecord> records;
  void Add(double seconds, double value) {
    TelemetryRecord r;
    r.RxTimestamp = IsoDateTimeText(*UnixTimeToDate(seconds));
    r.ObcTimeMs = static_cast<std::int64_t>(seconds * kMs) - 2500;  // on board 2.5 s earlier
    for (int i = 0; i < 20; ++i) r.Values[static_cast<std::size_t>(i)] = value + 100.0 * i;
    records.push_back(r);
  }
};

// Two passes of five beacons a minute apart, 90 minutes between them.
Recording TwoPasses() {
  Recording rec;
  const double start = Seconds("2021-03-04 10:00:00");
  for (int i = 0; i < 5; ++i) rec.Add(start + 60.0 * i, i);
  for (int i = 0; i < 5; ++i) rec.Add(start + 90 * 60.0 + 60.0 * i, 5 + i);
  return rec;
}

// `count` beacons 10 s apart; value of parameter i in record r: r + 100 i.
Recording Steady(int count) {
  Recording rec;
  for (int r = 0; r < count; ++r) rec.Add(Seconds("2021-03-04 10:00:00") + 10.0 * r, r);
  return rec;
}

template <typename T>
QList<T*> SeriesOf(TelemetryChart& chart) {
  QList<T*> out;
  for (QAbstractSeries* s : chart.chart()->series()) {
    if (auto* t = qobject_cast<T*>(s)) out << t;
  }
  return out;
}

// The legend entries shown once the legend has been laid out.
QStringList VisibleLegend(TelemetryChart& chart) {
  QCoreApplication::processEvents();
  QStringList texts;
  for (QLegendMarker* m : chart.chart()->legend()->markers()) {
    if (m->isVisible()) texts << m->label();
  }
  return texts;
}

QCategoryAxis* XAxis(TelemetryChart& chart) {
  const auto axes = chart.chart()->axes(Qt::Horizontal);
  return axes.size() == 1 ? qobject_cast<QCategoryAxis*>(axes.front()) : nullptr;
}

QValueAxis* YAxis(TelemetryChart& chart, Qt::Alignment side) {
  for (QAbstractAxis* a : chart.chart()->axes(Qt::Vertical)) {
    if (a->alignment() == side) return qobject_cast<QValueAxis*>(a);
  }
  return nullptr;
}

// Where `value` of `series` stands in the chart view.
QPoint ViewPos(TelemetryChart& chart, QPointF value, QAbstractSeries* series) {
  const QPointF scene = chart.chart()->mapToScene(chart.chart()->mapToPosition(value, series));
  return chart.mapFromScene(scene);
}

// The x in data units under view column `x`.
double DataX(TelemetryChart& chart, int x, QAbstractSeries* series) {
  const QPointF scene = chart.mapToScene(QPoint(x, 0));
  return chart.chart()->mapToValue(chart.chart()->mapFromScene(scene), series).x();
}

struct ChartFixture {
  ChartFixture() {
    chart.resize(777, 289);
    chart.show();
  }
  void Settle() { QCoreApplication::processEvents(); }
  TelemetryChart chart;
};

}  // namespace

class ChartAnalysisTest : public QObject {
  Q_OBJECT

 private slots:
  // Receive times: each point at its time, a line broken between the passes, one legend
  // entry, and a record without a readable time left out and counted.
  void receiveTimeAxis() {
    ChartFixture f;
    Recording rec = TwoPasses();
    rec.records[3].RxTimestamp = "2021-03-04 1O:03:00";  // a letter O
    f.chart.SetTimeAxis(TimeAxis::kReceiveTime);
    f.chart.DrawTrendChart(rec.records, kTempA, false);
    f.Settle();
    QCOMPARE(f.chart.SkippedRecords(), 1);
    const QList<QLineSeries*> lines = SeriesOf<QLineSeries>(f.chart);
    QCOMPARE(lines.size(), 2);
    const double start = Seconds("2021-03-04 10:00:00") * kMs;
    QList<QPointF> first, second;
    for (int i : {0, 1, 2, 4}) first << QPointF(start + 60 * kMs * i, 600.0 + i);
    for (int i = 0; i < 5; ++i) second << QPointF(start + (90 + i) * 60 * kMs, 605.0 + i);
    QCOMPARE(lines[0]->points(), first);
    QCOMPARE(lines[1]->points(), second);
    QCOMPARE(lines[0]->pen().color(), lines[1]->pen().color());
    QCOMPARE(lines[0]->pen().widthF(), 3.0);
    QCOMPARE(VisibleLegend(f.chart), QStringList{"Temperature A"});
    const QColor colour = lines[0]->pen().color();

    // The axis spans the points and its labels are round times inside it.
    QCategoryAxis* x = XAxis(f.chart);
    QVERIFY(x);
    QVERIFY(x->min() < start && x->max() > start + 94 * 60 * kMs);
    QVERIFY(x->count() >= 2);
    for (const QString& label : x->categoriesLabels()) {
      const double at = x->endValue(label);
      QVERIFY(at >= x->min() && at <= x->max());
      QCOMPARE(std::fmod(at, 60 * kMs), 0.0);
      QVERIFY2(QRegularExpression("^\\d\\d:\\d\\d$").match(label).hasMatch(), qPrintable(label));
    }

    // Bars become points: one series of all nine points, a disc at each and no line.
    f.chart.DrawTrendChart(rec.records, kTempA, true);
    const QList<QLineSeries*> dots = SeriesOf<QLineSeries>(f.chart);
    QCOMPARE(f.chart.chart()->series().size(), 1);
    QCOMPARE(dots.size(), 1);
    QCOMPARE(dots[0]->points(), first + second);
    QCOMPARE(dots[0]->pen().style(), Qt::NoPen);
    const QImage disc = dots[0]->lightMarker();
    QCOMPARE(disc.size(), QSize(7, 7));
    QCOMPARE(disc.pixelColor(3, 3), colour);
    QCOMPARE(qAlpha(disc.pixel(0, 0)), 0);
  }

  // On-board times: the records in time order whatever their order in the store, record
  // numbers kept; type 1 in seconds, types 2-5 with milliseconds.
  void onboardTimeAxis() {
    ChartFixture f;
    Recording rec = Steady(4);
    std::swap(rec.records[1], rec.records[3]);
    rec.records[2].ObcTimeMs += 250;  // milliseconds of a type-2 clock
    f.chart.SetTimeAxis(TimeAxis::kOnboardTime);
    const int voltage = 28;  // a type-2 parameter
    for (TelemetryRecord& r : rec.records) r.Values[voltage] = r.Values[0];
    f.chart.DrawTrendChart(rec.records, voltage, false);
    const QList<QLineSeries*> lines = SeriesOf<QLineSeries>(f.chart);
    QCOMPARE(lines.size(), 1);
    const double t0 = Seconds("2021-03-04 10:00:00") * kMs - 2500;
    QCOMPARE(lines[0]->points(),
             (QList<QPointF>{
                 {t0, 0}, {t0 + 10 * kMs, 1}, {t0 + 20 * kMs + 250, 2}, {t0 + 30 * kMs, 3}}));
    const auto& rows = f.chart.Rows();
    QCOMPARE(rows.size(), std::size_t(4));
    QCOMPARE(rows[1].record, 4);
    QCOMPARE(rows[2].timeText, QString("2021-03-04 10:00:17.750"));
    QCOMPARE(QString::fromStdString(rows[2].csvTime), QString("2021-03-04T10:00:17.750Z"));

    f.chart.DrawTrendChart(rec.records, kTempA, false);  // type 1: whole seconds
    QCOMPARE(f.chart.Rows()[0].timeText, QString("2021-03-04 09:59:57"));
  }

  // A triad on a time axis: every segment of a series in the series' colour.
  void triadOnTimeAxisKeepsItsColours() {
    ChartFixture f;
    f.chart.SetTimeAxis(TimeAxis::kReceiveTime);
    f.chart.DrawTrendChart(TwoPasses().records, kMagX, false);
    f.chart.DrawTriadChart(TwoPasses().records, kMagX, kMagX + 1, kMagX + 2);
    const QList<QLineSeries*> lines = SeriesOf<QLineSeries>(f.chart);
    QCOMPARE(lines.size(), 6);  // three series, two passes each
    const QColor colours[] = {kSteelBlue, kForestGreen, kMaroon};
    for (int k = 0; k < 6; ++k) QCOMPARE(lines[k]->pen().color(), colours[k / 2]);
    QCOMPARE(VisibleLegend(f.chart),
             (QStringList{"Magnetic Field X", "Magnetic Field Y", "Magnetic Field Z"}));
  }

  // Overlays: distinct colours; one axis for one unit, a right axis for the second unit,
  // as lines and as bars that stand side by side.
  void overlaySeriesAndAxes() {
    ChartFixture f;
    const Recording rec = Steady(6);
    const int sameUnit[] = {kTempA, kTempB};
    f.chart.DrawOverlayChart(rec.records, sameUnit, false);
    QCOMPARE(f.chart.chart()->axes(Qt::Vertical).size(), 1);
    QCOMPARE(SeriesOf<QLineSeries>(f.chart).size(), 2);
    QCOMPARE(SeriesOf<QLineSeries>(f.chart)[1]->pen().color(), kForestGreen);
    QCOMPARE(YAxis(f.chart, Qt::AlignLeft)->titleText(), QString());

    const int twoUnits[] = {kTempA, kFreeMemory, kTempB};
    f.chart.DrawOverlayChart(rec.records, twoUnits, false);
    const QList<QLineSeries*> lines = SeriesOf<QLineSeries>(f.chart);
    QCOMPARE(lines.size(), 3);
    QValueAxis* left = YAxis(f.chart, Qt::AlignLeft);
    QValueAxis* right = YAxis(f.chart, Qt::AlignRight);
    QVERIFY(left && right);
    QCOMPARE(left->titleText(), QString("C"));
    QCOMPARE(right->titleText(), QString("B"));
    QVERIFY(lines[0]->attachedAxes().contains(left));
    QVERIFY(lines[1]->attachedAxes().contains(right));
    QVERIFY(lines[2]->attachedAxes().contains(left));
    QCOMPARE(lines[1]->pen().color(), kForestGreen);
    QCOMPARE(lines[2]->pen().color(), kMaroon);
    QVERIFY(lines[0]->pen().color() != kForestGreen && lines[0]->pen().color() != kMaroon);
    // The right axis shows the free memory (1200 ... 1205), the left the temperatures.
    QVERIFY(right->min() <= 1200 && right->max() >= 1205 && right->max() < 2000);
    QVERIFY(left->min() <= 600 && left->max() >= 705 && left->max() < 1200);

    f.chart.DrawOverlayChart(rec.records, twoUnits, true);
    const QList<QBarSeries*> bars = SeriesOf<QBarSeries>(f.chart);
    QCOMPARE(bars.size(), 2);
    QVERIFY(bars[0]->attachedAxes().contains(YAxis(f.chart, Qt::AlignLeft)));
    QVERIFY(bars[1]->attachedAxes().contains(YAxis(f.chart, Qt::AlignRight)));
    // Each group keeps a place for all three sets; the other axis' sets are invisible.
    for (int b = 0; b < 2; ++b) {
      QCOMPARE(bars[b]->count(), 3);
      for (int s = 0; s < 3; ++s) {
        const bool own = (s == 1) == (b == 1);
        QBarSet* set = bars[b]->barSets()[s];
        QCOMPARE(set->color() == QColor(Qt::transparent), !own);
        QCOMPARE(set->at(5), own ? 5.0 + 100 * twoUnits[s] : 0.0);
      }
    }
    f.Settle();
    QCOMPARE(VisibleLegend(f.chart),
             (QStringList{"Temperature A", "Temperature B", "OBC Free Memory"}));
  }

  // A rubber band zooms x and y to the rows under it; a redraw of the same chart with more
  // records keeps the zoom, an unzoomed chart grows with its records; a double-click and
  // Escape go back to the whole chart.
  void rubberBandZoomAndLiveRedraws() {
    ChartFixture f;
    f.chart.DrawTrendChart(Steady(100).records, kTempA, false);
    f.Settle();
    QLineSeries* line = SeriesOf<QLineSeries>(f.chart).value(0);
    QVERIFY(line);
    const QPoint from = ViewPos(f.chart, {20, 640}, line);
    const QPoint to = ViewPos(f.chart, {40, 620}, line);
    QTest::mousePress(f.chart.viewport(), Qt::LeftButton, {}, from);
    QTest::mouseMove(f.chart.viewport(), (from + to) / 2);
    QTest::mouseMove(f.chart.viewport(), to);
    QTest::mouseRelease(f.chart.viewport(), Qt::LeftButton, {}, to);
    QVERIFY(f.chart.Zoomed());
    const TelemetryChart::View zoomed = f.chart.CurrentView();
    const double pixel = 100.0 / f.chart.chart()->plotArea().width();  // rows per pixel
    QVERIFY2(std::abs(zoomed.x.min - 20) <= 2 * pixel && std::abs(zoomed.x.max - 40) <= 2 * pixel,
             qPrintable(QString("%1 %2").arg(zoomed.x.min).arg(zoomed.x.max)));
    QVERIFY(std::abs(zoomed.y[0].min - 620) < 1 && std::abs(zoomed.y[0].max - 640) < 1);
    QCOMPARE(XAxis(f.chart)->min(), zoomed.x.min);
    // The zoomed axis labels the rows it shows.
    for (const QString& label : XAxis(f.chart)->categoriesLabels()) {
      const double at = XAxis(f.chart)->endValue(label);
      QVERIFY(at >= zoomed.x.min && at <= zoomed.x.max);
    }

    f.chart.DrawTrendChart(Steady(150).records, kTempA, false);  // more records arrived
    QCOMPARE(f.chart.CurrentView(), zoomed);
    QCOMPARE(f.chart.FullView().x.max, 149.5);

    f.Settle();
    QTest::mouseDClick(f.chart.viewport(), Qt::LeftButton, {}, to);
    QVERIFY(!f.chart.Zoomed());
    QCOMPARE(f.chart.CurrentView(), f.chart.FullView());
    f.chart.DrawTrendChart(Steady(170).records, kTempA, false);
    QCOMPARE(f.chart.CurrentView().x, (TelemetryChart::Range{-0.5, 169.5}));

    f.chart.ZoomToRect(QRect(from, to).normalized());
    QVERIFY(f.chart.Zoomed());
    QTest::keyClick(&f.chart, Qt::Key_Escape);
    QVERIFY(!f.chart.Zoomed());

    // Another parameter starts unzoomed; so does another time axis.
    f.chart.ZoomToRect(QRect(from, to).normalized());
    f.chart.DrawTrendChart(Steady(170).records, kTempB, false);
    QVERIFY(!f.chart.Zoomed());
    f.chart.ZoomToRect(QRect(from, to).normalized());
    f.chart.SetTimeAxis(TimeAxis::kReceiveTime);
    f.chart.DrawTrendChart(Steady(170).records, kTempB, false);
    QVERIFY(!f.chart.Zoomed());
  }

  // Bars zoom as well, and the three-axis chart too.
  void barsAndTriadsZoom() {
    ChartFixture f;
    f.chart.DrawTriadChart(Steady(60).records, kMagX, kMagX + 1, kMagX + 2);
    f.Settle();
    QBarSeries* bars = SeriesOf<QBarSeries>(f.chart).value(0);
    QVERIFY(bars);
    const QRectF plot = f.chart.chart()->plotArea();
    const QPoint a = f.chart.mapFromScene(plot.topLeft() + QPointF(plot.width() / 4, 5));
    const QPoint b =
        f.chart.mapFromScene(plot.topLeft() + QPointF(plot.width() / 2, plot.height() - 5));
    f.chart.ZoomToRect(QRect(a, b));
    QVERIFY(f.chart.Zoomed());
    const TelemetryChart::View v = f.chart.CurrentView();
    QVERIFY(v.x.min > 10 && v.x.min < 20 && v.x.max > 25 && v.x.max < 35);
    f.chart.DrawTrendChart(Steady(60).records, kMagX, true);  // "B" on a triad: a new chart
    QVERIFY(!f.chart.Zoomed());
  }

  // The wheel zooms x about the pointer: the data under it stays; arrows and Shift+drag pan.
  void wheelZoomAndPan() {
    ChartFixture f;
    f.chart.SetTimeAxis(TimeAxis::kReceiveTime);
    f.chart.DrawTrendChart(Steady(200).records, kTempA, false);
    f.Settle();
    QLineSeries* line = SeriesOf<QLineSeries>(f.chart).value(0);
    const QPoint at = ViewPos(f.chart, {Seconds("2021-03-04 10:10:00") * kMs, 660}, line);
    const double before = DataX(f.chart, at.x(), line);
    const double fullSpan = f.chart.FullView().x.max - f.chart.FullView().x.min;
    QWheelEvent wheel(at, f.chart.viewport()->mapToGlobal(at), {}, QPoint(0, 240), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(f.chart.viewport(), &wheel);
    QVERIFY(f.chart.Zoomed());
    TelemetryChart::View v = f.chart.CurrentView();
    QVERIFY(std::abs((v.x.max - v.x.min) - fullSpan * 0.85 * 0.85) < 1);
    f.Settle();
    QVERIFY(std::abs(DataX(f.chart, at.x(), line) - before) < 2 * kMs);

    // Right arrow: a tenth of the span later; Shift+drag 50 px right: earlier.
    const double span = v.x.max - v.x.min;
    QTest::keyClick(&f.chart, Qt::Key_Right);
    QVERIFY(std::abs(f.chart.CurrentView().x.min - (v.x.min + span / 10)) < 1e-3 * span);
    v = f.chart.CurrentView();
    const double perPixel = span / f.chart.chart()->plotArea().width();
    QTest::mousePress(f.chart.viewport(), Qt::LeftButton, Qt::ShiftModifier, at);
    QTest::mouseMove(f.chart.viewport(), at + QPoint(50, 0));
    QTest::mouseRelease(f.chart.viewport(), Qt::LeftButton, Qt::ShiftModifier, at + QPoint(50, 0));
    QVERIFY(std::abs(f.chart.CurrentView().x.min - (v.x.min - 50 * perPixel)) < perPixel);
    // The middle button pans as well, and no pan goes past the first record.
    for (int i = 0; i < 3; ++i) {
      QTest::mousePress(f.chart.viewport(), Qt::MiddleButton, {}, at);
      QTest::mouseMove(f.chart.viewport(), at + QPoint(300, 0));
      QTest::mouseRelease(f.chart.viewport(), Qt::MiddleButton, {}, at + QPoint(300, 0));
    }
    QCOMPARE(f.chart.CurrentView().x.min, f.chart.FullView().x.min);
    // Zooming all the way out is the whole chart again.
    for (int i = 0; i < 5; ++i) f.chart.ZoomAt(2.0, at);
    QVERIFY(!f.chart.Zoomed());
  }

  // The keys zoom x about the plot's middle: "+" (and "=") to 80 % of the span, "-" out by
  // as much again, never past the whole chart.
  void keysZoomInAndOut() {
    ChartFixture f;
    f.chart.SetTimeAxis(TimeAxis::kReceiveTime);
    f.chart.DrawTrendChart(Steady(200).records, kTempA, false);
    f.Settle();
    const TelemetryChart::View full = f.chart.FullView();
    const double fullSpan = full.x.max - full.x.min;
    const double fullMiddle = (full.x.min + full.x.max) / 2;
    struct Step {
      Qt::Key key;
      double span;  // of the whole chart's
    };
    const Step steps[] = {{Qt::Key_Minus, 1.0}, {Qt::Key_Plus, 0.8},  {Qt::Key_Equal, 0.64},
                          {Qt::Key_Minus, 0.8}, {Qt::Key_Plus, 0.64}, {Qt::Key_Minus, 0.8}};
    for (const Step& step : steps) {
      QTest::keyClick(&f.chart, step.key);
      const TelemetryChart::View v = f.chart.CurrentView();
      const QString where = QStringLiteral("after %1: %2 .. %3")
                                .arg(QKeySequence(step.key).toString())
                                .arg(v.x.min, 0, 'f', 0)
                                .arg(v.x.max, 0, 'f', 0);
      QVERIFY2(std::abs((v.x.max - v.x.min) - step.span * fullSpan) < 1e-6 * fullSpan,
               qPrintable(where));
      QVERIFY2(std::abs((v.x.min + v.x.max) / 2 - fullMiddle) < 0.01 * fullSpan, qPrintable(where));
      QCOMPARE(f.chart.Zoomed(), step.span < 1.0);
      QCOMPARE(v.y, full.y);
    }
    // Out again: whole, and no further.
    for (int i = 0; i < 3; ++i) QTest::keyClick(&f.chart, Qt::Key_Minus);
    QVERIFY(!f.chart.Zoomed());
    QCOMPARE(f.chart.CurrentView(), full);
  }

  // Hovering a point reads off its record, time and value, every series of a triad; away
  // from the plot the read-out goes.
  void readout() {
    ChartFixture f;
    Recording rec = Steady(30);
    rec.records[12].Values[kMagX] = -36.0182228088379;
    rec.records[12].Values[kMagX + 2] = std::numeric_limits<double>::quiet_NaN();
    f.chart.DrawTriadChart(rec.records, kMagX, kMagX + 1, kMagX + 2);
    f.chart.DrawTrendChart(rec.records, kMagX, false);
    f.chart.DrawTriadChart(rec.records, kMagX, kMagX + 1, kMagX + 2);
    f.Settle();
    QLineSeries* line = SeriesOf<QLineSeries>(f.chart).value(1);
    const QPoint at = ViewPos(f.chart, {12.3, 1012}, line);
    QTest::mouseMove(f.chart.viewport(), at);
    QCOMPARE(f.chart.ReadoutText(), QString("record 13, received 2021-03-04 10:02:00\n"
                                            "Magnetic Field X: -36.0182228088379\n"
                                            "Magnetic Field Y: 1012\n"
                                            "Magnetic Field Z: NaN"));

    f.chart.SetTimeAxis(TimeAxis::kOnboardTime);
    const int twoUnits[] = {kTempA, kFreeMemory};
    f.chart.DrawOverlayChart(rec.records, twoUnits, true);
    f.Settle();
    QLineSeries* dots = SeriesOf<QLineSeries>(f.chart).value(1);
    const double t = (Seconds("2021-03-04 10:00:50") - 2.5) * kMs;
    QTest::mouseMove(f.chart.viewport(), ViewPos(f.chart, {t + 2 * kMs, 1205}, dots));
    QCOMPARE(f.chart.ReadoutText(), QString("record 6, on board 2021-03-04 10:00:47\n"
                                            "Temperature A: 605 C\n"
                                            "OBC Free Memory: 1205 B"));
    QTest::mouseMove(f.chart.viewport(), QPoint(2, 2));
    QCOMPARE(f.chart.ReadoutText(), QString());
  }

  // The chart data are exactly the points inside the view: rows outside x and values outside
  // y are left out.
  void visibleDataFollowTheZoom() {
    ChartFixture f;
    f.chart.SetTimeAxis(TimeAxis::kReceiveTime);
    const int twoUnits[] = {kTempA, kFreeMemory};
    f.chart.DrawOverlayChart(Steady(50).records, twoUnits, false);
    f.Settle();
    const std::string all = f.chart.VisibleDataCsv();
    QCOMPARE(QByteArray::fromStdString(all).count("\r\n"), 51);
    QVERIFY(
        all.starts_with("time,record,obc_temp_a,obc_free_memory\r\n"
                        "2021-03-04T10:00:00Z,1,600,1200\r\n"));

    f.chart.ZoomToRect(QRect(QPoint(200, 20), QPoint(500, 200)));
    const TelemetryChart::View v = f.chart.CurrentView();
    std::vector<ChartCsvRow> expected;
    for (const TelemetryChart::Row& row : f.chart.Rows()) {
      if (row.x < v.x.min || row.x > v.x.max) continue;
      ChartCsvRow line{row.csvTime, row.record, {}};
      bool any = false;
      for (int s = 0; s < 2; ++s) {
        const double value = row.values[static_cast<std::size_t>(s)];
        const bool in = value >= v.y[static_cast<std::size_t>(s)].min &&
                        value <= v.y[static_cast<std::size_t>(s)].max;
        line.values.push_back(in ? std::optional<double>(value) : std::nullopt);
        any = any || in;
      }
      if (any) expected.push_back(line);
    }
    QVERIFY(!expected.empty() && expected.size() < 50);
    QCOMPARE(f.chart.VisibleDataCsv(), BuildChartCsv(twoUnits, expected));
  }

  // Pictures of the chart: the widget's size, PNG and SVG.
  void pictures() {
    ChartFixture f;
    f.chart.DrawTrendChart(Steady(20).records, kTempA, true);
    f.Settle();
    QCOMPARE(f.chart.Picture().size(), f.chart.size());
    const QByteArray svg = f.chart.SvgPicture("Temperature A");
    QSvgRenderer renderer(svg);
    QVERIFY(renderer.isValid());
    QCOMPARE(renderer.viewBox(), QRect(QPoint(0, 0), f.chart.size()));
    QVERIFY(svg.contains("<title>Temperature A</title>"));
  }
};

QTEST_MAIN(ChartAnalysisTest)
#include "chart_analysis_test.moc"
