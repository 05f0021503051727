// SPDX-License-Identifier: GPL-3.0-or-later
// Timings of the desktop program, offscreen: loads through the loading command and chart
// drawings with their painting. Run by hand in a Release build (see CMakeLists.txt).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "app/main_window.h"
#include "chart/telemetry_chart.h"
#include "commands/load_command.h"
#include "demo_recording.h"

namespace {

using kestrova::MainWindow;

QTemporaryDir& Folder() {
  static QTemporaryDir folder;
  return folder;
}

MainWindow& Window() {
  static auto* window = [] {
    auto* w = new MainWindow(kestrova::ReadStartupSettings(Folder().path()));
    w->show();
    QApplication::processEvents();
    return w;
  }();
  return *window;
}

QString Recording(const QString& name, std::uint64_t beacons, int onlyType = 0,
                  std::uint64_t seed = 1) {
  const QString path = Folder().filePath(name);
  if (!QFile::exists(path)) {
    kestrova::demo::RecordingOptions o;
    o.beacons = beacons;
    o.onlyType = onlyType;
    o.seed = seed;
    const auto bytes = kestrova::demo::MakeRecording(o);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
  }
  return path;
}

void ReportPeakMemory(benchmark::State& state) {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// One file; a receive-time frame before every frame, so N beacons make about 2N frames.
void BM_LoadOneFile(benchmark::State& state) {
  const auto beacons = static_cast<std::uint64_t>(state.range(0));
  const QString path = Recording(QString("one-%1.kss").arg(beacons), beacons);
  for (auto _ : state) Window().Loader()->LoadPaths({path});
  state.counters["frames"] = static_cast<double>(2 * beacons);
  ReportPeakMemory(state);
}
BENCHMARK(BM_LoadOneFile)
    ->Arg(12500)
    ->Arg(25000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

void BM_LoadManyFiles(benchmark::State& state) {
  QStringList paths;
  for (int i = 0; i < state.range(0); ++i) {
    paths << Recording(QString("many-%1.kss").arg(i, 3, 10, QChar('0')), 50, 0,
                       static_cast<std::uint64_t>(i));
  }
  for (auto _ : state) Window().Loader()->LoadPaths(paths);
  ReportPeakMemory(state);
}
BENCHMARK(BM_LoadManyFiles)
    ->Arg(50)
    ->Arg(100)
    ->Arg(200)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// A chart of 1000 rows, drawn and painted.
void DrawAndPaint(benchmark::State& state, bool triad, bool bars) {
  MainWindow& w = Window();
  w.Loader()->LoadPaths({Recording("type1-1000.kss", 1000, 1)});
  w.findChild<QCheckBox*>("Check1")->setChecked(bars);
  auto* chart = w.findChild<kestrova::TelemetryChart*>("MSChart1");
  for (auto _ : state) {
    if (triad) {
      w.DrawTriadChart(9, 10, 11);
    } else {
      w.DrawTrendChart(9);
    }
    chart->grab();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  ReportPeakMemory(state);
}
void BM_TrendChart1000Bars(benchmark::State& state) { DrawAndPaint(state, false, true); }
void BM_TrendChart1000Lines(benchmark::State& state) { DrawAndPaint(state, false, false); }
void BM_TriadChart1000Bars(benchmark::State& state) { DrawAndPaint(state, true, true); }
void BM_TriadChart1000Lines(benchmark::State& state) { DrawAndPaint(state, true, false); }
BENCHMARK(BM_TrendChart1000Bars)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TrendChart1000Lines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TriadChart1000Bars)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TriadChart1000Lines)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
