// SPDX-License-Identifier: GPL-3.0-or-later
// The chart of the chart frame: the trend of one parameter or an X/Y/Z triple over the
// records of its store, as bars or lines, one row per record labelled with its receive time.
#pragma once

#include <QChartView>
#include <QColor>
#include <QStringList>
#include <array>
#include <optional>
#include <span>
#include <vector>

#include "telemetry/telemetry_record.h"

class QAbstractSeries;
class QCategoryAxis;
class QValueAxis;

namespace kestrova {

struct ValueRange;

class TelemetryChart : public QChartView {
  Q_OBJECT

 public:
  /// The fill colours of the three series of a three-axis chart (X, Y, Z).
  static constexpr std::array<QRgb, 3> kTriadColours = {qRgb(70, 130, 180), qRgb(34, 139, 34),
                                                        qRgb(176, 48, 96)};
  /// Pen widths in pixels: thin for bars, thick for lines.
  static constexpr qreal kBarPenWidth = 1.0;
  static constexpr qreal kLinePenWidth = 3.0;

  /// What the last drawing set on the chart.
  struct Settings {
    int rowCount = 0;
    int seriesCount = 0;
    bool bars = true;
    std::optional<std::int64_t> labelSpacing;  // nullopt: automatic
    QStringList legendTexts;
    QStringList rowLabels;
  };

  explicit TelemetryChart(QWidget* parent = nullptr);

  /// One parameter over `records`: bars when `bars`, else a line.
  void DrawTrendChart(std::span<const TelemetryRecord> records, int index, bool bars);
  /// Three parameters over `records`, in the colours of kTriadColours; the chart type and
  /// the pen of series 1 stay as the last trend chart set them.
  void DrawTriadChart(std::span<const TelemetryRecord> records, int first, int second, int third);

  const Settings& settings() const { return settings_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Draw(std::span<const TelemetryRecord> records, std::span<const int> indexes,
            std::optional<std::int64_t> spacing);
  QAbstractSeries* MakeBarSeries(std::span<const TelemetryRecord> records,
                                 std::span<const int> indexes, ValueRange& range);
  std::vector<QAbstractSeries*> MakeLineSeries(std::span<const TelemetryRecord> records,
                                               std::span<const int> indexes, ValueRange& range);
  QCategoryAxis* MakeCategoryAxis(const QStringList& labels, std::optional<std::int64_t> spacing);
  void PlaceLegend();
  int LegendHeight() const;

  Settings settings_;
  bool bars_ = true;  // chart type of the last trend chart
  std::array<std::optional<QColor>, 3> fill_;
};

}  // namespace kestrova
