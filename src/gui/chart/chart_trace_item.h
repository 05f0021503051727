// SPDX-License-Identifier: GPL-3.0-or-later
// Lines of many segments on a time chart: one item paints every series as polylines broken at
// their gaps (and a dot for a segment of one point), mapped through the chart's view. Qt
// Charts cannot break one line series, and a series per segment costs too much beyond a few
// dozen.
#pragma once

#include <QColor>
#include <QGraphicsItem>
#include <QRectF>
#include <vector>

namespace kestrova {

class ChartTraceItem : public QGraphicsItem {
 public:
  /// One series: points in data coordinates, where its line starts anew, its pen and the
  /// value axis it is drawn against.
  struct Trace {
    std::vector<QPointF> points;
    std::vector<std::size_t> segmentStarts;
    QColor colour;
    qreal width = 2.0;
    int yAxis = 0;
  };
  /// The data range the plot shows: x, and y per value axis.
  struct Mapping {
    QRectF plot;  // in the parent item's coordinates
    double xMin = 0, xMax = 1;
    std::vector<std::pair<double, double>> y;
  };

  explicit ChartTraceItem(QGraphicsItem* parent = nullptr);

  void SetTraces(std::vector<Trace> traces);
  void SetMapping(Mapping mapping);
  const std::vector<Trace>& Traces() const { return traces_; }

  QRectF boundingRect() const override;
  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

 private:
  std::vector<Trace> traces_;
  Mapping mapping_;
};

}  // namespace kestrova
