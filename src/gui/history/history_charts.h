// SPDX-License-Identifier: GPL-3.0-or-later
// What the History view's chart shows: up to four parameters of one spacecraft over a range
// of the history, read in one pass per beacon type, reduced to the chart's pixel columns
// (first, lowest, highest and last point of each) and reduced again, from finer data where
// needed, whenever the user zooms or pans.
#pragma once

#include <QObject>
#include <QString>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "chart/telemetry_chart.h"
#include "history/history_range.h"
#include "history/history_store.h"
#include "presentation/chart_rules.h"

namespace kestrova {

class HistoryCharts : public QObject {
  Q_OBJECT

 public:
  /// Beyond this many beacons of a type in a range, the view keeps them reduced to
  /// kCoarseColumns columns and reads the finer ones of a zoomed part when it needs them.
  static constexpr std::size_t kHeldBeacons = 2'000'000;
  static constexpr int kCoarseColumns = 8192;

  HistoryCharts(TelemetryChart& chart, QObject* parent);

  /// The history read (a store of the view's own); null: none.
  void SetStore(HistoryStore* store) { store_ = store; }
  /// Whose beacons and which receive times; `kind` names the range's choice (a preset or a
  /// custom range), so that a zoom lasts while the range follows new beacons.
  void SetScope(std::string spacecraft, HistoryRange range, QString kind);
  const std::string& Spacecraft() const { return spacecraft_; }
  const HistoryRange& Range() const { return range_; }

  /// Charts `index` alone, or (`overlay`) adds it to the parameters charted; a refused
  /// overlay changes nothing. Reads and draws at once.
  OverlayVerdict ChartParameter(int index, bool overlay);
  const std::vector<int>& Parameters() const { return parameters_; }

  /// Reads the range again (the history changed, another range or spacecraft) and draws.
  void Reload();
  /// The range the chart shows now: the whole range, or the part zoomed into.
  HistoryRange VisibleRange() const;
  /// Beacons of the charted parameters' types in the range (as read).
  std::size_t BeaconsInRange() const;
  /// Those of them in the part in view: all of the range's when not zoomed.
  std::size_t BeaconsInView();
  /// The beacons of the charted types inside the view at full resolution, as chart CSV: one
  /// row per beacon, values inside the value axes only.
  std::string VisibleDataCsv();

  /// For tests: beacons held whole before they are kept reduced; reads made so far.
  void SetHeldLimit(std::size_t beacons) { heldLimit_ = beacons; }
  int Reads() const { return reads_; }

 signals:
  /// The chart was drawn anew or refined; `error` is non-empty when the history could not be
  /// read.
  void Drawn(const QString& error);

 private:
  // One beacon type's beacons of the range (or of a zoomed part): whole, or reduced when
  // there are too many of them.
  struct Held {
    std::optional<std::int64_t> fromMs, toMs;
    HistorySeries series;
    std::vector<double> gapLimits;  // per parameter, of the whole series read first
    // Per parameter when coarse: whether the beacons read paused before each one kept.
    std::vector<std::vector<std::uint8_t>> gapsBefore;
    bool coarse = false;
    std::size_t beacons = 0;  // read, before any reduction
  };

  // Reads the charted parameters of `type`: whole up to `limit` beacons, else reduced.
  bool Read(int type, std::optional<std::int64_t> fromMs, std::optional<std::int64_t> toMs,
            const std::vector<double>* gapLimits, std::size_t limit, Held& into);
  void Load(bool keepRead);
  // The data of `type` to draw [fromMs, toMs] from: the finer part read for a zoom when it
  // covers that span, else the whole range's.
  const Held* DataFor(int type, double fromMs, double toMs) const;
  void Refine();
  TelemetryChart::Range FullX() const;
  int Columns() const;
  void Build(double fromMs, double toMs, std::vector<TelemetryChart::Row>& rows,
             std::vector<TelemetryChart::PlotSeries>& series) const;
  void Draw();

  TelemetryChart& chart_;
  HistoryStore* store_ = nullptr;
  std::string spacecraft_;
  HistoryRange range_;
  QString kind_;
  std::vector<int> parameters_;
  std::array<std::optional<Held>, kBeaconTypeCount> held_;  // the whole range
  std::array<std::optional<Held>, kBeaconTypeCount> fine_;  // a zoomed part, read finer
  std::size_t heldLimit_ = kHeldBeacons;
  int reads_ = 0;
  QString error_;
  bool drawing_ = false;
};

}  // namespace kestrova
