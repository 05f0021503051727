// SPDX-License-Identifier: GPL-3.0-or-later
// The History view on a history of 1 000 000 beacons of both spacecraft, offscreen, through
// the view's own code, each drawing painted: opening the view on everything for one
// parameter, zoom steps, a zoom from everything to a month, and overlays of four parameters
// of four beacon types. The history is KESTROVA_BENCH_HISTORY when set (read only), else one
// made in a temporary folder from a demo recording of KESTROVA_BENCH_BEACONS beacons
// (1 000 000 unless set). Run by hand in a Release build (see CMakeLists.txt).
//
// The view keeps up to HistoryCharts::kHeldBeacons beacons of a type whole; a history of
// 1 000 000 beacons holds some 100 000 of a type and spacecraft, so its zooms re-reduce what
// is held. The "/coarse:1" runs lower that limit so that the view keeps the range reduced
// and reads finer data from the history as it zooms, as it does on a larger history.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <vector>

#include "chart/telemetry_chart.h"
#include "commands/workspace.h"
#include "demo_recording.h"
#include "history/history_charts.h"
#include "history/history_import.h"
#include "history/history_window.h"
#include "telemetry/parameter_catalogue.h"

namespace {

using kestrova::HistoryRangePreset;
using kestrova::HistoryWindow;
using kestrova::TelemetryChart;

constexpr const char* kSpacecraft = "LUME-1";
// Held limit of the "/coarse:1" runs: below the beacons of a type and spacecraft.
constexpr std::size_t kCoarseLimit = 20'000;

constexpr int kVoltage = kestrova::IndexOfKey("eps_battery_voltage");
constexpr int kEpsTemperature = kestrova::IndexOfKey("eps_temp_1");
constexpr int kObcTemperature = kestrova::IndexOfKey("obc_temp_a");
constexpr int kTtcTemperature = kestrova::IndexOfKey("ttc_temp_a");
constexpr int kAocsTemperature = kestrova::IndexOfKey("temp_aocs_a");

QTemporaryDir& Folder() {
  static QTemporaryDir folder;
  return folder;
}

// The history read: KESTROVA_BENCH_HISTORY, or a demo recording imported once.
const QString& HistoryPath() {
  static const QString path = [] {
    const QString given = qEnvironmentVariable("KESTROVA_BENCH_HISTORY");
    if (!given.isEmpty()) return given;
    const char* env = std::getenv("KESTROVA_BENCH_BEACONS");
    kestrova::demo::RecordingOptions options;
    options.beacons = env && *env ? std::strtoull(env, nullptr, 10) : 1'000'000;
    const std::vector<std::uint8_t> bytes = kestrova::demo::MakeRecording(options);
    const std::string kss = Folder().filePath("recording.kss").toStdString();
    std::ofstream(kss, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    const QString db = Folder().filePath("history.sqlite");
    kestrova::HistoryStore store;
    if (store.Open(db.toStdString()).status == kestrova::HistoryOpenStatus::kOk) {
      kestrova::ImportFileIntoHistory(kss, store);
    }
    store.Close();
    QFile::remove(QString::fromStdString(kss));
    return db;
  }();
  return path;
}

kestrova::Workspace& TheWorkspace() {
  static kestrova::Workspace workspace;
  return workspace;
}

// A History view as View > History opens it, on the spacecraft and everything.
std::unique_ptr<HistoryWindow> OpenView() {
  auto view = std::make_unique<HistoryWindow>(TheWorkspace(), nullptr);
  view->show();
  view->SetHistoryPath(HistoryPath());
  view->ShowScope(kSpacecraft, std::nullopt);
  view->ShowPreset(HistoryRangePreset::kEverything);
  return view;
}

// Paints the chart as the screen would after a drawing.
void Paint(HistoryWindow& view) { view.Chart()->grab(); }

// The beacons the chart draws a point of.
double Points(HistoryWindow& view) { return static_cast<double>(view.Chart()->Rows().size()); }

// From nothing: the window made, the history opened, everything for one parameter read,
// reduced, drawn and painted.
void BM_HistoryViewOpenEverything(benchmark::State& state) {
  HistoryPath();
  double points = 0;
  std::size_t beacons = 0;
  for (auto _ : state) {
    std::unique_ptr<HistoryWindow> view = OpenView();
    view->ChartParameter(kVoltage, false);
    Paint(*view);
    state.PauseTiming();
    points = Points(*view);
    beacons = view->Charts()->BeaconsInRange();
    if (beacons == 0) state.SkipWithError("nothing charted");
    view.reset();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    state.ResumeTiming();
  }
  state.counters["beacons"] = static_cast<double>(beacons);
  state.counters["points_drawn"] = points;
}
BENCHMARK(BM_HistoryViewOpenEverything)->Unit(benchmark::kMillisecond)->UseRealTime();

// The open view switched to everything for another parameter: the query, the reduction, the
// drawing and its painting, without making the window.
void BM_HistoryViewChartEverything(benchmark::State& state) {
  const int indexes[] = {kVoltage, kEpsTemperature};
  std::unique_ptr<HistoryWindow> view = OpenView();
  int next = 0;
  for (auto _ : state) {
    view->ChartParameter(indexes[next], false);
    next = 1 - next;
    Paint(*view);
  }
  state.counters["points_drawn"] = Points(*view);
}
BENCHMARK(BM_HistoryViewChartEverything)->Unit(benchmark::kMillisecond)->UseRealTime();

// The view on Battery Voltage over everything, painted; with coarse:1 it keeps the range
// reduced, so that zooming reads finer data from the history.
std::unique_ptr<HistoryWindow> ZoomableView(const benchmark::State& state) {
  std::unique_ptr<HistoryWindow> view = OpenView();
  if (state.range(0) == 1) view->Charts()->SetHeldLimit(kCoarseLimit);
  view->ChartParameter(kVoltage, false);
  Paint(*view);
  return view;
}

// Steps of the + and - keys (a fifth in or out) at places across the chart, from everything
// down to some ten days and back, each painted; reads: history reads a step.
void BM_HistoryViewZoomStep(benchmark::State& state) {
  std::unique_ptr<HistoryWindow> view = ZoomableView(state);
  TelemetryChart& chart = *view->Chart();
  constexpr int kSteps = 20;
  int step = 0;
  const int readsBefore = view->Charts()->Reads();
  double slowest = 0;
  for (auto _ : state) {
    const QRectF plot = chart.chart()->plotArea();
    const bool in = step < kSteps;
    const double across = 0.2 + 0.6 * ((step * 7) % 11) / 10.0;
    const auto start = std::chrono::steady_clock::now();
    chart.ZoomAt(in ? 0.8 : 1.25, QPointF(plot.left() + across * plot.width(), plot.center().y()));
    Paint(*view);
    slowest = std::max(
        slowest, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                     .count());
    step = (step + 1) % (2 * kSteps);
  }
  state.counters["reads_per_step"] = static_cast<double>(view->Charts()->Reads() - readsBefore) /
                                     static_cast<double>(state.iterations());
  state.counters["slowest_ms"] = slowest;
}
BENCHMARK(BM_HistoryViewZoomStep)
    ->ArgName("coarse")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// One drag of the zoom band from everything to a month (a thirtieth of the chart's width), at
// another place each time, painted.
void BM_HistoryViewZoomToMonth(benchmark::State& state) {
  std::unique_ptr<HistoryWindow> view = ZoomableView(state);
  TelemetryChart& chart = *view->Chart();
  const int readsBefore = view->Charts()->Reads();
  int place = 0;
  for (auto _ : state) {
    state.PauseTiming();
    chart.ResetZoom();
    Paint(*view);
    const QRect plot = chart.chart()->plotArea().toRect();
    const int width = std::max(plot.width() / 30, 2);
    const int left = plot.left() + (plot.width() - width) * ((place * 7) % 11) / 10;
    place = (place + 1) % 11;
    state.ResumeTiming();
    chart.ZoomToRect(QRect(left, plot.top(), width, plot.height()));
    Paint(*view);
  }
  // Half the reads are the resets'.
  state.counters["reads"] = static_cast<double>(view->Charts()->Reads() - readsBefore) /
                            static_cast<double>(state.iterations());
  state.counters["points_drawn"] = Points(*view);
}
BENCHMARK(BM_HistoryViewZoomToMonth)
    ->ArgName("coarse")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Four parameters of four beacon types over everything (two value axes, V and C):
// "last" times the Ctrl-click that adds the fourth to a chart of three; "all" the click on
// the first and the three Ctrl-clicks.
void Overlay(benchmark::State& state, bool all) {
  const int indexes[] = {kVoltage, kObcTemperature, kTtcTemperature, kAocsTemperature};
  std::unique_ptr<HistoryWindow> view = OpenView();
  for (auto _ : state) {
    if (!all) state.PauseTiming();
    view->ChartParameter(indexes[0], false);
    view->ChartParameter(indexes[1], true);
    view->ChartParameter(indexes[2], true);
    if (!all) {
      Paint(*view);
      state.ResumeTiming();
    }
    view->ChartParameter(indexes[3], true);
    Paint(*view);
    if (view->Charts()->Parameters().size() != 4) state.SkipWithError("not four parameters");
  }
  state.counters["beacons"] = static_cast<double>(view->Charts()->BeaconsInRange());
  state.counters["points_drawn"] = Points(*view);
}
void BM_HistoryViewOverlay4Last(benchmark::State& state) { Overlay(state, false); }
void BM_HistoryViewOverlay4All(benchmark::State& state) { Overlay(state, true); }
BENCHMARK(BM_HistoryViewOverlay4Last)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HistoryViewOverlay4All)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
