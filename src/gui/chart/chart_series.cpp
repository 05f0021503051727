// SPDX-License-Identifier: GPL-3.0-or-later
// What a drawing puts on the chart: the records as rows on the x axis, one series per
// parameter (and, on a time axis, per spacecraft: two spacecraft are never one line), and the
// Qt Charts series that show them.
#include <QBarLegendMarker>
#include <QBarSeries>
#include <QBarSet>
#include <QLegend>
#include <QLineSeries>
#include <QPainter>
#include <set>

#include "chart/chart_internal.h"
#include "chart/telemetry_chart.h"
#include "presentation/time_axis.h"
#include "telemetry/beacon_layouts.h"
#include "text/date_time.h"
#include "text/text_encoding.h"
#include "views/frame_text.h"

namespace kestrova {

using chart_internal::Caption;
using chart_internal::HideMarker;
using chart_internal::Unit;

namespace {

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

// Spacecraft in the order series list them: the known ones in their order, then others by
// number.
bool ListedBefore(int a, int b) {
  return std::pair(KnownSpacecraftRank(a), a) < std::pair(KnownSpacecraftRank(b), b);
}

// The record's time on the chosen axis: receive time from its text, or the on-board clock.
struct PlacedTime {
  double ms = std::nan("");
  QString text;
  std::string csv;
};
std::optional<PlacedTime> PlaceInTime(const TelemetryRecord& rec, int type, TimeAxis axis) {
  PlacedTime t;
  if (axis == TimeAxis::kOnboardTime) {
    t.ms = static_cast<double>(rec.ObcTimeMs);
    t.csv = ObcTimeUtcText(type, rec.ObcTimeMs);
    t.text = QString::fromStdString(ObcTimeDisplayText(type, rec.ObcTimeMs));
    return t;
  }
  const auto seconds = ParseDateTimeText(rec.RxTimestamp);
  if (!seconds) return std::nullopt;
  t.ms = static_cast<double>(*seconds) * 1000.0;
  t.text = FromCp1252(rec.RxTimestamp);
  t.csv = IsoUtcText(*seconds * 1000, false);
  return t;
}

}  // namespace

QColor TelemetryChart::SpacecraftShade(const QColor& colour, int spacecraftId) {
  // The second known spacecraft (LUME-1) in the darker shade of the pair.
  return KnownSpacecraftRank(spacecraftId) == 1 ? colour.darker(170) : colour;
}

std::optional<QColor> TelemetryChart::ColourOf(std::size_t slot) const {
  if (kind_ == ChartKind::kTriad) return slot < fill_.size() ? fill_[slot] : std::nullopt;
  if (slot == 0) return fill_[0];
  return QColor::fromRgb(kOverlayColours[(slot - 1) % kOverlayColours.size()]);
}

bool TelemetryChart::RowInType(const Row& row, std::size_t slot) const {
  return slot < indexes_.size() && BeaconTypeOf(indexes_[slot]) == row.type;
}

// The drawn records with their place on the x axis: on the records axis those of the first
// parameter's type, one row each; on a time axis those of every parameter's type in time
// order, without the records whose time cannot be read.
void TelemetryChart::BuildRows(const Source& source) {
  rows_.clear();
  skipped_ = 0;
  std::set<int> types;
  if (drawnAxis_ == TimeAxis::kRecords) {
    if (!indexes_.empty()) types.insert(BeaconTypeOf(indexes_.front()));
  } else {
    for (const int index : indexes_) types.insert(BeaconTypeOf(index));
  }
  for (const int type : types) {
    const std::vector<const TelemetryRecord*>& records = source.records[type - 1];
    rows_.reserve(rows_.size() + records.size());
    for (std::size_t r = 0; r < records.size(); ++r) {
      const TelemetryRecord& rec = *records[r];
      Row row;
      row.record = static_cast<int>(r) + 1;
      row.type = type;
      row.spacecraftId = rec.SpacecraftId;
      if (drawnAxis_ == TimeAxis::kRecords) {
        row.x = static_cast<double>(r);
        const auto seconds = ParseDateTimeText(rec.RxTimestamp);
        row.timeMs = seconds ? static_cast<double>(*seconds) * 1000.0 : std::nan("");
        row.timeText = FromCp1252(rec.RxTimestamp);
        row.csvTime = Cp1252ToUtf8(rec.RxTimestamp);
      } else {
        const std::optional<PlacedTime> t = PlaceInTime(rec, type, drawnAxis_);
        if (!t) {
          ++skipped_;
          continue;
        }
        row.x = row.timeMs = t->ms;
        row.timeText = t->text;
        row.csvTime = t->csv;
      }
      row.values.fill(std::nan(""));
      for (std::size_t s = 0; s < indexes_.size() && s < row.values.size(); ++s) {
        if (BeaconTypeOf(indexes_[s]) == type) {
          row.values[s] = rec.Values[static_cast<std::size_t>(indexes_[s])];
        }
      }
      rows_.push_back(std::move(row));
    }
  }
  if (drawnAxis_ != TimeAxis::kRecords) {
    std::stable_sort(rows_.begin(), rows_.end(),
                     [](const Row& a, const Row& b) { return a.x < b.x; });
  }
}

// A series' legend text: the caption, and the spacecraft where the chart shows several, or
// one that was chosen or is known by name.
QString TelemetryChart::SeriesName(int index, int spacecraftId, bool several,
                                   std::optional<int> chosen) const {
  QString name = Caption(index);
  const int id = spacecraftId >= 0 ? spacecraftId : chosen.value_or(-1);
  if (id < 0) return name;
  const std::string_view known = SpacecraftName(id);
  if (!known.empty()) return name + QString::fromUtf8(" \u2014 ") + QString::fromLatin1(known);
  if (several) return name + QString::fromUtf8(" \u2014 ") + tr("spacecraft %1").arg(id);
  return name;
}

// One series per parameter on the records axis; on a time axis one per parameter and
// spacecraft, in the parameter's colour shaded for the spacecraft.
void TelemetryChart::BuildPlotted(const Source& source) {
  plotted_.clear();
  const QString firstUnit = indexes_.empty() ? QString() : Unit(indexes_[0]);
  const bool onRecords = drawnAxis_ == TimeAxis::kRecords;
  std::vector<int> spacecraft;
  for (const Row& row : rows_) {
    if (std::find(spacecraft.begin(), spacecraft.end(), row.spacecraftId) == spacecraft.end()) {
      spacecraft.push_back(row.spacecraftId);
    }
  }
  std::sort(spacecraft.begin(), spacecraft.end(), ListedBefore);
  const bool several = spacecraft.size() > 1;
  for (std::size_t s = 0; s < indexes_.size(); ++s) {
    const int index = indexes_[s];
    std::vector<int> seriesSpacecraft = {-1};
    if (!onRecords) {
      seriesSpacecraft.clear();
      for (const int id : spacecraft) {
        const bool any = std::any_of(rows_.begin(), rows_.end(), [&](const Row& r) {
          return r.spacecraftId == id && r.type == BeaconTypeOf(index);
        });
        if (any) seriesSpacecraft.push_back(id);
      }
      if (seriesSpacecraft.empty()) seriesSpacecraft.push_back(source.spacecraftId.value_or(-1));
    }
    for (const int id : seriesSpacecraft) {
      PlotSeries p;
      p.index = index;
      p.slot = static_cast<int>(s);
      p.spacecraftId = id;
      p.name = SeriesName(index, id, several, source.spacecraftId);
      p.unit = Unit(index);
      p.yAxis = p.unit == firstUnit ? 0 : 1;
      const std::optional<QColor> colour = ColourOf(s);
      if (onRecords) {
        if (colour) p.colour = *colour;
      } else {
        p.colour = SpacecraftShade(colour.value_or(QColor::fromRgb(kFirstColour)), id);
      }
      p.points.reserve(rows_.size());
      for (std::size_t i = 0; i < rows_.size(); ++i) {
        const Row& row = rows_[i];
        if (!onRecords && (row.spacecraftId != id || row.type != BeaconTypeOf(index))) continue;
        if (Finite(row.values[s])) p.points.push_back({row.x, row.values[s], static_cast<int>(i)});
      }
      if (!onRecords && !bars_) {
        std::vector<double> times(p.points.size());
        for (std::size_t k = 0; k < p.points.size(); ++k) times[k] = p.points[k].x;
        p.segmentStarts = SegmentStarts(times);
      } else if (!p.points.empty()) {
        p.segmentStarts = {0};
      }
      plotted_.push_back(std::move(p));
    }
  }
}

QAbstractSeries* TelemetryChart::MakeBarSeries(const std::vector<const TelemetryRecord*>& records,
                                               int yAxis, ValueRange& range) {
  auto* bars = new QBarSeries();
  bars->setBarWidth(indexes_.size() > 1 ? 0.9 : 0.8);
  for (std::size_t s = 0; s < indexes_.size(); ++s) {
    // A set of the other axis keeps its place in each group as an invisible one, so the
    // bars of both axes stand side by side instead of on each other.
    const bool placeholder = plotted_[s].yAxis != yAxis;
    auto* set = new QBarSet(plotted_[s].name);
    QList<qreal> values;
    values.reserve(static_cast<qsizetype>(records.size()));
    for (const TelemetryRecord* r : records) {
      const double v = r->Values[static_cast<std::size_t>(indexes_[s])];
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
    const std::vector<const TelemetryRecord*>& records) {
  std::vector<QAbstractSeries*> lines;
  for (std::size_t s = 0; s < indexes_.size(); ++s) {
    auto* line = new QLineSeries();
    line->setName(plotted_[s].name);
    QList<QPointF> points;
    points.reserve(static_cast<qsizetype>(records.size()));
    for (std::size_t r = 0; r < records.size(); ++r) {
      const double v = records[r]->Values[static_cast<std::size_t>(indexes_[s])];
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
void TelemetryChart::AddRecordSeries(const std::vector<const TelemetryRecord*>& records,
                                     std::array<ValueRange, 2>& ranges) {
  QChart* c = chart();
  const bool twoAxes = std::any_of(plotted_.begin(), plotted_.end(),
                                   [](const PlotSeries& p) { return p.yAxis == 1; });
  if (bars_) {
    for (int axis = 0; axis < (twoAxes ? 2 : 1); ++axis) {
      auto* bars = static_cast<QBarSeries*>(MakeBarSeries(records, axis, ranges[axis]));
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
  const std::vector<QAbstractSeries*> lines = MakeLineSeries(records);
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
  for (PlotSeries& p : plotted_) {
    for (const PlotPoint& point : p.points)
      ranges[static_cast<std::size_t>(p.yAxis)].Widen(point.y);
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
      pen.setColor(p.colour);
      if (p.slot == 0) pen.setWidthF(kLinePenWidth);
      line->setPen(pen);
      line->setProperty("yAxis", p.yAxis);
      if (k > 0) {
        for (QLegendMarker* marker : c->legend()->markers(line)) HideMarker(marker);
      }
    }
  }
}

// A chart made elsewhere: an empty line series per series names it in the legend and holds
// the axes; the trace item draws the lines.
void TelemetryChart::AddLegendSeries(std::array<ValueRange, 2>& ranges) {
  QChart* c = chart();
  for (const PlotSeries& p : plotted_) {
    for (const PlotPoint& point : p.points)
      ranges[static_cast<std::size_t>(p.yAxis)].Widen(point.y);
    auto* line = new QLineSeries();
    line->setName(p.name);
    c->addSeries(line);
    QPen pen = line->pen();
    pen.setColor(p.colour);
    pen.setWidthF(p.slot == 0 ? kLinePenWidth : 2.0);
    line->setPen(pen);
    line->setProperty("yAxis", p.yAxis);
  }
}

}  // namespace kestrova
