// SPDX-License-Identifier: GPL-3.0-or-later
// The chart of the chart frame: the trend of one parameter or an X/Y/Z triple over the
// records of its store, as bars or lines, one row per record labelled with its receive time.
// Beside that default it draws overlays of up to four parameters and places the points at
// their receive or on-board times, each spacecraft its own series; the user zooms, pans, reads
// points off it and picks one. It also draws series made elsewhere (the History view's).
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
#include "telemetry/beacon_layouts.h"
#include "telemetry/telemetry_record.h"

class QAbstractSeries;
class QCategoryAxis;
class QGraphicsEllipseItem;
class QGraphicsLineItem;
class QGraphicsRectItem;
class QGraphicsSimpleTextItem;
class QRubberBand;
class QValueAxis;

namespace kestrova {

class ChartTraceItem;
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
  /// The colour of the first series when nothing else sets one: the chart theme's first.
  static constexpr QRgb kFirstColour = qRgb(32, 159, 223);

  /// The shade of a series' colour for a spacecraft: each parameter has a pair, its colour
  /// for AISTECHSAT-2 (and others) and a darker one for LUME-1, so that a spacecraft keeps
  /// its shade in every chart.
  static QColor SpacecraftShade(const QColor& colour, int spacecraftId);

  /// What the last drawing set on the chart.
  struct Settings {
    int rowCount = 0;
    int seriesCount = 0;
    bool bars = true;
    std::optional<std::int64_t> labelSpacing;  // nullopt: automatic
    QStringList legendTexts;
    QStringList rowLabels;
  };

  /// One drawn beacon: its number among the records the window steps through (from 1; 0 for
  /// a beacon of the history), where it stands on the x axis (its row, or milliseconds since
  /// 1970 UTC), its beacon type, spacecraft and time, and the value of each parameter of the
  /// chart (NaN for those of other beacon types).
  struct Row {
    int record = 0;
    double x = 0.0;
    int type = 0;
    int spacecraftId = 0;
    std::int64_t frameId = -1;  // of a beacon of the history
    double timeMs = 0.0;        // receive (or on-board) time; NaN when it is no date
    QString timeText;           // as the read-out shows it
    std::string csvTime;        // as the chart data file holds it (UTF-8)
    std::array<double, kMaxSeries> values{};
  };
  /// One series as drawn: a parameter (its place `slot` among the chart's parameters) of one
  /// spacecraft (-1: of the records as they come, on the records axis), its points (finite
  /// values only, in x order, `row` indexing Rows()), the axis it is drawn against (0 left,
  /// 1 right) and the points where its line starts anew after a gap.
  struct PlotPoint {
    double x;
    double y;
    int row;
  };
  struct PlotSeries {
    int index = 0;
    int slot = 0;
    int spacecraftId = -1;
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

  /// The records a drawing shows of each beacon type (all of a store's, or one spacecraft's),
  /// in store order.
  using RecordLists = std::array<std::vector<const TelemetryRecord*>, kBeaconTypeCount>;
  /// What a drawing shows: the kind, the parameters, the records, and the spacecraft they
  /// were chosen for (none: all).
  struct Source {
    ChartKind kind = ChartKind::kTrend;
    std::vector<int> indexes;
    RecordLists records;
    std::optional<int> spacecraftId;
  };
  /// A time chart made elsewhere: its parameters, beacons and series, the span of its x axis
  /// and what makes two of them the same chart (a zoom lasts while it stays).
  struct Prepared {
    std::vector<int> indexes;
    std::vector<Row> rows;
    std::vector<PlotSeries> series;
    Range x;
    QString identity;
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
  /// Draws `source` as the three above do: on the records axis the records of the first
  /// parameter's type; on a time axis each parameter over the records of its own type, one
  /// series per spacecraft.
  void Draw(const Source& source, bool bars);
  /// Draws a time chart made elsewhere, lines broken at its series' segments.
  void DrawPrepared(Prepared prepared);
  /// New points for the chart drawn by DrawPrepared (finer ones for a zoomed view): axes,
  /// view and legend stay.
  void UpdatePrepared(std::vector<Row> rows, std::vector<PlotSeries> series);
  /// Whether the chart shown was made elsewhere.
  bool IsPrepared() const { return prepared_; }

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
  std::vector<int> Parameters() const { return indexes_; }
  /// The spacecraft whose beacons the chart shows, in the order of its series.
  std::vector<int> SpacecraftShown() const;

  /// Marks record `record` of beacon type `type` (as Rows() number them) with a line across
  /// the plot; 0: no mark.
  void SetMarkedRecord(int type, int record);
  /// Where the mark stands in x, if it is drawn.
  std::optional<double> MarkX() const;
  /// Each parameter drawn with the value axis it is drawn against (0 left, 1 right), once
  /// however many spacecraft it is drawn for: what a layer drawn behind the series (the
  /// limit bands) needs.
  std::vector<std::pair<int, int>> ParameterAxes() const;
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

  /// What a picture of the chart says of itself, so that it stands alone: parameters with
  /// their units, spacecraft and the UTC span of the beacons in view.
  QString PictureTitle() const;
  /// The chart as the screen shows it, without read-out, PictureTitle() above the plot.
  QImage Picture();
  /// The same as an SVG drawing of the widget's size, titled `title`.
  QByteArray SvgPicture(const QString& title);
  /// The beacons inside the view as CSV: time, spacecraft, type, record and one column per
  /// parameter key, only values inside the view.
  std::string VisibleDataCsv() const;
  /// The rows in x order inside the view, and their values inside it, as CSV rows.
  std::vector<std::size_t> VisibleRows() const;

 signals:
  /// A drawing is complete.
  void Drawn();
  /// The visible part changed (zoom, pan, reset).
  void ViewChanged();
  /// The user clicked a point or pressed Enter on the read-out: `row` indexes Rows().
  void PointChosen(int row);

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
    std::optional<int> spacecraftId;
    QString prepared;
    bool operator==(const Identity&) const = default;
  };

  void Begin(Identity identity, ChartKind kind, std::vector<int> indexes);
  void BuildRows(const Source& source);
  void BuildPlotted(const Source& source);
  QString SeriesName(int index, int spacecraftId, bool several, std::optional<int> chosen) const;
  std::optional<QColor> ColourOf(std::size_t slot) const;
  QAbstractSeries* MakeBarSeries(const std::vector<const TelemetryRecord*>& records, int yAxis,
                                 ValueRange& range);
  std::vector<QAbstractSeries*> MakeLineSeries(const std::vector<const TelemetryRecord*>& records);
  void AddRecordSeries(const std::vector<const TelemetryRecord*>& records,
                       std::array<ValueRange, 2>& ranges);
  void AddTimeSeries(std::array<ValueRange, 2>& ranges);
  void AddLegendSeries(std::array<ValueRange, 2>& ranges);
  void MakeAxes(const std::array<ValueRange, 2>& ranges);
  void Finish();
  QCategoryAxis* MakeCategoryAxis(const QStringList& labels);
  void RelabelX();
  void ApplyView(const View& view);
  void FitYTicks();
  void PlaceDecorations();
  void PlaceLegend();
  int LegendHeight() const;
  QRectF PlotRect() const;
  double ToX(double viewX, const View& view) const;
  std::ptrdiff_t NearestRow(double x, const View& v) const;
  const PlotPoint* NearestPoint(const PlotSeries& series, double x) const;
  QStringList ReadoutLines(const Row& row, const View& v, const QRectF& plot);
  void PlaceDot(std::size_t dot, const PlotSeries& series, double x, double y, const View& v,
                const QRectF& plot);
  bool ChoosePointAt(QPointF at);
  Range MinimalX(Range x) const;
  Range WithinData(Range x) const;
  bool RowInType(const Row& row, std::size_t slot) const;

  Settings settings_;
  bool bars_ = true;  // chart type of the last trend chart
  std::array<std::optional<QColor>, 3> fill_;
  TimeAxis timeAxis_ = TimeAxis::kRecords;
  TimeAxis drawnAxis_ = TimeAxis::kRecords;
  ChartKind kind_ = ChartKind::kTrend;
  std::optional<Identity> identity_;
  char decimalSeparator_ = '.';
  int legendReserve_ = 0;
  bool prepared_ = false;

  std::vector<int> indexes_;
  std::vector<Row> rows_;
  std::vector<PlotSeries> plotted_;
  int skipped_ = 0;

  QCategoryAxis* xAxis_ = nullptr;
  std::vector<QValueAxis*> yAxes_;
  std::vector<int> niceTicks_;  // each value axis' tick count as its nice numbers gave it
  std::optional<std::int64_t> spacing_;
  View full_;
  std::optional<View> zoom_;
  QString yLabelFormat_;  // of the whole chart's value axes

  // Mouse gestures: a rubber band with the left button, a drag with the middle button or
  // Shift and the left button pans; a left click without a band picks a point.
  QRubberBand* rubberBand_ = nullptr;
  QPoint bandOrigin_;
  bool banding_ = false;
  bool panning_ = false;
  QPointF panFrom_;

  QGraphicsRectItem* readoutBox_ = nullptr;
  QGraphicsSimpleTextItem* readoutLabel_ = nullptr;
  std::vector<QGraphicsEllipseItem*> readoutDots_;
  QString readoutText_;
  std::ptrdiff_t readoutRow_ = -1;

  QGraphicsLineItem* mark_ = nullptr;
  int markType_ = 0;
  int markRecord_ = 0;
  ChartTraceItem* traces_ = nullptr;
};

}  // namespace kestrova
