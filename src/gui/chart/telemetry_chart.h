// SPDX-License-Identifier: GPL-3.0-or-later
// The chart of the chart frame: the trend of one parameter or an X/Y/Z triple over the
// records of its store, as bars or lines, one row per record labelled with its receive time.
// Beside that default it draws overlays of up to four parameters and places the points at
// their receive or on-board times; the user zooms, pans and reads points off it.
#pragma once

#include <QChartView>
#include <QColor>
#include <QStringList>
#include <array>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "presentation/chart_rules.h"
#include "telemetry/telemetry_record.h"

class QAbstractSeries;
class QCategoryAxis;
class QGraphicsEllipseItem;
class QGraphicsRectItem;
class QGraphicsSimpleTextItem;
class QRubberBand;
class QValueAxis;

namespace kestrova {

struct ValueRange;

/// What the x axis of the chart counts: records in store order (one row each), or the time
/// each beacon was received or sent on board.
enum class TimeAxis { kRecords, kReceiveTime, kOnboardTime };

class TelemetryChart : public QChartView {
  Q_OBJECT

 public:
  /// The fill colours of the three series of a three-axis chart (X, Y, Z).
  static constexpr std::array<QRgb, 3> kTriadColours = {qRgb(70, 130, 180), qRgb(34, 139, 34),
                                                        qRgb(176, 48, 96)};
  /// The colours of the series an overlay adds to the first one (series 2, 3 and 4).
  static constexpr std::array<QRgb, 3> kOverlayColours = {qRgb(34, 139, 34), qRgb(176, 48, 96),
                                                          qRgb(230, 126, 0)};
  static constexpr int kMaxSeries = 4;
  /// Pen widths in pixels: thin for bars, thick for lines.
  static constexpr qreal kBarPenWidth = 1.0;
  static constexpr qreal kLinePenWidth = 3.0;
  /// Diameter of a point on a time axis while bars are chosen.
  static constexpr qreal kPointSize = 6.0;

  /// What the last drawing set on the chart.
  struct Settings {
    int rowCount = 0;
    int seriesCount = 0;
    bool bars = true;
    std::optional<std::int64_t> labelSpacing;  // nullopt: automatic
    QStringList legendTexts;
    QStringList rowLabels;
  };

  /// One drawn record: its number in the store (from 1), where it stands on the x axis (its
  /// row, or milliseconds since 1970 UTC) and the time texts shown for it.
  struct Row {
    int record = 0;
    double x = 0.0;
    QString timeText;     // as the read-out shows it
    std::string csvTime;  // as the chart data file holds it (UTF-8)
    std::array<double, kMaxSeries> values{};
  };
  /// One parameter as drawn: its points (finite values only, in x order, `row` indexing
  /// Rows()), the axis it is drawn against (0 left, 1 right) and, on a time axis with lines,
  /// the points where its line starts anew after a gap.
  struct PlotPoint {
    double x;
    double y;
    int row;
  };
  struct PlotSeries {
    int index = 0;
    QString name;
    QString unit;
    QColor colour;
    int yAxis = 0;
    std::vector<PlotPoint> points;
    std::vector<std::size_t> segmentStarts;
  };
  struct Range {
    double min = 0.0;
    double max = 0.0;
    bool operator==(const Range&) const = default;
  };
  /// The visible part of the chart: x in rows or milliseconds, y per value axis.
  struct View {
    Range x;
    std::vector<Range> y;
    bool operator==(const View&) const = default;
  };

  explicit TelemetryChart(QWidget* parent = nullptr);

  /// One parameter over `records`: bars when `bars`, else a line.
  void DrawTrendChart(std::span<const TelemetryRecord> records, int index, bool bars);
  /// Three parameters over `records`, in the colours of kTriadColours; the chart type and
  /// the pen of series 1 stay as the last trend chart set them.
  void DrawTriadChart(std::span<const TelemetryRecord> records, int first, int second, int third);
  /// Up to four parameters of one beacon type over `records`: the first as a trend chart draws
  /// it, the others in kOverlayColours; parameters of a second unit against a right axis.
  void DrawOverlayChart(std::span<const TelemetryRecord> records, std::span<const int> indexes,
                        bool bars);

  /// The x axis of the following drawings.
  void SetTimeAxis(TimeAxis axis) { timeAxis_ = axis; }
  TimeAxis timeAxis() const { return timeAxis_; }
  /// The decimal separator of the read-out's numbers.
  void SetDecimalSeparator(char separator) { decimalSeparator_ = separator; }
  /// Room at the right of the legend row that controls laid over the chart take, in pixels.
  void SetLegendReserve(int pixels);

  const Settings& settings() const { return settings_; }
  const std::vector<Row>& Rows() const { return rows_; }
  /// The parameters drawn, in series order.
  std::vector<int> Parameters() const;
  /// Each parameter drawn with the value axis it is drawn against (0 left, 1 right), in
  /// series order: what a layer drawn behind the series (the limit bands) needs.
  std::vector<std::pair<int, int>> ParameterAxes() const {
    std::vector<std::pair<int, int>> out;
    for (const PlotSeries& s : plotted_) out.emplace_back(s.index, s.yAxis);
    return out;
  }
  /// Records left out of the last drawing because their time could not be read.
  int SkippedRecords() const { return skipped_; }

  // Zoom and pan. The view survives redrawings of the same parameters on the same axis (a
  // load or a live session adding records); anything else starts from the whole chart.
  bool Zoomed() const { return zoom_.has_value(); }
  View CurrentView() const;
  View FullView() const { return full_; }
  /// Zooms into `rect` (view coordinates), x and y.
  void ZoomToRect(const QRect& rect);
  /// Zooms x by `factor` (below 1: in) about the x of `at` (view coordinates).
  void ZoomAt(double factor, QPointF at);
  /// Moves the view by `pixels`; x stays within the data.
  void PanBy(QPointF pixels);
  void ResetZoom();

  /// Shows the read-out of the record nearest to `at` (view coordinates) in x and returns
  /// its text; hides it and returns an empty text away from the plot.
  QString ShowReadoutAt(QPointF at);
  QString ReadoutText() const { return readoutText_; }
  void HideReadout();

  /// The chart as the screen shows it, without read-out.
  QImage Picture();
  /// The chart as an SVG drawing of the widget's size.
  QByteArray SvgPicture(const QString& title);
  /// The records inside the view as CSV: time, record and one column per parameter key, only
  /// values inside the view.
  std::string VisibleDataCsv() const;

 signals:
  /// A drawing is complete.
  void Drawn();
  /// The visible part changed (zoom, pan, reset).
  void ViewChanged();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void leaveEvent(QEvent* event) override;
  bool viewportEvent(QEvent* event) override;

 private:
  struct Identity {
    TimeAxis axis;
    bool triad;
    std::vector<int> indexes;
    bool operator==(const Identity&) const = default;
  };

  void Draw(std::span<const TelemetryRecord> records, std::span<const int> indexes,
            std::optional<std::int64_t> spacing, ChartKind kind);
  void BuildRows(std::span<const TelemetryRecord> records, std::span<const int> indexes);
  void BuildPlotted(std::span<const int> indexes);
  std::optional<QColor> ColourOf(std::size_t series) const;
  QAbstractSeries* MakeBarSeries(std::span<const TelemetryRecord> records,
                                 std::span<const int> indexes, int yAxis, ValueRange& range);
  std::vector<QAbstractSeries*> MakeLineSeries(std::span<const TelemetryRecord> records,
                                               std::span<const int> indexes);
  void AddRecordSeries(std::span<const TelemetryRecord> records, std::span<const int> indexes,
                       std::array<ValueRange, 2>& ranges);
  void AddTimeSeries(std::array<ValueRange, 2>& ranges);
  QCategoryAxis* MakeCategoryAxis(const QStringList& labels);
  void RelabelX();
  void ApplyView(const View& view);
  void PlaceLegend();
  int LegendHeight() const;
  QRectF PlotRect() const;
  double ToX(double viewX, const View& view) const;
  std::ptrdiff_t NearestRow(double x, const View& v) const;
  QStringList ReadoutLines(const Row& row, const View& v, const QRectF& plot);
  Range MinimalX(Range x) const;
  Range WithinData(Range x) const;

  Settings settings_;
  bool bars_ = true;  // chart type of the last trend chart
  std::array<std::optional<QColor>, 3> fill_;
  TimeAxis timeAxis_ = TimeAxis::kRecords;
  TimeAxis drawnAxis_ = TimeAxis::kRecords;
  ChartKind kind_ = ChartKind::kTrend;
  std::optional<Identity> identity_;
  char decimalSeparator_ = '.';
  int legendReserve_ = 0;

  std::vector<Row> rows_;
  std::vector<PlotSeries> plotted_;
  int skipped_ = 0;
  int beaconType_ = 0;

  QCategoryAxis* xAxis_ = nullptr;
  std::vector<QValueAxis*> yAxes_;
  std::optional<std::int64_t> spacing_;
  View full_;
  std::optional<View> zoom_;
  QString yLabelFormat_;  // of the whole chart's value axes

  // Mouse gestures: a rubber band with the left button, a drag with the middle button or
  // Shift and the left button pans.
  QRubberBand* rubberBand_ = nullptr;
  QPoint bandOrigin_;
  bool banding_ = false;
  bool panning_ = false;
  QPointF panFrom_;

  QGraphicsRectItem* readoutBox_ = nullptr;
  QGraphicsSimpleTextItem* readoutLabel_ = nullptr;
  std::array<QGraphicsEllipseItem*, kMaxSeries> readoutDots_{};
  QString readoutText_;
};

}  // namespace kestrova
