// SPDX-License-Identifier: GPL-3.0-or-later
// The limit bands of the parameters a chart shows: the ranges beyond the yellow limits shaded
// yellow and those beyond the red limits shaded red, behind the grid and the series, against
// the value axis each parameter is drawn on. They follow every drawing, zoom, pan and resize,
// and go into the chart's pictures with it.
#pragma once

#include <QObject>
#include <QRectF>
#include <functional>
#include <vector>

#include "limits/limit_set.h"

class QGraphicsRectItem;

namespace kestrova {

class TelemetryChart;

class LimitBands : public QObject {
  Q_OBJECT

 public:
  /// The limits of a parameter as the chart draws it; nullptr for none.
  using Source = std::function<const ParameterLimits*(int index)>;

  /// A shaded range: which parameter, yellow or red, its values (low to high, an infinity
  /// where it is open) and the rectangle it takes on the plot.
  struct Band {
    int index;
    LimitState state;
    double low;
    double high;
    QRectF rect;
  };

  explicit LimitBands(TelemetryChart& chart);
  ~LimitBands() override;

  /// Where the limits come from; an empty source (as at start) draws no band.
  void SetSource(Source source);
  /// Draws the bands again (new limits, or the same chart after a change of them).
  void Update();

  /// The bands drawn now, within the plot area (tests).
  const std::vector<Band>& Bands() const { return bands_; }

 private:
  TelemetryChart& chart_;
  Source source_;
  std::vector<Band> bands_;
  std::vector<QGraphicsRectItem*> items_;
};

}  // namespace kestrova
