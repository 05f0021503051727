// SPDX-License-Identifier: GPL-3.0-or-later
#include "chart/chart_trace_item.h"

#include <QPainter>
#include <QPolygonF>
#include <algorithm>
#include <cmath>

namespace kestrova {

ChartTraceItem::ChartTraceItem(QGraphicsItem* parent) : QGraphicsItem(parent) {
  setFlag(QGraphicsItem::ItemClipsToShape, true);
}

void ChartTraceItem::SetTraces(std::vector<Trace> traces) {
  traces_ = std::move(traces);
  update();
}

void ChartTraceItem::SetMapping(Mapping mapping) {
  if (mapping.plot != mapping_.plot) prepareGeometryChange();
  mapping_ = std::move(mapping);
  update();
}

QRectF ChartTraceItem::boundingRect() const { return mapping_.plot; }

void ChartTraceItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
  const QRectF plot = mapping_.plot;
  const double xSpan = mapping_.xMax - mapping_.xMin;
  if (plot.isEmpty() || !(xSpan > 0)) return;
  painter->save();
  painter->setClipRect(plot);
  const double xScale = plot.width() / xSpan;
  QPolygonF line;
  for (const Trace& t : traces_) {
    if (t.yAxis < 0 || t.yAxis >= static_cast<int>(mapping_.y.size())) continue;
    const auto [yMin, yMax] = mapping_.y[static_cast<std::size_t>(t.yAxis)];
    if (!(yMax > yMin)) continue;
    const double yScale = plot.height() / (yMax - yMin);
    // A trace of more points than twice the plot's pixel columns (a long range reduced to
    // the first, lowest, highest and last point of each column) runs up and down every
    // column: smoothing the edges of those near-vertical strokes changes nothing one can see,
    // yet takes the raster engine longer than all the rest of a drawing.
    const bool dense = static_cast<double>(t.points.size()) > 2.0 * plot.width();
    painter->setRenderHint(QPainter::Antialiasing, !dense);
    QPen pen(t.colour, t.width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter->setPen(pen);
    for (std::size_t k = 0; k < t.segmentStarts.size(); ++k) {
      const std::size_t begin = t.segmentStarts[k];
      const std::size_t end =
          k + 1 < t.segmentStarts.size() ? t.segmentStarts[k + 1] : t.points.size();
      line.clear();
      for (std::size_t i = begin; i < end && i < t.points.size(); ++i) {
        const QPointF& p = t.points[i];
        line.append(QPointF(plot.left() + (p.x() - mapping_.xMin) * xScale,
                            plot.bottom() - (p.y() - yMin) * yScale));
      }
      if (line.size() == 1) {
        // A point alone is a dot, so that no single beacon vanishes.
        painter->drawPoint(line.front());
      } else if (line.size() > 1) {
        painter->drawPolyline(line);
      }
    }
  }
  painter->restore();
}

}  // namespace kestrova
