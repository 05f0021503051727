// SPDX-License-Identifier: GPL-3.0-or-later
// What the user does with the chart once drawn: zoom, pan, read-out and picking a point by
// mouse and keys, and the pictures and data it gives away.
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

#include "chart/chart_internal.h"
#include "chart/telemetry_chart.h"
#include "export/plain_csv.h"
#include "telemetry/beacon_layouts.h"
#include "telemetry/parameter_catalogue.h"
#include "telemetry/value_text.h"
#include "text/date_time.h"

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
  readoutRow_ = -1;
  if (readoutBox_) readoutBox_->hide();
  for (QGraphicsEllipseItem* dot : readoutDots_) dot->hide();
}

// The record nearest in x to `x` that shows a value inside the view, looking both ways; -1
// when there is none.
std::ptrdiff_t TelemetryChart::NearestRow(double x, const View& v) const {
  auto hasValue = [&](std::ptrdiff_t i) {
    const Row& row = rows_[static_cast<std::size_t>(i)];
    if (row.x < v.x.min || row.x > v.x.max) return false;
    for (std::size_t s = 0; s < indexes_.size() && s < row.values.size(); ++s) {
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

// The point of `series` nearest in x to `x`, or nullptr when it has none.
const TelemetryChart::PlotPoint* TelemetryChart::NearestPoint(const PlotSeries& series,
                                                              double x) const {
  const auto& points = series.points;
  if (points.empty()) return nullptr;
  const auto right = std::lower_bound(points.begin(), points.end(), x,
                                      [](const PlotPoint& p, double value) { return p.x < value; });
  if (right == points.begin()) return &*right;
  if (right == points.end()) return &points.back();
  const auto left = right - 1;
  return x - left->x <= right->x - x ? &*left : &*right;
}

// A dot on point (x, y) of `series`, when it lies inside the plot.
void TelemetryChart::PlaceDot(std::size_t dot, const PlotSeries& series, double x, double y,
                              const View& v, const QRectF& plot) {
  while (readoutDots_.size() <= dot) {
    auto* item = new QGraphicsEllipseItem(-4, -4, 8, 8);
    item->setZValue(1001);
    scene()->addItem(item);
    readoutDots_.push_back(item);
  }
  QGraphicsEllipseItem* item = readoutDots_[dot];
  const Range& range = v.y[static_cast<std::size_t>(series.yAxis)];
  const double px = plot.left() + (x - v.x.min) / (v.x.max - v.x.min) * plot.width();
  const double py = plot.bottom() - (y - range.min) / (range.max - range.min) * plot.height();
  if (!std::isfinite(y) || !plot.contains(QPointF(px, py))) {
    item->hide();
    return;
  }
  item->setPos(
      mapToScene(QPoint(static_cast<int>(std::lround(px)), static_cast<int>(std::lround(py)))));
  item->setBrush(series.colour);
  item->setPen(QPen(Qt::black));
  item->show();
}

// The read-out's lines for `row`: whose beacon it is and when, and each parameter's value in
// it; a parameter of another beacon type (on a time axis) gives its nearest value of the
// same spacecraft and says when. A dot marks each value inside the plot.
QStringList TelemetryChart::ReadoutLines(const Row& row, const View& v, const QRectF& plot) {
  const QString when = drawnAxis_ == TimeAxis::kOnboardTime ? tr("on board") : tr("received");
  QString head;
  const std::string_view spacecraft = SpacecraftName(row.spacecraftId);
  if (!spacecraft.empty()) head = QString::fromLatin1(spacecraft) + ", ";
  head += row.record > 0 ? tr("record %1, %2 %3").arg(row.record).arg(when, row.timeText)
                         : tr("%1 %2").arg(when, row.timeText);
  QStringList lines = {head};
  for (QGraphicsEllipseItem* dot : readoutDots_) dot->hide();
  std::size_t dots = 0;
  for (std::size_t s = 0; s < indexes_.size(); ++s) {
    const int index = indexes_[s];
    const QString unit = chart_internal::Unit(index);
    // The series of this parameter that the row's beacon belongs to (or its spacecraft's).
    const PlotSeries* series = nullptr;
    for (const PlotSeries& p : plotted_) {
      if (p.slot != static_cast<int>(s)) continue;
      if (p.spacecraftId < 0 || p.spacecraftId == row.spacecraftId) series = &p;
    }
    double value = row.values[s];
    double x = row.x;
    QString at;
    if (!RowInType(row, s)) {
      const PlotPoint* nearest = series ? NearestPoint(*series, row.x) : nullptr;
      if (!nearest) continue;
      value = nearest->y;
      x = nearest->x;
      at = " " + tr("at %1").arg(rows_[static_cast<std::size_t>(nearest->row)].timeText);
    }
    QString text = chart_internal::Caption(index) + ": " +
                   QString::fromStdString(ValueText(index, value, decimalSeparator_));
    if (std::isfinite(value) && !unit.isEmpty()) text += " " + unit;
    lines.push_back(text + at);
    if (series) PlaceDot(dots++, *series, x, value, v, plot);
  }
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
  readoutRow_ = best;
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

// A click on the plot picks the beacon the read-out shows there.
bool TelemetryChart::ChoosePointAt(QPointF at) {
  ShowReadoutAt(at);
  if (readoutRow_ < 0) return false;
  emit PointChosen(static_cast<int>(readoutRow_));
  return true;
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
    const QRect band = QRect(bandOrigin_, event->position().toPoint()).normalized();
    if (band.width() < 4 && band.height() < 4) {
      ChoosePointAt(event->position());  // a click, not a band
    } else {
      ZoomToRect(band);
    }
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
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (readoutRow_ < 0) {
        QChartView::keyPressEvent(event);
        return;
      }
      emit PointChosen(static_cast<int>(readoutRow_));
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

QString TelemetryChart::PictureTitle() const {
  QStringList parameters;
  for (const int index : indexes_) {
    const QString unit = chart_internal::Unit(index);
    parameters << (unit.isEmpty() ? chart_internal::Caption(index)
                                  : chart_internal::Caption(index) + " (" + unit + ")");
  }
  QStringList parts = {parameters.join(", ")};
  QStringList spacecraft;
  for (const int id : SpacecraftShown()) {
    const std::string_view name = SpacecraftName(id);
    if (!name.empty()) spacecraft << QString::fromLatin1(name);
  }
  if (!spacecraft.isEmpty()) parts << spacecraft.join(", ");
  // The span of the beacons in view, as the axis counts them.
  double first = std::nan(""), last = std::nan("");
  for (const std::size_t r : VisibleRows()) {
    const double t = rows_[r].timeMs;
    if (!std::isfinite(t)) continue;
    first = std::isfinite(first) ? std::min(first, t) : t;
    last = std::isfinite(last) ? std::max(last, t) : t;
  }
  if (std::isfinite(first)) {
    const auto text = [](double ms) {
      return QString::fromStdString(UtcDisplayText(std::llround(ms), false));
    };
    const QString when = drawnAxis_ == TimeAxis::kOnboardTime ? tr("on board") : tr("received");
    parts << tr("%1 %2 to %3 UTC").arg(when, text(first), text(last));
  }
  return parts.join(QString::fromUtf8(" \u2014 "));
}

namespace {

// While it lives, the chart carries `title` above its plot, laid out at once.
class PictureTitleShown {
 public:
  PictureTitleShown(QChart* chart, const QString& title) : chart_(chart) {
    QFont font = chart_->titleFont();
    font.setBold(true);
    chart_->setTitleFont(font);
    chart_->setTitle(title);
    if (QGraphicsLayout* layout = chart_->layout()) layout->activate();
  }
  ~PictureTitleShown() {
    chart_->setTitle({});
    if (QGraphicsLayout* layout = chart_->layout()) layout->activate();
  }
  PictureTitleShown(const PictureTitleShown&) = delete;
  PictureTitleShown& operator=(const PictureTitleShown&) = delete;

 private:
  QChart* chart_;
};

}  // namespace

QImage TelemetryChart::Picture() {
  HideReadout();
  rubberBand_->hide();
  const PictureTitleShown title(chart(), PictureTitle());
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
  const PictureTitleShown shown(chart(), PictureTitle());
  QPainter painter(&svg);
  render(&painter, QRectF(QPointF(0, 0), QSizeF(size())), viewport()->rect());
  painter.end();
  return bytes;
}

std::vector<std::size_t> TelemetryChart::VisibleRows() const {
  const View v = CurrentView();
  std::vector<std::size_t> rows;
  for (std::size_t r = 0; r < rows_.size(); ++r) {
    if (rows_[r].x >= v.x.min && rows_[r].x <= v.x.max) rows.push_back(r);
  }
  return rows;
}

std::string TelemetryChart::VisibleDataCsv() const {
  const View v = CurrentView();
  std::vector<ChartCsvRow> lines;
  for (const std::size_t r : VisibleRows()) {
    const Row& row = rows_[r];
    ChartCsvRow line{row.csvTime,
                     std::string(SpacecraftName(row.spacecraftId)),
                     row.type,
                     row.record > 0 ? std::optional(row.record) : std::nullopt,
                     {}};
    bool any = false;
    for (std::size_t s = 0; s < indexes_.size(); ++s) {
      const double value = row.values[s];
      // The value axis of the parameter: that of its series.
      std::size_t axis = 0;
      for (const PlotSeries& p : plotted_) {
        if (p.slot == static_cast<int>(s)) axis = static_cast<std::size_t>(p.yAxis);
      }
      const bool shown = RowInType(row, s) && std::isfinite(value) && axis < v.y.size() &&
                         value >= v.y[axis].min && value <= v.y[axis].max;
      line.values.push_back(shown ? std::optional<double>(value) : std::nullopt);
      any = any || shown;
    }
    if (any) lines.push_back(std::move(line));
  }
  return BuildChartCsv(indexes_, lines);
}

}  // namespace kestrova
