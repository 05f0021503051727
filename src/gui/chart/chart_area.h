// SPDX-License-Identifier: GPL-3.0-or-later
// The chart frame ("Frame1"): its caption, the chart, the "B" box that chooses bars or lines,
// the box that chooses what the x axis counts and the one that chooses whose records are
// shown; and the controller that decides what is drawn.
#pragma once

#include <QGroupBox>
#include <optional>

#include "chart/telemetry_chart.h"
#include "telemetry/decoder_state.h"

class QCheckBox;
class QComboBox;

namespace kestrova {

class ChartController;

class ChartArea : public QGroupBox {
  Q_OBJECT

 public:
  /// The frame "Frame1" on `client`, charting the stores of `state`; the client layout
  /// places it and its parts.
  ChartArea(QWidget* client, const DecoderState& state);

  TelemetryChart* Chart() const { return chart_; }
  ChartController* Controller() const { return controller_; }
  bool Bars() const;

  /// The caption of a parameter's chart: its caption, and its unit in parentheses.
  void ShowCaption(const QString& caption, const QString& unit);
  /// The x axis of the chart; the box follows and the chart is drawn again.
  void SetTimeAxis(TimeAxis axis);
  /// Whose records are shown: one spacecraft's, or all (none). The box follows.
  void SetSpacecraft(std::optional<int> spacecraftId);
  std::optional<int> Spacecraft() const;
  /// Hides (or shows again) the boxes laid over the chart, for a picture of the window.
  void SetBoxesHidden(bool hidden);

 signals:
  /// "B" was clicked.
  void BarsClicked();
  /// The user chose whose records are shown; the controller draws that spacecraft's already.
  void SpacecraftChosen(std::optional<int> spacecraftId);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void OnChartDrawn();

  TelemetryChart* chart_;
  QCheckBox* barChartBox_;
  QComboBox* timeAxisBox_;
  QComboBox* spacecraftBox_;
  ChartController* controller_;
};

}  // namespace kestrova
