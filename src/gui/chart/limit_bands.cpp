// SPDX-License-Identifier: GPL-3.0-or-later
#include "chart/limit_bands.h"

#include <QChart>
#include <QGraphicsRectItem>
#include <QPen>
#include <cmath>
#include <limits>

#include "chart/telemetry_chart.h"
#include "limits/limit_mark.h"

namespace kestrova {

namespace {

// Above the plot area's background (0), below the grid (2) and the series.
constexpr qreal kBandZ = 0.5;
constexpr int kBandAlpha = 70;
constexpr double kInf = std::numeric_limits<double>::infinity();

// The ranges beyond a parameter's limits: red beyond the red band; yellow between it and
// the yellow band, or beyond the yellow band where no red one is set on that side.
std::vector<LimitBands::Band> RangesOf(int index, const ParameterLimits& limits) {
  std::vector<LimitBands::Band> out;
  const auto add = [&](LimitState state, double low, double high) {
    if (low < high) out.push_back({index, state, low, high, {}});
  };
  const double redLow = limits.red ? limits.red->low : -kInf;
  const double redHigh = limits.red ? limits.red->high : kInf;
  add(LimitState::kRed, -kInf, redLow);
  add(LimitState::kRed, redHigh, kInf);
  if (limits.yellow) {
    add(LimitState::kYellow, redLow, limits.yellow->low);
    add(LimitState::kYellow, limits.yellow->high, redHigh);
  }
  return out;
}

}  // namespace

LimitBands::LimitBands(TelemetryChart& chart) : QObject(&chart), chart_(chart) {
  connect(&chart_, &TelemetryChart::Drawn, this, &LimitBands::Update);
  connect(&chart_, &TelemetryChart::ViewChanged, this, &LimitBands::Update);
  connect(chart_.chart(), &QChart::plotAreaChanged, this, &LimitBands::Update);
}

// The items are the chart's, which goes before this (a child of its view) does.
LimitBands::~LimitBands() = default;

void LimitBands::SetSource(Source source) {
  source_ = std::move(source);
  Update();
}

void LimitBands::Update() {
  bands_.clear();
  if (source_) {
    const QRectF plot = chart_.chart()->plotArea();
    const TelemetryChart::View view = chart_.CurrentView();
    for (const auto& [index, yAxis] : chart_.ParameterAxes()) {
      const ParameterLimits* limits = source_(index);
      const auto axis = static_cast<std::size_t>(yAxis);
      if (!limits || axis >= view.y.size()) continue;
      const TelemetryChart::Range& y = view.y[axis];
      if (!(y.max > y.min)) continue;
      // Values to pixels, top down; a band is cut to the plot.
      const auto toY = [&](double v) {
        const double clamped = std::clamp(v, y.min, y.max);
        return plot.bottom() - (clamped - y.min) / (y.max - y.min) * plot.height();
      };
      for (Band band : RangesOf(index, *limits)) {
        if (band.high <= y.min || band.low >= y.max) continue;
        band.rect =
            QRectF(QPointF(plot.left(), toY(band.high)), QPointF(plot.right(), toY(band.low)));
        if (band.rect.height() > 0) bands_.push_back(band);
      }
    }
  }
  while (items_.size() < bands_.size()) {
    auto* item = new QGraphicsRectItem(chart_.chart());
    item->setZValue(kBandZ);
    item->setPen(Qt::NoPen);
    item->setAcceptedMouseButtons(Qt::NoButton);
    item->setAcceptHoverEvents(false);
    items_.push_back(item);
  }
  for (std::size_t i = 0; i < items_.size(); ++i) {
    QGraphicsRectItem* item = items_[i];
    if (i >= bands_.size()) {
      item->hide();
      continue;
    }
    QColor colour = LimitStateColour(bands_[i].state);
    colour.setAlpha(kBandAlpha);
    item->setBrush(colour);
    item->setRect(bands_[i].rect);  // plot area and items share the chart's coordinates
    item->show();
  }
}

}  // namespace kestrova
