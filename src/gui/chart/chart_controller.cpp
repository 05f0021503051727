// SPDX-License-Identifier: GPL-3.0-or-later
#include "chart/chart_controller.h"

#include "chart/telemetry_chart.h"
#include "presentation/record_selection.h"

namespace kestrova {

ChartController::ChartController(TelemetryChart& chart, const DecoderState& state, QObject* parent)
    : QObject(parent), chart_(chart), state_(state) {
  timer_.setSingleShot(true);
  timer_.setInterval(kPeriodMs);
  connect(&timer_, &QTimer::timeout, this, &ChartController::DrawPending);
}

void ChartController::DrawTrend(int index) {
  if (BeaconTypeOf(index) == 0) return;
  Request({BeaconTypeOf(index), ChartKind::kTrend, {index}});
}

void ChartController::DrawTriad(int first, int second, int third) {
  if (BeaconTypeOf(first) == 0) return;
  Request({BeaconTypeOf(first), ChartKind::kTriad, {first, second, third}});
}

OverlayVerdict ChartController::Judge(int index) const {
  // A time axis places the beacons of every type at their times, so any type can join.
  const bool acrossTypes = chart_.timeAxis() != TimeAxis::kRecords;
  return shown_ ? JudgeOverlay(shown_->indexes, index, TelemetryChart::kMaxSeries, acrossTypes)
                : OverlayVerdict::kNewChart;
}

void ChartController::SetSpacecraft(std::optional<int> spacecraftId) {
  if (spacecraft_ == spacecraftId) return;
  spacecraft_ = spacecraftId;
  Redraw();
}

OverlayVerdict ChartController::AddToOverlay(int index) {
  const OverlayVerdict verdict = Judge(index);
  if (verdict == OverlayVerdict::kAdd) {
    std::vector<int> indexes = shown_->indexes;
    indexes.push_back(index);
    Request({BeaconTypeOf(index), ChartKind::kOverlay, std::move(indexes)});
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
  TelemetryChart::Source source;
  source.kind = r.kind;
  source.spacecraftId = spacecraft_;
  // The records axis lays out one store: that of the type the browser steps through.
  for (const int index : r.indexes) {
    if (chart_.timeAxis() != TimeAxis::kRecords || BeaconTypeOf(index) == r.type) {
      source.indexes.push_back(index);
    }
  }
  if (source.indexes.empty()) source.indexes = r.indexes;
  const RecordSelection selection(state_, spacecraft_);
  for (const int index : source.indexes) {
    auto& records = source.records[BeaconTypeOf(index) - 1];
    if (records.empty()) records = selection.Records(BeaconTypeOf(index));
  }
  chart_.Draw(source, bars_());
}

}  // namespace kestrova
