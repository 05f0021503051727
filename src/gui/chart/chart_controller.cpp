// SPDX-License-Identifier: GPL-3.0-or-later
#include "chart/chart_controller.h"

#include "chart/telemetry_chart.h"

namespace kestrova {

ChartController::ChartController(TelemetryChart& chart, const DecoderState& state, QObject* parent)
    : QObject(parent), chart_(chart), state_(state) {
  timer_.setSingleShot(true);
  timer_.setInterval(kPeriodMs);
  connect(&timer_, &QTimer::timeout, this, &ChartController::DrawPending);
}

void ChartController::DrawTrend(int index) {
  if (GroupOf(index) == 0) return;
  Request({GroupOf(index), ChartKind::kTrend, {index}});
}

void ChartController::DrawTriad(int first, int second, int third) {
  if (GroupOf(first) == 0) return;
  Request({GroupOf(first), ChartKind::kTriad, {first, second, third}});
}

OverlayVerdict ChartController::Judge(int index) const {
  return shown_ ? JudgeOverlay(shown_->indexes, index, TelemetryChart::kMaxSeries)
                : OverlayVerdict::kNewChart;
}

OverlayVerdict ChartController::AddToOverlay(int index) {
  const OverlayVerdict verdict = Judge(index);
  if (verdict == OverlayVerdict::kAdd) {
    std::vector<int> indexes = shown_->indexes;
    indexes.push_back(index);
    Request({GroupOf(index), ChartKind::kOverlay, std::move(indexes)});
  }
  return verdict;
}

QString ChartController::RefusalText(OverlayVerdict verdict, int index) {
  switch (verdict) {
    case OverlayVerdict::kFull:
      return tr("a chart shows at most %1 parameters").arg(TelemetryChart::kMaxSeries);
    case OverlayVerdict::kNoAxisForUnit:
      return tr("%1 is not added: a chart has two value axes, and both are in use")
          .arg(QString::fromUtf8(Parameter(index).caption));
    case OverlayVerdict::kAdd:
    case OverlayVerdict::kAlreadyShown:
    case OverlayVerdict::kNewChart:
      break;
  }
  return {};
}

void ChartController::Redraw() {
  if (shown_) Request(*shown_);
}

void ChartController::BarsToggled(int selected) {
  if (shown_ && shown_->kind == ChartKind::kOverlay) {
    Request(*shown_);
  } else {
    DrawTrend(selected);
  }
}

void ChartController::Request(ChartRequest request) {
  shown_ = request;
  pending_ = std::move(request);
  if (!busy_()) {
    DrawPending();
  } else if (!timer_.isActive()) {
    timer_.start();
  }
}

void ChartController::DrawPending() {
  timer_.stop();
  if (!pending_) return;
  const ChartRequest r = std::move(*pending_);
  pending_.reset();
  const auto records = state_.Store(r.type).Records();
  switch (r.kind) {
    case ChartKind::kTrend:
      chart_.DrawTrendChart(records, r.indexes[0], bars_());
      break;
    case ChartKind::kTriad:
      chart_.DrawTriadChart(records, r.indexes[0], r.indexes[1], r.indexes[2]);
      break;
    case ChartKind::kOverlay:
      chart_.DrawOverlayChart(records, r.indexes, bars_());
      break;
  }
}

}  // namespace kestrova
