// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/history_charts.h"

#include <QColor>
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "export/plain_csv.h"
#include "history/series_reduction.h"
#include "telemetry/beacon_layouts.h"
#include "telemetry/parameter_catalogue.h"
#include "text/date_time.h"

namespace kestrova {

namespace {

QString Caption(int index) { return QString::fromUtf8(Parameter(index).caption); }
QString Unit(int index) { return QString::fromUtf8(Parameter(index).unit); }

// The indexes of `times` in [fromMs, toMs].
std::pair<std::size_t, std::size_t> Within(const std::vector<std::int64_t>& times, double fromMs,
                                           double toMs) {
  const auto first = std::lower_bound(times.begin(), times.end(), fromMs,
                                      [](std::int64_t t, double v) { return double(t) < v; });
  const auto last = std::upper_bound(first, times.end(), toMs,
                                     [](double v, std::int64_t t) { return v < double(t); });
  return {static_cast<std::size_t>(first - times.begin()),
          static_cast<std::size_t>(last - times.begin())};
}

// Keeps the beacons `kept` (ascending) of a series.
void KeepOnly(HistorySeries& s, const std::vector<std::size_t>& kept) {
  const auto pick = [&](auto& v) {
    std::remove_reference_t<decltype(v)> out;
    out.reserve(kept.size());
    for (const std::size_t k : kept) out.push_back(v[k]);
    v = std::move(out);
  };
  pick(s.timesMs);
  pick(s.frameIds);
  for (std::vector<double>& values : s.values) pick(values);
}

}  // namespace

HistoryCharts::HistoryCharts(TelemetryChart& chart, QObject* parent)
    : QObject(parent), chart_(chart) {
  connect(&chart_, &TelemetryChart::ViewChanged, this, &HistoryCharts::Refine);
}

void HistoryCharts::SetScope(std::string spacecraft, HistoryRange range, QString kind) {
  spacecraft_ = std::move(spacecraft);
  range_ = range;
  kind_ = std::move(kind);
  Reload();
}

OverlayVerdict HistoryCharts::ChartParameter(int index, bool overlay) {
  if (BeaconTypeOf(index) == 0) return OverlayVerdict::kNewChart;
  if (overlay && !parameters_.empty()) {
    const OverlayVerdict verdict =
        JudgeOverlay(parameters_, index, TelemetryChart::kMaxSeries, true);
    if (verdict == OverlayVerdict::kAdd) {
      parameters_.push_back(index);
      Load(true);
    }
    return verdict;
  }
  parameters_ = {index};
  Load(true);
  return OverlayVerdict::kNewChart;
}

bool HistoryCharts::Read(int type, std::optional<std::int64_t> fromMs,
                         std::optional<std::int64_t> toMs, const std::vector<double>* gapLimits,
                         std::size_t limit, Held& into) {
  std::vector<int> indexes;
  for (const int i : parameters_) {
    if (BeaconTypeOf(i) == type) indexes.push_back(i);
  }
  ++reads_;
  std::optional<HistorySeries> series = store_->Series(spacecraft_, indexes, fromMs, toMs);
  if (!series) {
    error_ = QString::fromStdString(store_->Error());
    return false;
  }
  into.fromMs = fromMs;
  into.toMs = toMs;
  into.series = std::move(*series);
  into.beacons = into.series.Size();
  into.coarse = false;
  into.gapsBefore.clear();
  if (gapLimits) {
    into.gapLimits = *gapLimits;
  } else {
    into.gapLimits.clear();
    for (const std::vector<double>& values : into.series.values) {
      into.gapLimits.push_back(SeriesGapLimitMs(into.series.timesMs, values));
    }
  }
  const std::size_t n = into.series.Size();
  if (n <= limit || n == 0) return true;
  // Too many to keep: what a chart of kCoarseColumns columns draws of each parameter, and
  // finer data read again for a zoomed part.
  const double first = static_cast<double>(into.series.timesMs.front());
  const double last = static_cast<double>(into.series.timesMs.back()) + 1.0;
  std::vector<std::size_t> kept;
  for (std::size_t p = 0; p < into.series.values.size(); ++p) {
    const ReducedSeries r = ReduceM4(into.series.timesMs, into.series.values[p], first, last,
                                     kCoarseColumns, into.gapLimits[p]);
    kept.insert(kept.end(), r.kept.begin(), r.kept.end());
  }
  std::sort(kept.begin(), kept.end());
  kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
  // Where the line breaks, as only the whole series can tell: kept points with a value lie
  // far apart where the series runs on without a pause.
  const std::vector<std::int64_t>& times = into.series.timesMs;
  for (std::size_t p = 0; p < into.series.values.size(); ++p) {
    const std::vector<double>& values = into.series.values[p];
    std::vector<std::uint8_t>& gaps = into.gapsBefore.emplace_back(kept.size(), 0);
    std::optional<std::int64_t> previous;
    bool paused = false;
    for (std::size_t k = 0, j = 0; k < n; ++k) {
      const bool isKept = j < kept.size() && kept[j] == k;
      if (!std::isnan(values[k])) {
        paused =
            paused || (previous && static_cast<double>(times[k]) - static_cast<double>(*previous) >
                                       into.gapLimits[p]);
        previous = times[k];
        if (isKept) {
          gaps[j] = paused ? 1 : 0;
          paused = false;
        }
      }
      if (isKept) ++j;
    }
  }
  KeepOnly(into.series, kept);
  into.coarse = true;
  return true;
}

void HistoryCharts::Reload() { Load(false); }

// Reads what the charted parameters need and draws. `keepRead`: a type read already for the
// same parameters stays as read, so that adding a parameter to the chart, or taking one
// away, reads only its own type.
void HistoryCharts::Load(bool keepRead) {
  std::array<std::vector<int>, kBeaconTypeCount> wanted;
  for (const int index : parameters_) wanted[BeaconTypeOf(index) - 1].push_back(index);
  for (std::size_t t = 0; t < wanted.size(); ++t) {
    if (!keepRead || !held_[t] || held_[t]->series.parameters != wanted[t]) {
      held_[t].reset();
      fine_[t].reset();
    }
  }
  error_.clear();
  if (store_ && store_->IsOpen() && !spacecraft_.empty()) {
    for (const int index : parameters_) {
      const int type = BeaconTypeOf(index);
      if (held_[type - 1]) continue;
      Held h;
      if (Read(type, range_.fromMs, range_.toMs, nullptr, heldLimit_, h)) {
        held_[type - 1] = std::move(h);
      }
    }
  }
  Draw();
}

const HistoryCharts::Held* HistoryCharts::DataFor(int type, double fromMs, double toMs) const {
  const std::optional<Held>& fine = fine_[type - 1];
  if (fine && (!fine->fromMs || double(*fine->fromMs) <= fromMs) &&
      (!fine->toMs || double(*fine->toMs) >= toMs)) {
    return &*fine;
  }
  return held_[type - 1] ? &*held_[type - 1] : nullptr;
}

TelemetryChart::Range HistoryCharts::FullX() const {
  std::optional<double> first, last;
  for (const std::optional<Held>& h : held_) {
    if (!h || h->series.timesMs.empty()) continue;
    const double a = static_cast<double>(h->series.timesMs.front());
    const double b = static_cast<double>(h->series.timesMs.back());
    first = first ? std::min(*first, a) : a;
    last = last ? std::max(*last, b) : b;
  }
  if (range_.fromMs) first = static_cast<double>(*range_.fromMs);
  if (range_.toMs) last = static_cast<double>(*range_.toMs);
  if (!first || !last) return {0.0, 86'400'000.0};
  if (!range_.fromMs || !range_.toMs) {
    // Everything: a little room at both ends, so the first and last points show whole.
    const double pad = std::max((*last - *first) * 0.01, 1000.0);
    if (!range_.fromMs) *first -= pad;
    if (!range_.toMs) *last += pad;
  }
  if (*last <= *first) *last = *first + 1000.0;
  return {*first, *last};
}

int HistoryCharts::Columns() const {
  const int plot = static_cast<int>(chart_.chart()->plotArea().width());
  return std::max(plot > 0 ? plot : chart_.width() - 100, 100);
}

// The rows and series of [fromMs, toMs]: each parameter reduced to the chart's columns, a row
// per beacon kept (one for all parameters of a type that keep the same beacon).
void HistoryCharts::Build(double fromMs, double toMs, std::vector<TelemetryChart::Row>& rows,
                          std::vector<TelemetryChart::PlotSeries>& series) const {
  rows.clear();
  series.clear();
  const int spacecraftId = SpacecraftIdOfName(spacecraft_).value_or(0);
  const QString firstUnit = parameters_.empty() ? QString() : Unit(parameters_.front());
  const int columns = Columns();
  std::unordered_map<std::int64_t, std::size_t> rowOfFrame;
  for (std::size_t s = 0; s < parameters_.size(); ++s) {
    const int index = parameters_[s];
    const int type = BeaconTypeOf(index);
    TelemetryChart::PlotSeries& p = series.emplace_back();
    p.index = index;
    p.slot = static_cast<int>(s);
    p.spacecraftId = spacecraftId;
    p.name = Caption(index) + QString::fromUtf8(" \u2014 ") + QString::fromStdString(spacecraft_);
    p.unit = Unit(index);
    p.yAxis = p.unit == firstUnit ? 0 : 1;
    const QColor base = s == 0 ? QColor::fromRgb(TelemetryChart::kFirstColour)
                               : QColor::fromRgb(TelemetryChart::kOverlayColours[s - 1]);
    p.colour = TelemetryChart::SpacecraftShade(base, spacecraftId);
    const Held* h = DataFor(type, fromMs, toMs);
    if (!h) continue;
    const auto at = std::find(h->series.parameters.begin(), h->series.parameters.end(), index);
    const auto column = static_cast<std::size_t>(at - h->series.parameters.begin());
    const std::vector<double>& values = h->series.values[column];
    const ReducedSeries r =
        ReduceM4(h->series.timesMs, values, fromMs, toMs, columns, h->gapLimits[column],
                 h->coarse ? std::span<const std::uint8_t>(h->gapsBefore[column])
                           : std::span<const std::uint8_t>());
    p.segmentStarts = r.segmentStarts;
    p.points.reserve(r.kept.size());
    for (const std::size_t k : r.kept) {
      const std::int64_t frame = h->series.frameIds[k];
      auto [it, added] = rowOfFrame.emplace(frame, rows.size());
      if (added) {
        TelemetryChart::Row& row = rows.emplace_back();
        row.type = type;
        row.spacecraftId = spacecraftId;
        row.frameId = frame;
        row.x = row.timeMs = static_cast<double>(h->series.timesMs[k]);
        row.timeText = QString::fromStdString(UtcDisplayText(h->series.timesMs[k], true));
        row.values.fill(std::nan(""));
      }
      rows[it->second].values[s] = values[k];
      p.points.push_back(
          {static_cast<double>(h->series.timesMs[k]), values[k], static_cast<int>(it->second)});
    }
  }
  // Rows in x order, and the points pointing at their new places.
  std::vector<std::size_t> order(rows.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return rows[a].x < rows[b].x; });
  std::vector<int> placeOf(rows.size());
  std::vector<TelemetryChart::Row> sorted;
  sorted.reserve(rows.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    placeOf[order[i]] = static_cast<int>(i);
    sorted.push_back(std::move(rows[order[i]]));
  }
  rows = std::move(sorted);
  for (TelemetryChart::PlotSeries& p : series) {
    for (TelemetryChart::PlotPoint& point : p.points) {
      point.row = placeOf[static_cast<std::size_t>(point.row)];
    }
  }
}

void HistoryCharts::Draw() {
  drawing_ = true;
  TelemetryChart::Prepared prepared;
  prepared.indexes = parameters_;
  prepared.x = FullX();
  prepared.identity = QString::fromStdString(spacecraft_) + "|" + kind_;
  Build(prepared.x.min, prepared.x.max, prepared.rows, prepared.series);
  chart_.DrawPrepared(std::move(prepared));
  drawing_ = false;
  if (chart_.Zoomed()) {
    Refine();  // a zoom kept: that part's own points
  } else {
    emit Drawn(error_);
  }
}

// The view moved: its points again, read finer where the whole range's were kept reduced.
void HistoryCharts::Refine() {
  if (drawing_ || !chart_.IsPrepared()) return;
  const TelemetryChart::View view = chart_.CurrentView();
  const double span = view.x.max - view.x.min;
  for (int type = 1; type <= kBeaconTypeCount; ++type) {
    const std::optional<Held>& h = held_[type - 1];
    if (!h || !h->coarse || h->series.timesMs.empty()) continue;
    const double heldSpan = static_cast<double>(h->series.timesMs.back()) -
                            static_cast<double>(h->series.timesMs.front());
    const bool wanted = span / Columns() < heldSpan / kCoarseColumns;
    if (!wanted || DataFor(type, view.x.min, view.x.max) != &*h) continue;
    // The view and as much again on each side, for the next few steps of a pan or zoom.
    Held fine;
    const auto from = static_cast<std::int64_t>(std::floor(view.x.min - span));
    const auto to = static_cast<std::int64_t>(std::ceil(view.x.max + span));
    if (Read(type, range_.fromMs ? std::max(from, *range_.fromMs) : from,
             range_.toMs ? std::min(to, *range_.toMs) : to, &h->gapLimits, heldLimit_, fine)) {
      fine_[type - 1] = std::move(fine);
    }
  }
  std::vector<TelemetryChart::Row> rows;
  std::vector<TelemetryChart::PlotSeries> series;
  Build(view.x.min, view.x.max, rows, series);
  chart_.UpdatePrepared(std::move(rows), std::move(series));
  emit Drawn(error_);
}

HistoryRange HistoryCharts::VisibleRange() const {
  if (!chart_.Zoomed()) return range_;
  const TelemetryChart::View view = chart_.CurrentView();
  HistoryRange visible{static_cast<std::int64_t>(std::floor(view.x.min)),
                       static_cast<std::int64_t>(std::ceil(view.x.max))};
  if (range_.fromMs) visible.fromMs = std::max(*visible.fromMs, *range_.fromMs);
  if (range_.toMs) visible.toMs = std::min(*visible.toMs, *range_.toMs);
  return visible;
}

std::size_t HistoryCharts::BeaconsInRange() const {
  std::size_t n = 0;
  for (const std::optional<Held>& h : held_) n += h ? h->beacons : 0;
  return n;
}

std::size_t HistoryCharts::BeaconsInView() {
  if (!chart_.Zoomed()) return BeaconsInRange();
  const HistoryRange visible = VisibleRange();
  const auto from = static_cast<double>(*visible.fromMs);
  const auto to = static_cast<double>(*visible.toMs);
  std::size_t n = 0;
  for (int type = 1; type <= kBeaconTypeCount; ++type) {
    if (!held_[type - 1]) continue;
    const Held* h = DataFor(type, from, to);
    if (h->coarse) {
      // Kept reduced: the history counts them.
      n += static_cast<std::size_t>(std::max<std::int64_t>(
          0, store_->CountBeacons(spacecraft_, type, visible.fromMs, visible.toMs).value_or(0)));
    } else {
      // Receive times in [from, to), as the range counts them.
      const auto& times = h->series.timesMs;
      n += static_cast<std::size_t>(std::lower_bound(times.begin(), times.end(), *visible.toMs) -
                                    std::lower_bound(times.begin(), times.end(), *visible.fromMs));
    }
  }
  return n;
}

std::string HistoryCharts::VisibleDataCsv() {
  const TelemetryChart::View view = chart_.CurrentView();
  const std::string spacecraft = spacecraft_;
  struct Line {
    std::int64_t time;
    std::int64_t frame;
    ChartCsvRow row;
  };
  std::vector<Line> lines;
  for (int type = 1; type <= kBeaconTypeCount; ++type) {
    if (!held_[type - 1]) continue;
    const Held* h = DataFor(type, view.x.min, view.x.max);
    Held whole;
    if (h->coarse) {
      // Every beacon of the view, not the reduced ones: read the view's part whole.
      if (Read(type, static_cast<std::int64_t>(std::floor(view.x.min)),
               static_cast<std::int64_t>(std::floor(view.x.max)) + 1, &h->gapLimits,
               static_cast<std::size_t>(-1), whole)) {
        h = &whole;
      }
    }
    // Per charted parameter: its values among those read of this type, and its axis.
    std::vector<const std::vector<double>*> columns(parameters_.size(), nullptr);
    std::vector<std::size_t> axes(parameters_.size(), 0);
    for (std::size_t s = 0; s < parameters_.size(); ++s) {
      const auto at =
          std::find(h->series.parameters.begin(), h->series.parameters.end(), parameters_[s]);
      if (at != h->series.parameters.end()) {
        columns[s] = &h->series.values[static_cast<std::size_t>(at - h->series.parameters.begin())];
      }
      axes[s] = Unit(parameters_[s]) == Unit(parameters_.front()) ? 0 : 1;
    }
    const auto [begin, end] = Within(h->series.timesMs, view.x.min, view.x.max);
    for (std::size_t k = begin; k < end; ++k) {
      std::vector<std::optional<double>> values(parameters_.size());
      bool any = false;
      for (std::size_t s = 0; s < parameters_.size(); ++s) {
        const double v = columns[s] ? (*columns[s])[k] : std::nan("");
        const std::size_t axis = axes[s];
        if (std::isfinite(v) && axis < view.y.size() && v >= view.y[axis].min &&
            v <= view.y[axis].max) {
          values[s] = v;
          any = true;
        }
      }
      if (!any) continue;
      lines.push_back({h->series.timesMs[k],
                       h->series.frameIds[k],
                       {IsoUtcText(h->series.timesMs[k], true), spacecraft, type, std::nullopt,
                        std::move(values)}});
    }
  }
  std::stable_sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) {
    return std::pair(a.time, a.frame) < std::pair(b.time, b.frame);
  });
  std::vector<ChartCsvRow> rows;
  rows.reserve(lines.size());
  for (Line& line : lines) rows.push_back(std::move(line.row));
  return BuildChartCsv(parameters_, rows);
}

}  // namespace kestrova
