// SPDX-License-Identifier: GPL-3.0-or-later
// Which chart the chart frame shows and when it is drawn: requests from the panel, overlays
// by Ctrl-click, and a pace of at most one drawing per period while a load or a live session
// fills the stores.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <optional>
#include <vector>

#include "presentation/chart_rules.h"
#include "telemetry/decoder_state.h"

namespace kestrova {

class TelemetryChart;

/// A chart asked for: the beacon type the browser steps through (the selected parameter's),
/// the kind and the parameters (on a time axis of several types).
struct ChartRequest {
  int type = 0;
  ChartKind kind = ChartKind::kTrend;
  std::vector<int> indexes;
};

class ChartController : public QObject {
  Q_OBJECT

 public:
  /// While stores are being filled a chart is drawn at most this often; the last request
  /// is drawn when the filling ends (DrawPending).
  static constexpr int kPeriodMs = 200;

  ChartController(TelemetryChart& chart, const DecoderState& state, QObject* parent);

  /// Whether the chart is drawn as bars (the "B" box).
  void SetBarsSource(std::function<bool()> bars) { bars_ = std::move(bars); }
  /// Whether stores are being filled now (a load or a live session), which paces drawing.
  void SetBusySource(std::function<bool()> busy) { busy_ = std::move(busy); }
  /// The spacecraft whose records the chart draws; none: all. The chart is drawn again.
  void SetSpacecraft(std::optional<int> spacecraftId);
  std::optional<int> Spacecraft() const { return spacecraft_; }

  void DrawTrend(int index);
  void DrawTriad(int first, int second, int third);
  /// What a Ctrl-click on `index` would do to the chart shown.
  OverlayVerdict Judge(int index) const;
  /// A Ctrl-click on `index`: the verdict, and when it is kAdd the overlay is requested.
  OverlayVerdict AddToOverlay(int index);
  /// Draws the chart shown again (new records, another axis or chart type).
  void Redraw();
  /// "B" clicked: the trend of `selected` in the other style; an overlay stays an overlay.
  void BarsToggled(int selected);
  /// Draws what is pending now.
  void DrawPending();

  /// The chart shown (or to be shown), if any.
  const std::optional<ChartRequest>& Shown() const { return shown_; }
  /// The status text for a refused overlay; empty for kAdd, kAlreadyShown and kNewChart.
  static QString RefusalText(OverlayVerdict verdict, int index);

 private:
  void Request(ChartRequest request);

  TelemetryChart& chart_;
  const DecoderState& state_;
  std::function<bool()> bars_ = [] { return true; };
  std::function<bool()> busy_ = [] { return false; };
  std::optional<int> spacecraft_;
  std::optional<ChartRequest> pending_;
  std::optional<ChartRequest> shown_;  // the last one requested, drawn or pending
  QTimer timer_;
};

}  // namespace kestrova
