// SPDX-License-Identifier: GPL-3.0-or-later
#include "chart/telemetry_chart.h"

#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QLegend>
#include <QLineSeries>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

#include "presentation/chart_rules.h"
#include "telemetry/parameter_catalogue.h"
#include "views/frame_text.h"

namespace kestrova {

namespace {

QString Caption(int index) { return QString::fromUtf8(Parameter(index).caption); }

// Row labels repeat when beacons share a receive second, but the category axis needs
// distinct texts: repeats get invisible zero-width spaces.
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
}

void TelemetryChart::resizeEvent(QResizeEvent* event) {
  QChartView::resizeEvent(event);
  PlaceLegend();
}

// The legend stands at the bottom left, under the category axis.
int TelemetryChart::LegendHeight() const { return QFontMetrics(font()).height() + 10; }

void TelemetryChart::PlaceLegend() {
  QLegend* legend = chart()->legend();
  const QSizeF hint = legend->effectiveSizeHint(Qt::PreferredSize);
  const QRectF area = chart()->geometry();
  const qreal width = std::min(hint.width(), area.width());
  const qreal height = std::max<qreal>(hint.height(), LegendHeight());
  chart()->setMargins(QMargins(4, 4, 4, static_cast<int>(std::ceil(height))));
  legend->setGeometry(QRectF(area.left() + 4, area.bottom() - height, width, height));
  legend->update();
}

void TelemetryChart::DrawTrendChart(std::span<const TelemetryRecord> records, int index,
                                    bool bars) {
  bars_ = bars;
  const int indexes[] = {index};
  Draw(records, indexes,
       CategorySpacing(std::ssize(records), kTrendAutomaticRows, kTrendSpacingDivisor));
}

void TelemetryChart::DrawTriadChart(std::span<const TelemetryRecord> records, int first, int second,
                                    int third) {
  for (std::size_t s = 0; s < fill_.size(); ++s) fill_[s] = QColor::fromRgb(kTriadColours[s]);
  const int indexes[] = {first, second, third};
  Draw(records, indexes,
       CategorySpacing(std::ssize(records), kTriadAutomaticRows, kTriadSpacingDivisor));
}

QCategoryAxis* TelemetryChart::MakeCategoryAxis(const QStringList& labels,
                                                std::optional<std::int64_t> spacing) {
  auto* axis = new QCategoryAxis();
  axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
  const auto rows = static_cast<int>(labels.size());
  axis->setRange(-0.5, std::max(rows, 1) - 0.5);
  axis->setStartValue(-0.5);
  std::int64_t step = 1;
  if (spacing) {
    step = std::max<std::int64_t>(*spacing, 1);
  } else if (rows > 0) {
    // Automatic: as many labels as fit side by side.
    const int labelWidth = QFontMetrics(axis->labelsFont()).horizontalAdvance("00:00:00") + 12;
    const int fit = std::max(1, (width() - 60) / labelWidth);
    step = (rows + fit - 1) / fit;
  }
  const QStringList distinct = DistinctLabels(labels);
  for (std::int64_t r = 0; r < rows; r += step) {
    axis->append(distinct[static_cast<int>(r)], static_cast<qreal>(r));
  }
  axis->setGridLineVisible(false);
  return axis;
}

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

QAbstractSeries* TelemetryChart::MakeBarSeries(std::span<const TelemetryRecord> records,
                                               std::span<const int> indexes, ValueRange& range) {
  auto* bars = new QBarSeries();
  bars->setBarWidth(indexes.size() > 1 ? 0.9 : 0.8);
  for (std::size_t s = 0; s < indexes.size(); ++s) {
    auto* set = new QBarSet(Caption(indexes[s]));
    QList<qreal> values;
    values.reserve(static_cast<qsizetype>(records.size()));
    for (const TelemetryRecord& r : records) {
      const double v = r.Values[indexes[s]];
      range.Widen(v);
      values.push_back(std::isfinite(v) ? v : 0.0);  // NaN and infinities are left out
    }
    set->append(values);
    if (fill_[s]) set->setColor(*fill_[s]);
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
    std::span<const TelemetryRecord> records, std::span<const int> indexes, ValueRange& range) {
  std::vector<QAbstractSeries*> lines;
  for (std::size_t s = 0; s < indexes.size(); ++s) {
    auto* line = new QLineSeries();
    line->setName(Caption(indexes[s]));
    QList<QPointF> points;
    points.reserve(static_cast<qsizetype>(records.size()));
    for (std::size_t r = 0; r < records.size(); ++r) {
      const double v = records[r].Values[indexes[s]];
      range.Widen(v);
      if (std::isfinite(v)) points.push_back(QPointF(static_cast<qreal>(r), v));
    }
    line->replace(points);
    QPen pen = line->pen();
    if (fill_[s]) pen.setColor(*fill_[s]);
    if (s == 0) pen.setWidthF(kLinePenWidth);
    line->setPen(pen);
    lines.push_back(line);
  }
  return lines;
}

void TelemetryChart::Draw(std::span<const TelemetryRecord> records, std::span<const int> indexes,
                          std::optional<std::int64_t> spacing) {
  QChart* c = chart();
  c->removeAllSeries();
  for (QAbstractAxis* axis : c->axes()) {
    c->removeAxis(axis);
    delete axis;
  }

  settings_ = Settings{};
  settings_.rowCount = static_cast<int>(records.size());
  settings_.seriesCount = static_cast<int>(indexes.size());
  settings_.bars = bars_;
  settings_.labelSpacing = spacing;
  for (const TelemetryRecord& r : records) {
    settings_.rowLabels.push_back(FrameText(RowLabel(r.RxTimestamp)));
  }
  for (int index : indexes) settings_.legendTexts.push_back(Caption(index));

  ValueRange range;
  std::vector<QAbstractSeries*> series;
  if (bars_) {
    series.push_back(MakeBarSeries(records, indexes, range));
  } else {
    series = MakeLineSeries(records, indexes, range);
  }
  for (QAbstractSeries* s : series) c->addSeries(s);

  QCategoryAxis* x = MakeCategoryAxis(settings_.rowLabels, spacing);
  auto* y = new QValueAxis();
  if (!range.any) {
    y->setRange(0.0, 1.0);
  } else if (range.low == range.high) {
    y->setRange(range.low - 1.0, range.high + 1.0);
  } else {
    y->setRange(range.low, range.high);
  }
  y->applyNiceNumbers();
  c->addAxis(x, Qt::AlignBottom);
  c->addAxis(y, Qt::AlignLeft);
  for (QAbstractSeries* s : series) {
    s->attachAxis(x);
    s->attachAxis(y);
  }
  PlaceLegend();
}

}  // namespace kestrova
