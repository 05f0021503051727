// SPDX-License-Identifier: GPL-3.0-or-later
#include "chart/telemetry_chart.h"

#include <QBarLegendMarker>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QGraphicsEllipseItem>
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

#include "presentation/chart_rules.h"
#include "presentation/time_axis.h"
#include "telemetry/beacon_layouts.h"
#include "telemetry/parameter_catalogue.h"
#include "text/date_time.h"
#include "views/frame_text.h"

namespace kestrova {

namespace {

QString Caption(int index) { return QString::fromUtf8(Parameter(index).caption); }
QString Unit(int index) { return QString::fromUtf8(Parameter(index).unit); }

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

bool Finite(double v) { return std::isfinite(v); }

// A disc of kPointSize in `colour`, drawn at each point of a time axis while bars are chosen.
QImage PointMarker(const QColor& colour) {
  const int size = static_cast<int>(std::ceil(TelemetryChart::kPointSize)) + 1;
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(colour);
  painter.drawEllipse(QRectF(0.5, 0.5, TelemetryChart::kPointSize, TelemetryChart::kPointSize));
  return image;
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

// Legend entries of a line's later segments and of placeholder bar sets: their series is
// named once already.
constexpr char kHiddenMarker[] = "kestrovaHidden";
void HideMarker(QLegendMarker* marker) {
  marker->setVisible(false);
  marker->setProperty(kHiddenMarker, true);
}

}  // namespace

// The value range the y axis must show; NaN and infinities do not count.
struct ValueRange {
  double low = 0.0;
  double high = 0.0;
  bool any = false;
  void Widen(double v) {
    if (!std::isfinite(v)) return;
    low = any ? std::min(low, v) : v;
    high = any ? std::max(high, v) : v;
    any = true;
  }
};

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
  for (QGraphicsEllipseItem*& dot : readoutDots_) {
    dot = new QGraphicsEllipseItem(-4, -4, 8, 8);
    dot->setZValue(1001);
    scene()->addItem(dot);
  }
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
    if (marker->property(kHiddenMarker).toBool()) continue;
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

std::vector<int> TelemetryChart::Parameters() const {
  std::vector<int> indexes;
  for (const PlotSeries& s : plotted_) indexes.push_back(s.index);
  return indexes;
}

void TelemetryChart::DrawTrendChart(std::span<const TelemetryRecord> records, int index,
                                    bool bars) {
  bars_ = bars;
  const int indexes[] = {index};
  Draw(records, indexes,
       CategorySpacing(std::ssize(records), kTrendAutomaticRows, kTrendSpacingDivisor),
       ChartKind::kTrend);
}

void TelemetryChart::DrawTriadChart(std::span<const TelemetryRecord> records, int first, int second,
                                    int third) {
  for (std::size_t s = 0; s < fill_.size(); ++s) fill_[s] = QColor::fromRgb(kTriadColours[s]);
  const int indexes[] = {first, second, third};
  Draw(records, indexes,
       CategorySpacing(std::ssize(records), kTriadAutomaticRows, kTriadSpacingDivisor),
       ChartKind::kTriad);
}

void TelemetryChart::DrawOverlayChart(std::span<const TelemetryRecord> records,
                                      std::span<const int> indexes, bool bars) {
  if (indexes.empty()) return;
  bars_ = bars;
  Draw(records, indexes.first(std::min<std::size_t>(indexes.size(), kMaxSeries)),
       CategorySpacing(std::ssize(records), kTrendAutomaticRows, kTrendSpacingDivisor),
       indexes.size() == 1 ? ChartKind::kTrend : ChartKind::kOverlay);
}

std::optional<QColor> TelemetryChart::ColourOf(std::size_t series) const {
  if (kind_ == ChartKind::kTriad) return series < fill_.size() ? fill_[series] : std::nullopt;
  if (series == 0) return fill_[0];
  return QColor::fromRgb(kOverlayColours[(series - 1) % kOverlayColours.size()]);
}

// The drawn records with their place on the x axis; on a time axis in time order, without
// the records whose time cannot be read.
void TelemetryChart::BuildRows(std::span<const TelemetryRecord> records,
                               std::span<const int> indexes) {
  rows_.clear();
  rows_.reserve(records.size());
  skipped_ = 0;
  for (std::size_t r = 0; r < records.size(); ++r) {
    const TelemetryRecord& rec = records[r];
    Row row;
    row.record = static_cast<int>(r) + 1;
    switch (drawnAxis_) {
      case TimeAxis::kRecords:
        row.x = static_cast<double>(r);
        row.timeText = FromCp1252(rec.RxTimestamp);
        row.csvTime = Cp1252ToUtf8(rec.RxTimestamp);
        break;
      case TimeAxis::kReceiveTime: {
        const auto seconds = ParseDateTimeText(rec.RxTimestamp);
        if (!seconds) {
          ++skipped_;
          continue;
        }
        row.x = static_cast<double>(*seconds) * 1000.0;
        row.timeText = FromCp1252(rec.RxTimestamp);
        row.csvTime = IsoUtcText(*seconds * 1000, false);
        break;
      }
      case TimeAxis::kOnboardTime: {
        row.x = static_cast<double>(rec.ObcTimeMs);
        row.csvTime = ObcTimeUtcText(beaconType_, rec.ObcTimeMs);
        QString text = QString::fromStdString(row.csvTime);
        text.replace('T', ' ').remove('Z');
        row.timeText = text;
        break;
      }
    }
    row.values.fill(std::nan(""));
    for (std::size_t s = 0; s < indexes.size() && s < row.values.size(); ++s) {
      row.values[s] = rec.Values[static_cast<std::size_t>(indexes[s])];
    }
    rows_.push_back(std::move(row));
  }
  if (drawnAxis_ != TimeAxis::kRecords) {
    std::stable_sort(rows_.begin(), rows_.end(),
                     [](const Row& a, const Row& b) { return a.x < b.x; });
  }
}

void TelemetryChart::BuildPlotted(std::span<const int> indexes) {
  plotted_.clear();
  const QString firstUnit = indexes.empty() ? QString() : Unit(indexes[0]);
  for (std::size_t s = 0; s < indexes.size(); ++s) {
    PlotSeries p;
    p.index = indexes[s];
    p.name = Caption(indexes[s]);
    p.unit = Unit(indexes[s]);
    p.yAxis = p.unit == firstUnit ? 0 : 1;
    if (const auto colour = ColourOf(s)) p.colour = *colour;
    p.points.reserve(rows_.size());
    for (std::size_t i = 0; i < rows_.size(); ++i) {
      const double v = rows_[i].values[s];
      if (Finite(v)) p.points.push_back({rows_[i].x, v, static_cast<int>(i)});
    }
    if (drawnAxis_ != TimeAxis::kRecords && !bars_) {
      std::vector<double> times(p.points.size());
      for (std::size_t k = 0; k < p.points.size(); ++k) times[k] = p.points[k].x;
      p.segmentStarts = SegmentStarts(times);
    } else if (!p.points.empty()) {
      p.segmentStarts = {0};
    }
    plotted_.push_back(std::move(p));
  }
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

QAbstractSeries* TelemetryChart::MakeBarSeries(std::span<const TelemetryRecord> records,
                                               std::span<const int> indexes, int yAxis,
                                               ValueRange& range) {
  auto* bars = new QBarSeries();
  bars->setBarWidth(indexes.size() > 1 ? 0.9 : 0.8);
  for (std::size_t s = 0; s < indexes.size(); ++s) {
    // A set of the other axis keeps its place in each group as an invisible one, so the
    // bars of both axes stand side by side instead of on each other.
    const bool placeholder = plotted_[s].yAxis != yAxis;
    auto* set = new QBarSet(Caption(indexes[s]));
    QList<qreal> values;
    values.reserve(static_cast<qsizetype>(records.size()));
    for (const TelemetryRecord& r : records) {
      const double v = r.Values[static_cast<std::size_t>(indexes[s])];
      if (!placeholder) range.Widen(v);
      values.push_back(std::isfinite(v) && !placeholder ? v : 0.0);  // NaN: left out
    }
    set->append(values);
    if (placeholder) {
      set->setColor(Qt::transparent);
      set->setBorderColor(Qt::transparent);
    } else if (const auto colour = ColourOf(s)) {
      set->setColor(*colour);
    }
    if (s == 0) {
      QPen pen = set->pen();
      pen.setWidthF(kBarPenWidth);
      set->setPen(pen);
    }
    bars->append(set);
  }
  if (range.any) range.Widen(0.0);  // bars grow from 0
  return bars;
}

std::vector<QAbstractSeries*> TelemetryChart::MakeLineSeries(
    std::span<const TelemetryRecord> records, std::span<const int> indexes) {
  std::vector<QAbstractSeries*> lines;
  for (std::size_t s = 0; s < indexes.size(); ++s) {
    auto* line = new QLineSeries();
    line->setName(Caption(indexes[s]));
    QList<QPointF> points;
    points.reserve(static_cast<qsizetype>(records.size()));
    for (std::size_t r = 0; r < records.size(); ++r) {
      const double v = records[r].Values[static_cast<std::size_t>(indexes[s])];
      if (std::isfinite(v)) points.push_back(QPointF(static_cast<qreal>(r), v));
    }
    line->replace(points);
    QPen pen = line->pen();
    if (const auto colour = ColourOf(s)) pen.setColor(*colour);
    if (s == 0) pen.setWidthF(kLinePenWidth);
    line->setPen(pen);
    lines.push_back(line);
  }
  return lines;
}

// The default chart's series: one row per record, bars or lines.
void TelemetryChart::AddRecordSeries(std::span<const TelemetryRecord> records,
                                     std::span<const int> indexes,
                                     std::array<ValueRange, 2>& ranges) {
  QChart* c = chart();
  const bool twoAxes = std::any_of(plotted_.begin(), plotted_.end(),
                                   [](const PlotSeries& p) { return p.yAxis == 1; });
  if (bars_) {
    for (int axis = 0; axis < (twoAxes ? 2 : 1); ++axis) {
      auto* bars = static_cast<QBarSeries*>(MakeBarSeries(records, indexes, axis, ranges[axis]));
      c->addSeries(bars);
      bars->setProperty("yAxis", axis);
      const QList<QBarSet*> sets = bars->barSets();
      for (QLegendMarker* marker : c->legend()->markers(bars)) {
        auto* barMarker = qobject_cast<QBarLegendMarker*>(marker);
        const auto s = barMarker ? sets.indexOf(barMarker->barset()) : -1;
        if (s >= 0 && plotted_[static_cast<std::size_t>(s)].yAxis != axis) HideMarker(marker);
      }
      for (std::size_t s = 0; s < plotted_.size(); ++s) {
        if (plotted_[s].yAxis == axis) {
          plotted_[s].colour = sets[static_cast<qsizetype>(s)]->color();
        }
      }
    }
    return;
  }
  const std::vector<QAbstractSeries*> lines = MakeLineSeries(records, indexes);
  for (std::size_t s = 0; s < lines.size(); ++s) {
    c->addSeries(lines[s]);
    lines[s]->setProperty("yAxis", plotted_[s].yAxis);
    plotted_[s].colour = static_cast<QLineSeries*>(lines[s])->pen().color();
    for (const PlotPoint& p : plotted_[s].points)
      ranges[static_cast<std::size_t>(plotted_[s].yAxis)].Widen(p.y);
  }
}

// Series at their times: points while bars are chosen, else lines broken at gaps.
void TelemetryChart::AddTimeSeries(std::array<ValueRange, 2>& ranges) {
  QChart* c = chart();
  for (std::size_t s = 0; s < plotted_.size(); ++s) {
    PlotSeries& p = plotted_[s];
    for (const PlotPoint& point : p.points)
      ranges[static_cast<std::size_t>(p.yAxis)].Widen(point.y);
    const std::optional<QColor> colour = ColourOf(s);
    if (bars_) {
      // Points: a line series without its line, a small disc at each point. Qt's scatter
      // series makes an item per point, which takes a tenth of a second for a thousand.
      auto* dots = new QLineSeries();
      dots->setName(p.name);
      QList<QPointF> points;
      points.reserve(static_cast<qsizetype>(p.points.size()));
      for (const PlotPoint& point : p.points) points.push_back(QPointF(point.x, point.y));
      dots->replace(points);
      c->addSeries(dots);
      p.colour = colour ? *colour : dots->pen().color();
      QPen pen(p.colour);
      pen.setStyle(Qt::NoPen);
      dots->setPen(pen);
      dots->setLightMarker(PointMarker(p.colour));
      dots->setProperty("yAxis", p.yAxis);
      continue;
    }
    std::vector<std::size_t> starts = p.segmentStarts;
    if (starts.empty()) starts.push_back(0);  // an empty series still names its parameter
    for (std::size_t k = 0; k < starts.size(); ++k) {
      const std::size_t end = k + 1 < starts.size() ? starts[k + 1] : p.points.size();
      auto* line = new QLineSeries();
      line->setName(p.name);
      QList<QPointF> points;
      points.reserve(static_cast<qsizetype>(end - starts[k]));
      for (std::size_t i = starts[k]; i < end; ++i) {
        points.push_back(QPointF(p.points[i].x, p.points[i].y));
      }
      line->replace(points);
      c->addSeries(line);
      QPen pen = line->pen();
      if (k == 0) p.colour = colour ? *colour : pen.color();
      pen.setColor(p.colour);
      if (s == 0) pen.setWidthF(kLinePenWidth);
      line->setPen(pen);
      line->setProperty("yAxis", p.yAxis);
      if (k > 0) {
        for (QLegendMarker* marker : c->legend()->markers(line)) HideMarker(marker);
      }
    }
  }
}

void TelemetryChart::Draw(std::span<const TelemetryRecord> records, std::span<const int> indexes,
                          std::optional<std::int64_t> spacing, ChartKind kind) {
  Identity identity{timeAxis_, kind == ChartKind::kTriad, {indexes.begin(), indexes.end()}};
  if (!identity_ || !(*identity_ == identity)) zoom_.reset();
  identity_ = std::move(identity);
  kind_ = kind;
  drawnAxis_ = timeAxis_;
  spacing_ = spacing;
  beaconType_ = indexes.empty() ? 0 : GroupOf(indexes[0]);
  HideReadout();

  QChart* c = chart();
  c->removeAllSeries();
  for (QAbstractAxis* axis : c->axes()) {
    c->removeAxis(axis);
    delete axis;
  }
  xAxis_ = nullptr;
  yAxes_.clear();

  settings_ = Settings{};
  settings_.rowCount = static_cast<int>(records.size());
  settings_.seriesCount = static_cast<int>(indexes.size());
  settings_.bars = bars_;
  settings_.labelSpacing = spacing;
  settings_.rowLabels.reserve(static_cast<qsizetype>(records.size()));
  for (const TelemetryRecord& r : records) {
    settings_.rowLabels.push_back(FrameText(RowLabel(r.RxTimestamp)));
  }
  for (int index : indexes) settings_.legendTexts.push_back(Caption(index));

  BuildRows(records, indexes);
  BuildPlotted(indexes);
  std::array<ValueRange, 2> ranges;
  if (drawnAxis_ == TimeAxis::kRecords) {
    AddRecordSeries(records, indexes, ranges);
  } else {
    AddTimeSeries(ranges);
  }

  if (drawnAxis_ == TimeAxis::kRecords) {
    xAxis_ = MakeCategoryAxis(settings_.rowLabels);
    full_.x = {-0.5, std::max(settings_.rowCount, 1) - 0.5};
  } else {
    xAxis_ = new QCategoryAxis();
    xAxis_->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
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

  const bool twoAxes = std::any_of(plotted_.begin(), plotted_.end(),
                                   [](const PlotSeries& p) { return p.yAxis == 1; });
  full_.y.clear();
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
  if (zoom_ && zoom_->y.size() != full_.y.size()) zoom_.reset();
  ApplyView(zoom_ ? *zoom_ : full_);
  PlaceLegend();
  emit Drawn();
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
    const bool any = std::any_of(plotted_.begin(), plotted_.end(),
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
