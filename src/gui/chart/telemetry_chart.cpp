// SPDX-License-Identifier: GPL-3.0-or-later
#include "chart/telemetry_chart.h"

#include <QCategoryAxis>
#include <QFontMetricsF>
#include <QGraphicsEllipseItem>
#include <QGraphicsLineItem>
#include <QGraphicsRectItem>
#include <QGraphicsSimpleTextItem>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPainter>
#include <QRubberBand>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

#include "chart/chart_internal.h"
#include "chart/chart_trace_item.h"
#include "presentation/chart_rules.h"
#include "presentation/time_axis.h"
#include "telemetry/beacon_layouts.h"
#include "telemetry/parameter_catalogue.h"
#include "text/date_time.h"
#include "views/frame_text.h"

namespace kestrova {

namespace {

// Row labels repeat when beacons share a receive second, but the category axis needs
// distinct texts: repeats get invisible zero-width spaces. Only the labels the axis shows
// are made distinct, so a label grows by at most one character per label shown (beacons
// stamped with the same second by the thousand would otherwise make labels that long).
QStringList DistinctLabels(const QStringList& labels) {
  QStringList out;
  out.reserve(labels.size());
  QHash<QString, int> seen;
  for (const QString& label : labels) {
    const int n = seen[label]++;
    out.push_back(n == 0 ? label : label + QString(n, QChar(0x200B)));
  }
  return out;
}

// Replaces the categories of `axis` by `labels` at `positions` (ascending).
void SetCategories(QCategoryAxis* axis, double start, const QStringList& labels,
                   const QList<qreal>& positions) {
  if (axis->categoriesLabels() == labels && axis->startValue() == start) {
    bool same = true;
    for (qsizetype i = 0; same && i < labels.size(); ++i) {
      same = axis->endValue(labels[i]) == positions[i];
    }
    if (same) return;
  }
  for (const QString& label : axis->categoriesLabels()) axis->remove(label);
  axis->setStartValue(start);
  for (qsizetype i = 0; i < labels.size(); ++i) axis->append(labels[i], positions[i]);
}

// 1, 2, 2.5 or 5 times a power of ten, the smallest not below `rough`, and the decimals its
// multiples need.
struct NiceStep {
  double step = 1.0;
  int decimals = 0;
};
NiceStep NiceStepFor(double rough) {
  if (!(rough > 0) || !std::isfinite(rough)) return {};
  const double exponent = std::floor(std::log10(rough));
  const double power = std::pow(10.0, exponent);
  double m = 10.0;
  for (const double candidate : {1.0, 2.0, 2.5, 5.0}) {
    if (candidate * power >= rough) {
      m = candidate;
      break;
    }
  }
  const double step = m * power;
  const int decimals = static_cast<int>(-std::floor(std::log10(step) + 1e-9)) + (m == 2.5 ? 1 : 0);
  return {step, std::clamp(decimals, 0, 12)};
}

}  // namespace

TelemetryChart::TelemetryChart(QWidget* parent) : QChartView(parent) {
  QChart* c = chart();  // the view's own; a replacement would leave it behind
  c->setBackgroundRoundness(0);
  c->setMargins(QMargins(4, 4, 4, LegendHeight()));
  c->legend()->setAlignment(Qt::AlignBottom);
  c->legend()->detachFromChart();
  c->legend()->setBackgroundVisible(false);
  setRenderHint(QPainter::Antialiasing, false);
  setFrameShape(QFrame::NoFrame);
  setToolTip(tr("graphical value"));
  setMouseTracking(true);
  viewport()->setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);

  rubberBand_ = new QRubberBand(QRubberBand::Rectangle, viewport());
  rubberBand_->hide();

  // The read-out: a box of text beside the pointer and a dot on each series' point.
  readoutBox_ = new QGraphicsRectItem();
  readoutBox_->setBrush(QColor(255, 255, 255, 235));
  readoutBox_->setPen(QPen(QColor(120, 120, 120)));
  readoutBox_->setZValue(1000);
  readoutLabel_ = new QGraphicsSimpleTextItem(readoutBox_);
  scene()->addItem(readoutBox_);

  // The lines of a chart made elsewhere, over the plot's grid and under the legend; bands
  // or marks behind the series go below them.
  traces_ = new ChartTraceItem(c);
  traces_->setZValue(6);
  traces_->hide();

  // The record the browser shows: a thin line across the plot.
  mark_ = new QGraphicsLineItem(c);
  QPen markPen(QColor(90, 90, 90));
  markPen.setStyle(Qt::DashLine);
  markPen.setCosmetic(true);
  mark_->setPen(markPen);
  mark_->setZValue(7);
  mark_->hide();
  connect(c, &QChart::plotAreaChanged, this, &TelemetryChart::PlaceDecorations);
  connect(c, &QChart::plotAreaChanged, this, &TelemetryChart::FitYTicks);
  HideReadout();
}

void TelemetryChart::SetLegendReserve(int pixels) {
  legendReserve_ = pixels;
  PlaceLegend();
}

void TelemetryChart::resizeEvent(QResizeEvent* event) {
  QChartView::resizeEvent(event);
  HideReadout();
  PlaceLegend();
  RelabelX();
  PlaceDecorations();
}

// The legend stands at the bottom left, under the category axis.
int TelemetryChart::LegendHeight() const { return QFontMetrics(font()).height() + 10; }

void TelemetryChart::PlaceLegend() {
  QLegend* legend = chart()->legend();
  const QSizeF hint = legend->effectiveSizeHint(Qt::PreferredSize);
  const QRectF area = chart()->geometry();
  const qreal width = std::max<qreal>(area.width() - 8 - legendReserve_, 0);
  // The legend wraps its entries upwards when they do not fit in one row: as many rows as the
  // visible entries need, each a square, a gap and the text.
  const QFontMetrics metrics(legend->font());
  int rows = 1;
  qreal x = 0;
  for (QLegendMarker* marker : legend->markers()) {
    if (marker->property(chart_internal::kHiddenMarker).toBool()) continue;
    const qreal entry = metrics.horizontalAdvance(marker->label()) + metrics.height() + 24;
    if (x > 0 && x + entry > width) {
      ++rows;
      x = 0;
    }
    x += entry;
  }
  qreal height = std::max<qreal>(hint.height(), LegendHeight());
  if (rows > 1) height = std::max<qreal>(height, rows * (metrics.height() + 8.0) + 2);
  chart()->setMargins(QMargins(4, 4, 4, static_cast<int>(std::ceil(height))));
  legend->setGeometry(QRectF(area.left() + 4, area.bottom() - height, width, height));
  legend->update();
}

std::vector<std::pair<int, int>> TelemetryChart::ParameterAxes() const {
  std::vector<std::pair<int, int>> out;
  for (const PlotSeries& s : plotted_) {
    const std::pair<int, int> p(s.index, s.yAxis);
    if (std::find(out.begin(), out.end(), p) == out.end()) out.push_back(p);
  }
  return out;
}

std::vector<int> TelemetryChart::SpacecraftShown() const {
  std::vector<int> ids;
  for (const PlotSeries& p : plotted_) {
    if (p.spacecraftId >= 0 && std::find(ids.begin(), ids.end(), p.spacecraftId) == ids.end()) {
      ids.push_back(p.spacecraftId);
    }
  }
  if (drawnAxis_ == TimeAxis::kRecords) {
    for (const Row& row : rows_) {
      if (std::find(ids.begin(), ids.end(), row.spacecraftId) == ids.end()) {
        ids.push_back(row.spacecraftId);
      }
    }
  }
  return ids;
}

namespace {

TelemetryChart::Source SourceOf(std::span<const TelemetryRecord> records, ChartKind kind,
                                std::vector<int> indexes) {
  TelemetryChart::Source source;
  source.kind = kind;
  const int type = indexes.empty() ? 0 : BeaconTypeOf(indexes.front());
  if (type > 0) {
    auto& list = source.records[type - 1];
    list.reserve(records.size());
    for (const TelemetryRecord& r : records) list.push_back(&r);
  }
  source.indexes = std::move(indexes);
  return source;
}

}  // namespace

void TelemetryChart::DrawTrendChart(std::span<const TelemetryRecord> records, int index,
                                    bool bars) {
  Draw(SourceOf(records, ChartKind::kTrend, {index}), bars);
}

void TelemetryChart::DrawTriadChart(std::span<const TelemetryRecord> records, int first, int second,
                                    int third) {
  Draw(SourceOf(records, ChartKind::kTriad, {first, second, third}), bars_);
}

void TelemetryChart::DrawOverlayChart(std::span<const TelemetryRecord> records,
                                      std::span<const int> indexes, bool bars) {
  if (indexes.empty()) return;
  Draw(SourceOf(records, ChartKind::kOverlay, {indexes.begin(), indexes.end()}), bars);
}

// What every drawing starts with: a zoom only while the chart stays the same, an empty chart.
void TelemetryChart::Begin(Identity identity, ChartKind kind, std::vector<int> indexes) {
  if (!identity_ || !(*identity_ == identity)) zoom_.reset();
  drawnAxis_ = identity.axis;
  identity_ = std::move(identity);
  kind_ = kind;
  indexes_ = std::move(indexes);
  prepared_ = false;
  HideReadout();

  QChart* c = chart();
  c->removeAllSeries();
  for (QAbstractAxis* axis : c->axes()) {
    c->removeAxis(axis);
    delete axis;
  }
  xAxis_ = nullptr;
  yAxes_.clear();
  traces_->hide();
  traces_->SetTraces({});

  settings_ = Settings{};
  settings_.seriesCount = static_cast<int>(indexes_.size());
  settings_.bars = bars_;
}

void TelemetryChart::Draw(const Source& source, bool bars) {
  if (source.indexes.empty() || BeaconTypeOf(source.indexes.front()) == 0) return;
  const ChartKind requested = source.kind;
  if (requested == ChartKind::kTriad) {
    for (std::size_t s = 0; s < fill_.size(); ++s) fill_[s] = QColor::fromRgb(kTriadColours[s]);
  } else {
    bars_ = bars;
  }
  // The records axis lays out the records of one store: the first parameter's type.
  std::vector<int> indexes;
  for (const int index : source.indexes) {
    const bool sameType = BeaconTypeOf(index) == BeaconTypeOf(source.indexes.front());
    if (BeaconTypeOf(index) != 0 && (timeAxis_ != TimeAxis::kRecords || sameType) &&
        std::ssize(indexes) < kMaxSeries) {
      indexes.push_back(index);
    }
  }
  const ChartKind kind =
      requested == ChartKind::kOverlay && indexes.size() == 1 ? ChartKind::kTrend : requested;
  Begin({timeAxis_, kind == ChartKind::kTriad, indexes, source.spacecraftId, {}}, kind, indexes);

  const std::vector<const TelemetryRecord*>& records =
      source.records[BeaconTypeOf(indexes_[0]) - 1];
  const bool triad = kind == ChartKind::kTriad;
  spacing_ = CategorySpacing(std::ssize(records), triad ? kTriadAutomaticRows : kTrendAutomaticRows,
                             triad ? kTriadSpacingDivisor : kTrendSpacingDivisor);
  settings_.rowCount = static_cast<int>(records.size());
  settings_.labelSpacing = spacing_;
  settings_.rowLabels.reserve(static_cast<qsizetype>(records.size()));
  for (const TelemetryRecord* r : records) {
    settings_.rowLabels.push_back(FrameText(RowLabel(r->RxTimestamp)));
  }

  BuildRows(source);
  BuildPlotted(source);
  if (drawnAxis_ == TimeAxis::kRecords) {
    for (const PlotSeries& p : plotted_) settings_.legendTexts.push_back(p.name);
  } else {
    for (const int index : indexes_)
      settings_.legendTexts.push_back(chart_internal::Caption(index));
  }
  std::array<ValueRange, 2> ranges;
  if (drawnAxis_ == TimeAxis::kRecords) {
    AddRecordSeries(records, ranges);
  } else {
    AddTimeSeries(ranges);
  }
  if (drawnAxis_ == TimeAxis::kRecords) {
    full_.x = {-0.5, std::max(settings_.rowCount, 1) - 0.5};
  } else {
    bool any = false;
    double low = 0.0, high = 0.0;
    for (const PlotSeries& p : plotted_) {
      if (p.points.empty()) continue;
      low = any ? std::min(low, p.points.front().x) : p.points.front().x;
      high = any ? std::max(high, p.points.back().x) : p.points.back().x;
      any = true;
    }
    // A little room at both ends, so the first and last points are not cut in half.
    const double pad = any ? std::max((high - low) * 0.02, 1000.0) : 0.5;
    full_.x = {low - pad, high + pad};
  }
  MakeAxes(ranges);
  Finish();
}

void TelemetryChart::DrawPrepared(Prepared prepared) {
  const ChartKind kind = prepared.indexes.size() > 1 ? ChartKind::kOverlay : ChartKind::kTrend;
  Begin({TimeAxis::kReceiveTime, false, prepared.indexes, {}, prepared.identity}, kind,
        prepared.indexes);
  prepared_ = true;
  spacing_.reset();
  rows_ = std::move(prepared.rows);
  plotted_ = std::move(prepared.series);
  skipped_ = 0;
  settings_.rowCount = static_cast<int>(rows_.size());
  for (const PlotSeries& p : plotted_) settings_.legendTexts.push_back(p.name);
  std::array<ValueRange, 2> ranges;
  AddLegendSeries(ranges);
  full_.x = prepared.x;
  MakeAxes(ranges);
  traces_->show();
  UpdatePrepared(std::move(rows_), std::move(plotted_));
  Finish();
}

void TelemetryChart::UpdatePrepared(std::vector<Row> rows, std::vector<PlotSeries> series) {
  HideReadout();
  rows_ = std::move(rows);
  plotted_ = std::move(series);
  std::vector<ChartTraceItem::Trace> traces;
  traces.reserve(plotted_.size());
  for (const PlotSeries& p : plotted_) {
    ChartTraceItem::Trace& t = traces.emplace_back();
    t.points.reserve(p.points.size());
    for (const PlotPoint& point : p.points) t.points.emplace_back(point.x, point.y);
    t.segmentStarts = p.segmentStarts;
    t.colour = p.colour;
    t.width = p.slot == 0 ? kLinePenWidth - 1.0 : 1.5;
    t.yAxis = p.yAxis;
  }
  traces_->SetTraces(std::move(traces));
  PlaceDecorations();
}

// The axes of the ranges the series need: rows or times along x, one or two value axes.
void TelemetryChart::MakeAxes(const std::array<ValueRange, 2>& ranges) {
  QChart* c = chart();
  xAxis_ = drawnAxis_ == TimeAxis::kRecords ? MakeCategoryAxis(settings_.rowLabels)
                                            : new QCategoryAxis();
  if (drawnAxis_ != TimeAxis::kRecords) {
    xAxis_->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
  }
  const bool twoAxes = std::any_of(plotted_.begin(), plotted_.end(),
                                   [](const PlotSeries& p) { return p.yAxis == 1; });
  full_.y.clear();
  niceTicks_.clear();
  c->addAxis(xAxis_, Qt::AlignBottom);
  for (int a = 0; a < (twoAxes ? 2 : 1); ++a) {
    const ValueRange& range = ranges[static_cast<std::size_t>(a)];
    auto* y = new QValueAxis();
    if (!range.any) {
      y->setRange(0.0, 1.0);
    } else if (range.low == range.high) {
      y->setRange(range.low - 1.0, range.high + 1.0);
    } else {
      y->setRange(range.low, range.high);
    }
    y->applyNiceNumbers();
    niceTicks_.push_back(y->tickCount());
    yLabelFormat_ = y->labelFormat();
    if (twoAxes) {
      // Each axis names its unit when two units share the chart.
      for (const PlotSeries& p : plotted_) {
        if (p.yAxis == a) {
          y->setTitleText(p.unit.isEmpty() ? tr("no unit") : p.unit);
          break;
        }
      }
    }
    c->addAxis(y, a == 0 ? Qt::AlignLeft : Qt::AlignRight);
    yAxes_.push_back(y);
    full_.y.push_back({y->min(), y->max()});
  }
  for (QAbstractSeries* s : c->series()) {
    s->attachAxis(xAxis_);
    s->attachAxis(yAxes_[static_cast<std::size_t>(s->property("yAxis").toInt())]);
  }
}

void TelemetryChart::Finish() {
  if (zoom_ && zoom_->y.size() != full_.y.size()) zoom_.reset();
  ApplyView(zoom_ ? *zoom_ : full_);
  FitYTicks();
  PlaceLegend();
  emit Drawn();
}

QCategoryAxis* TelemetryChart::MakeCategoryAxis(const QStringList& labels) {
  auto* axis = new QCategoryAxis();
  axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
  const auto rows = static_cast<int>(labels.size());
  axis->setRange(-0.5, std::max(rows, 1) - 0.5);
  axis->setStartValue(-0.5);
  axis->setGridLineVisible(false);
  // RelabelX puts the labels, once the axis' room is known.
  return axis;
}

void TelemetryChart::SetMarkedRecord(int type, int record) {
  markType_ = type;
  markRecord_ = record;
  PlaceDecorations();
}

std::optional<double> TelemetryChart::MarkX() const {
  if (markRecord_ <= 0) return std::nullopt;
  for (const Row& row : rows_) {
    if (row.type == markType_ && row.record == markRecord_) return row.x;
  }
  return std::nullopt;
}

// What the chart draws over its series itself: the lines of a chart made elsewhere and the
// mark of the record shown, placed for the view and the plot as they now are.
void TelemetryChart::PlaceDecorations() {
  const View v = CurrentView();
  const QRectF plot = chart()->plotArea();
  if (traces_->isVisible()) {
    ChartTraceItem::Mapping mapping;
    mapping.plot = plot;
    mapping.xMin = v.x.min;
    mapping.xMax = v.x.max;
    for (const Range& y : v.y) mapping.y.emplace_back(y.min, y.max);
    traces_->SetMapping(std::move(mapping));
  }
  const std::optional<double> x = MarkX();
  if (!x || !xAxis_ || *x < v.x.min || *x > v.x.max || plot.width() <= 0) {
    mark_->hide();
    return;
  }
  const double px = plot.left() + (*x - v.x.min) / (v.x.max - v.x.min) * plot.width();
  mark_->setLine(px, plot.top(), px, plot.bottom());
  mark_->show();
}

// A plot too short for the value labels of its nice numbers would show each as "…": it
// keeps every second, third… of them instead (staying on the same round steps), so that
// they stand a label and a half apart; a zoomed axis picks its own steps.
void TelemetryChart::FitYTicks() {
  const double room = chart()->plotArea().height();
  for (std::size_t a = 0; a < yAxes_.size() && a < niceTicks_.size(); ++a) {
    QValueAxis* y = yAxes_[a];
    if (y->tickType() != QValueAxis::TicksFixed || room <= 0) continue;
    const int steps = std::max(niceTicks_[a] - 1, 1);
    const double spacing = 1.5 * QFontMetricsF(y->labelsFont()).height();
    int ticks = 2;
    for (int every = 1; every <= steps; ++every) {
      if (steps % every == 0 && room / (steps / every) >= spacing) {
        ticks = steps / every + 1;
        break;
      }
    }
    if (y->tickCount() != ticks) y->setTickCount(ticks);
  }
}

TelemetryChart::View TelemetryChart::CurrentView() const {
  if (!xAxis_) return full_;
  View v;
  v.x = {xAxis_->min(), xAxis_->max()};
  for (const QValueAxis* y : yAxes_) v.y.push_back({y->min(), y->max()});
  return v;
}

void TelemetryChart::ApplyView(const View& view) {
  if (!xAxis_) return;
  HideReadout();
  xAxis_->setRange(view.x.min, view.x.max);
  for (std::size_t a = 0; a < yAxes_.size() && a < view.y.size(); ++a) {
    QValueAxis* y = yAxes_[a];
    y->setRange(view.y[a].min, view.y[a].max);
    if (!zoom_) {
      y->setTickType(QValueAxis::TicksFixed);
      y->setLabelFormat(yLabelFormat_);
      continue;
    }
    // A zoomed span is cut anywhere; its ticks go to round values instead, with as many
    // decimals as their step needs.
    const NiceStep nice = NiceStepFor((view.y[a].max - view.y[a].min) / 8);
    y->setTickType(QValueAxis::TicksDynamic);
    y->setTickAnchor(0.0);
    y->setTickInterval(nice.step);
    y->setLabelFormat(QStringLiteral("%.%1f").arg(nice.decimals));
  }
  RelabelX();
  PlaceDecorations();
}

// The labels of the x axis for the visible span and the room the chart has: rows of the
// default chart spaced as fit (or as its fixed spacing says), round UTC times on a time axis.
void TelemetryChart::RelabelX() {
  if (!xAxis_) return;
  const View v = CurrentView();
  QStringList labels;
  QList<qreal> positions;
  if (drawnAxis_ == TimeAxis::kRecords) {
    const auto rows = static_cast<std::int64_t>(settings_.rowLabels.size());
    const std::int64_t first = std::max<std::int64_t>(0, std::llround(std::ceil(v.x.min)));
    const std::int64_t last = std::min<std::int64_t>(rows - 1, std::llround(std::floor(v.x.max)));
    if (rows > 0 && last >= first) {
      const int labelWidth = QFontMetrics(xAxis_->labelsFont()).horizontalAdvance("00:00:00") + 12;
      const int fit = std::max(1, (width() - 60) / labelWidth);
      const std::int64_t count = last - first + 1;
      std::int64_t step = (count + fit - 1) / fit;
      if (!zoom_ && spacing_) {
        // The default chart's spacing, or the least multiple of it whose labels fit side by
        // side: labels too close to each other would all be cut to "...".
        const std::int64_t spacing = std::max<std::int64_t>(*spacing_, 1);
        step = std::max<std::int64_t>(1, (step + spacing - 1) / spacing) * spacing;
      }
      for (std::int64_t r = first; r <= last; r += step) {
        labels.push_back(settings_.rowLabels[static_cast<qsizetype>(r)]);
        positions.push_back(static_cast<qreal>(r));
      }
      labels = DistinctLabels(labels);
    }
  } else {
    const bool any =
        prepared_ || std::any_of(plotted_.begin(), plotted_.end(),
                                 [](const PlotSeries& p) { return !p.points.empty(); });
    if (any) {
      const int labelWidth = QFontMetrics(xAxis_->labelsFont())
                                 .horizontalAdvance(QString::fromLatin1(kWidestTimeLabel.data())) +
                             16;
      const int maxTicks = std::max(2, (width() - 80) / labelWidth);
      const TimeTicks ticks = MakeTimeTicks(v.x.min, v.x.max, maxTicks);
      for (std::size_t i = 0; i < ticks.positions.size(); ++i) {
        labels.push_back(QString::fromStdString(ticks.labels[i]));
        positions.push_back(ticks.positions[i]);
      }
      labels = DistinctLabels(labels);
    }
  }
  SetCategories(xAxis_, v.x.min, labels, positions);
}

}  // namespace kestrova
