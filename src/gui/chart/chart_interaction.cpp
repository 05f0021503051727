// SPDX-License-Identifier: GPL-3.0-or-later
// What the user does with the chart once drawn: zoom, pan and read-out by mouse and keys, and
// the pictures and data it gives away.
#include <QBuffer>
#include <QCategoryAxis>
#include <QGraphicsEllipseItem>
#include <QGraphicsLayout>
#include <QGraphicsRectItem>
#include <QGraphicsSimpleTextItem>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>
#include <QSvgGenerator>
#include <QToolTip>
#include <QValueAxis>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "chart/telemetry_chart.h"
#include "export/plain_csv.h"
#include "telemetry/parameter_catalogue.h"
#include "telemetry/value_text.h"

namespace kestrova {

QRectF TelemetryChart::PlotRect() const {
  const QRectF plot = chart()->plotArea();
  return mapFromScene(chart()->mapToScene(plot)).boundingRect();
}

double TelemetryChart::ToX(double viewX, const View& view) const {
  const QRectF plot = PlotRect();
  if (plot.width() <= 0) return view.x.min;
  return view.x.min + (viewX - plot.left()) / plot.width() * (view.x.max - view.x.min);
}

// The narrowest span a zoom may show: two rows, or a tenth of a second.
TelemetryChart::Range TelemetryChart::MinimalX(Range x) const {
  const double least = drawnAxis_ == TimeAxis::kRecords ? 2.0 : 100.0;
  if (x.max - x.min >= least) return x;
  const double middle = (x.min + x.max) / 2;
  return {middle - least / 2, middle + least / 2};
}

void TelemetryChart::ZoomToRect(const QRect& rect) {
  if (!xAxis_) return;
  const QRectF plot = PlotRect();
  const QRectF r = QRectF(rect).intersected(plot);
  if (r.width() < 4 || r.height() < 4) return;  // a click, not a band
  const View v = CurrentView();
  View n = v;
  n.x = MinimalX({ToX(r.left(), v), ToX(r.right(), v)});
  for (std::size_t a = 0; a < n.y.size(); ++a) {
    const double span = v.y[a].max - v.y[a].min;
    n.y[a] = {v.y[a].max - (r.bottom() - plot.top()) / plot.height() * span,
              v.y[a].max - (r.top() - plot.top()) / plot.height() * span};
  }
  zoom_ = n;
  ApplyView(n);
  emit ViewChanged();
}

void TelemetryChart::ZoomAt(double factor, QPointF at) {
  if (!xAxis_ || !(factor > 0)) return;
  const View v = CurrentView();
  const double anchor = std::clamp(ToX(at.x(), v), v.x.min, v.x.max);
  View n = v;
  n.x = WithinData(
      MinimalX({anchor - (anchor - v.x.min) * factor, anchor + (v.x.max - anchor) * factor}));
  if (n == v) return;
  zoom_ = n;
  if (n == full_) zoom_.reset();
  const QRectF before = PlotRect();
  ApplyView(n);
  // The value axes' labels may take another width at the new span and move the plot; the
  // point under the pointer must stay where it is.
  if (QGraphicsLayout* layout = chart()->layout()) layout->activate();
  const QRectF after = PlotRect();
  if (after != before && after.width() > 0 && zoom_) {
    const double span = n.x.max - n.x.min;
    const double shift = anchor - (n.x.min + (at.x() - after.left()) / after.width() * span);
    View m = n;
    m.x = WithinData({n.x.min + shift, n.x.max + shift});
    if (m != n) {
      zoom_ = m;
      ApplyView(m);
    }
  }
  emit ViewChanged();
}

// `x` moved inside the whole chart's span, or that span when it is wider.
TelemetryChart::Range TelemetryChart::WithinData(Range x) const {
  const double span = x.max - x.min;
  if (span >= full_.x.max - full_.x.min) return full_.x;
  if (x.min < full_.x.min) return {full_.x.min, full_.x.min + span};
  if (x.max > full_.x.max) return {full_.x.max - span, full_.x.max};
  return x;
}

void TelemetryChart::PanBy(QPointF pixels) {
  if (!xAxis_) return;
  const QRectF plot = PlotRect();
  if (plot.width() <= 0 || plot.height() <= 0) return;
  const View v = CurrentView();
  View n = v;
  const double span = v.x.max - v.x.min;
  double shift = -pixels.x() / plot.width() * span;
  // Not past the first or last record.
  if (span < full_.x.max - full_.x.min) {
    shift = std::clamp(shift, full_.x.min - v.x.min, full_.x.max - v.x.max);
  } else {
    shift = 0;
  }
  n.x = {v.x.min + shift, v.x.max + shift};
  for (std::size_t a = 0; a < n.y.size(); ++a) {
    const double ySpan = v.y[a].max - v.y[a].min;
    const double yShift = pixels.y() / plot.height() * ySpan;
    n.y[a] = {v.y[a].min + yShift, v.y[a].max + yShift};
  }
  if (n == v) return;
  if (n == full_) {
    zoom_.reset();
  } else {
    zoom_ = n;
  }
  ApplyView(n);
  emit ViewChanged();
}

void TelemetryChart::ResetZoom() {
  const bool was = zoom_.has_value();
  zoom_.reset();
  ApplyView(full_);
  if (was) emit ViewChanged();
}

void TelemetryChart::HideReadout() {
  readoutText_.clear();
  if (readoutBox_) readoutBox_->hide();
  for (QGraphicsEllipseItem* dot : readoutDots_) {
    if (dot) dot->hide();
  }
}

// The record nearest in x to `x` that shows a value inside the view, looking both ways; -1
// when there is none.
std::ptrdiff_t TelemetryChart::NearestRow(double x, const View& v) const {
  auto hasValue = [&](std::ptrdiff_t i) {
    const Row& row = rows_[static_cast<std::size_t>(i)];
    if (row.x < v.x.min || row.x > v.x.max) return false;
    for (std::size_t s = 0; s < plotted_.size(); ++s) {
      if (std::isfinite(row.values[s])) return true;
    }
    return false;
  };
  const auto split = std::lower_bound(rows_.begin(), rows_.end(), x,
                                      [](const Row& row, double value) { return row.x < value; });
  auto right = static_cast<std::ptrdiff_t>(split - rows_.begin());
  auto left = right - 1;
  while (right < std::ssize(rows_) && !hasValue(right)) ++right;
  while (left >= 0 && !hasValue(left)) --left;
  if (left < 0) return right < std::ssize(rows_) ? right : -1;
  if (right >= std::ssize(rows_)) return left;
  const double toLeft = x - rows_[static_cast<std::size_t>(left)].x;
  const double toRight = rows_[static_cast<std::size_t>(right)].x - x;
  return toLeft <= toRight ? left : right;
}

// The read-out's lines for `row`, with a dot on each value inside the plot.
QStringList TelemetryChart::ReadoutLines(const Row& row, const View& v, const QRectF& plot) {
  const QString when = drawnAxis_ == TimeAxis::kOnboardTime ? tr("on board") : tr("received");
  QStringList lines = {tr("record %1, %2 %3").arg(row.record).arg(when, row.timeText)};
  const double px = plot.left() + (row.x - v.x.min) / (v.x.max - v.x.min) * plot.width();
  for (std::size_t s = 0; s < plotted_.size(); ++s) {
    const PlotSeries& p = plotted_[s];
    const double value = row.values[s];
    QString text =
        p.name + ": " + QString::fromStdString(ValueText(p.index, value, decimalSeparator_));
    if (std::isfinite(value) && !p.unit.isEmpty()) text += " " + p.unit;
    lines.push_back(text);
    QGraphicsEllipseItem* dot = readoutDots_[s];
    const Range& y = v.y[static_cast<std::size_t>(p.yAxis)];
    const double py = plot.bottom() - (value - y.min) / (y.max - y.min) * plot.height();
    if (std::isfinite(value) && plot.contains(QPointF(px, py))) {
      dot->setPos(
          mapToScene(QPoint(static_cast<int>(std::lround(px)), static_cast<int>(std::lround(py)))));
      dot->setBrush(p.colour);
      dot->setPen(QPen(Qt::black));
      dot->show();
    } else {
      dot->hide();
    }
  }
  for (std::size_t s = plotted_.size(); s < readoutDots_.size(); ++s) readoutDots_[s]->hide();
  return lines;
}

QString TelemetryChart::ShowReadoutAt(QPointF at) {
  const QRectF plot = PlotRect();
  if (rows_.empty() || plotted_.empty() || !xAxis_ || !plot.contains(at)) {
    HideReadout();
    return {};
  }
  const View v = CurrentView();
  const std::ptrdiff_t best = NearestRow(ToX(at.x(), v), v);
  if (best < 0) {
    HideReadout();
    return {};
  }
  readoutText_ = ReadoutLines(rows_[static_cast<std::size_t>(best)], v, plot).join('\n');
  readoutLabel_->setFont(font());
  readoutLabel_->setText(readoutText_);
  readoutLabel_->setPos(5, 3);
  const QRectF textRect = readoutLabel_->boundingRect();
  const QSizeF box(textRect.width() + 10, textRect.height() + 6);
  // Beside the pointer, turned to the other side near the plot's right or bottom edge.
  QPointF topLeft = at + QPointF(14, 14);
  if (topLeft.x() + box.width() > plot.right()) topLeft.setX(at.x() - 14 - box.width());
  if (topLeft.y() + box.height() > plot.bottom()) topLeft.setY(at.y() - 14 - box.height());
  topLeft.setX(std::max(topLeft.x(), plot.left()));
  topLeft.setY(std::max(topLeft.y(), plot.top()));
  readoutBox_->setRect(QRectF(QPointF(0, 0), box));
  readoutBox_->setPos(mapToScene(topLeft.toPoint()));
  readoutBox_->show();
  return readoutText_;
}

void TelemetryChart::mousePressEvent(QMouseEvent* event) {
  setFocus(Qt::MouseFocusReason);
  const QPoint pos = event->position().toPoint();
  const bool shift = event->modifiers().testFlag(Qt::ShiftModifier);
  if (event->button() == Qt::MiddleButton || (event->button() == Qt::LeftButton && shift)) {
    panning_ = true;
    panFrom_ = event->position();
    HideReadout();
    event->accept();
    return;
  }
  if (event->button() == Qt::LeftButton && PlotRect().contains(pos)) {
    banding_ = true;
    bandOrigin_ = pos;
    rubberBand_->setGeometry(QRect(pos, QSize()));
    rubberBand_->show();
    HideReadout();
    event->accept();
    return;
  }
  QChartView::mousePressEvent(event);
}

void TelemetryChart::mouseMoveEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  if (banding_) {
    rubberBand_->setGeometry(
        QRect(bandOrigin_, pos).normalized().intersected(PlotRect().toAlignedRect()));
    event->accept();
    return;
  }
  if (panning_) {
    PanBy(event->position() - panFrom_);
    panFrom_ = event->position();
    event->accept();
    return;
  }
  ShowReadoutAt(event->position());
  QChartView::mouseMoveEvent(event);
}

void TelemetryChart::mouseReleaseEvent(QMouseEvent* event) {
  if (banding_ && event->button() == Qt::LeftButton) {
    banding_ = false;
    rubberBand_->hide();
    ZoomToRect(QRect(bandOrigin_, event->position().toPoint()).normalized());
    event->accept();
    return;
  }
  if (panning_ && (event->button() == Qt::MiddleButton || event->button() == Qt::LeftButton)) {
    panning_ = false;
    event->accept();
    return;
  }
  QChartView::mouseReleaseEvent(event);
}

void TelemetryChart::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    banding_ = false;
    rubberBand_->hide();
    ResetZoom();
    event->accept();
    return;
  }
  QChartView::mouseDoubleClickEvent(event);
}

void TelemetryChart::wheelEvent(QWheelEvent* event) {
  const int delta = event->angleDelta().y();
  if (delta == 0) {
    QChartView::wheelEvent(event);
    return;
  }
  ZoomAt(std::pow(0.85, delta / 120.0), event->position());
  event->accept();
}

void TelemetryChart::keyPressEvent(QKeyEvent* event) {
  const QRectF plot = PlotRect();
  switch (event->key()) {
    case Qt::Key_Left:
      PanBy(QPointF(plot.width() / 10, 0));
      break;
    case Qt::Key_Right:
      PanBy(QPointF(-plot.width() / 10, 0));
      break;
    case Qt::Key_Up:
      PanBy(QPointF(0, plot.height() / 10));
      break;
    case Qt::Key_Down:
      PanBy(QPointF(0, -plot.height() / 10));
      break;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
      ZoomAt(0.8, plot.center());
      break;
    case Qt::Key_Minus:
      ZoomAt(1.25, plot.center());
      break;
    case Qt::Key_Escape:
      if (banding_) {
        banding_ = false;
        rubberBand_->hide();
      } else {
        ResetZoom();
      }
      break;
    default:
      QChartView::keyPressEvent(event);
      return;
  }
  event->accept();
}

// The chart's tip stays away while the read-out shows: it would cover the values.
bool TelemetryChart::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::ToolTip && readoutBox_->isVisible()) {
    QToolTip::hideText();
    event->accept();
    return true;
  }
  return QChartView::viewportEvent(event);
}

void TelemetryChart::leaveEvent(QEvent* event) {
  HideReadout();
  QChartView::leaveEvent(event);
}

QImage TelemetryChart::Picture() {
  HideReadout();
  rubberBand_->hide();
  return grab().toImage();
}

QByteArray TelemetryChart::SvgPicture(const QString& title) {
  HideReadout();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QSvgGenerator svg;
  svg.setOutputDevice(&buffer);
  svg.setSize(size());
  svg.setViewBox(QRect(QPoint(0, 0), size()));
  svg.setTitle(title);
  svg.setDescription(tr("Kestrova chart"));
  QPainter painter(&svg);
  render(&painter, QRectF(QPointF(0, 0), QSizeF(size())), viewport()->rect());
  painter.end();
  return bytes;
}

std::string TelemetryChart::VisibleDataCsv() const {
  const View v = CurrentView();
  std::vector<int> indexes;
  for (const PlotSeries& p : plotted_) indexes.push_back(p.index);
  std::vector<ChartCsvRow> lines;
  for (const Row& row : rows_) {
    if (row.x < v.x.min || row.x > v.x.max) continue;
    ChartCsvRow line{row.csvTime, row.record, {}};
    bool any = false;
    for (std::size_t s = 0; s < plotted_.size(); ++s) {
      const double value = row.values[s];
      const auto axis = static_cast<std::size_t>(plotted_[s].yAxis);
      const bool shown = std::isfinite(value) && axis < v.y.size() && value >= v.y[axis].min &&
                         value <= v.y[axis].max;
      line.values.push_back(shown ? std::optional<double>(value) : std::nullopt);
      any = any || shown;
    }
    if (any) lines.push_back(std::move(line));
  }
  return BuildChartCsv(indexes, lines);
}

}  // namespace kestrova
