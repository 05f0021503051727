// SPDX-License-Identifier: GPL-3.0-or-later
// Timings of the desktop program, offscreen: loads through the loading command, chart
// drawings with their painting, zoom steps and window resizes. Run by hand in a Release
// build (see CMakeLists.txt).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "app/main_window.h"
#include "chart/telemetry_chart.h"
#include "commands/load_command.h"
#include "demo_recording.h"
#include "kiss/kiss_reader.h"
#include "limits/limits_controller.h"

namespace {

using kestrova::MainWindow;
using kestrova::TelemetryChart;
using kestrova::TimeAxis;

TelemetryChart& Chart(MainWindow& w) { return *w.findChild<TelemetryChart*>("MSChart1"); }
QCheckBox& BarChartBox(MainWindow& w) { return *w.findChild<QCheckBox*>("Check1"); }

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
  w.SetTimeAxis(TimeAxis::kRecords);
  BarChartBox(w).setChecked(bars);
  for (auto _ : state) {
    if (triad) {
      w.DrawTriadChart(9, 10, 11);
    } else {
      w.DrawTrendChart(9);
    }
    Chart(w).grab();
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

// The three-axis chart of 1000 type-1 beacons on a time axis (three series, their lines
// broken between passes, or points), drawn and painted.
void DrawOnTimeAxis(benchmark::State& state, TimeAxis axis, bool bars) {
  MainWindow& w = Window();
  w.Loader()->LoadPaths({Recording("type1-1000.kss", 1000, 1)});
  BarChartBox(w).setChecked(bars);
  w.SetTimeAxis(axis);
  for (auto _ : state) {
    w.DrawTriadChart(9, 10, 11);
    Chart(w).grab();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  state.counters["series"] = static_cast<double>(Chart(w).chart()->series().size());
  w.SetTimeAxis(TimeAxis::kRecords);
}
void BM_ReceiveTimeTriad1000Lines(benchmark::State& state) {
  DrawOnTimeAxis(state, TimeAxis::kReceiveTime, false);
}
void BM_ReceiveTimeTriad1000Points(benchmark::State& state) {
  DrawOnTimeAxis(state, TimeAxis::kReceiveTime, true);
}
void BM_OnboardTimeTriad1000Lines(benchmark::State& state) {
  DrawOnTimeAxis(state, TimeAxis::kOnboardTime, false);
}
BENCHMARK(BM_ReceiveTimeTriad1000Lines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReceiveTimeTriad1000Points)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OnboardTimeTriad1000Lines)->Unit(benchmark::kMillisecond);

// One step of the wheel on that chart, in and out by turns, with the repaint it causes.
void BM_ZoomStep(benchmark::State& state) {
  MainWindow& w = Window();
  w.Loader()->LoadPaths({Recording("type1-1000.kss", 1000, 1)});
  BarChartBox(w).setChecked(false);
  w.SetTimeAxis(TimeAxis::kReceiveTime);
  w.DrawTriadChart(9, 10, 11);
  TelemetryChart& chart = Chart(w);
  chart.grab();
  const QPointF middle = chart.chart()->plotArea().center();
  chart.ZoomAt(0.5, middle);
  bool in = true;
  for (auto _ : state) {
    chart.ZoomAt(in ? 0.85 : 1 / 0.85, middle);
    in = !in;
    chart.grab();
  }
  chart.ResetZoom();
  w.SetTimeAxis(TimeAxis::kRecords);
}
BENCHMARK(BM_ZoomStep)->Unit(benchmark::kMillisecond);

// One frame of a window resize with a 1000-point chart: the new layout and a full repaint.
void BM_ResizeFrame(benchmark::State& state) {
  MainWindow& w = Window();
  w.Loader()->LoadPaths({Recording("type1-1000.kss", 1000, 1)});
  BarChartBox(w).setChecked(false);
  w.SetTimeAxis(TimeAxis::kReceiveTime);
  w.DrawTriadChart(9, 10, 11);
  const QSize base = w.size();
  int step = 0;
  for (auto _ : state) {
    step = (step + 1) % 20;
    w.resize(base + QSize(step * 15, step * 10));
    QApplication::processEvents();
    w.grab();
  }
  w.resize(base);
  w.SetTimeAxis(TimeAxis::kRecords);
}
BENCHMARK(BM_ResizeFrame)->Unit(benchmark::kMillisecond);

// Limits on every parameter, cut from the values of a demo recording (yellow within the
// 10th to 90th percentile, red within the 2nd to 98th): the most a beacon can be checked for.
struct DecodedBeacon {
  int type;
  kestrova::TelemetryRecord record;
};
class Collector : public kestrova::ReaderSink {
 public:
  bool WantsLogLines() const override { return false; }
  void OnBeacon(int type, const kestrova::TelemetryRecord* record, std::uint64_t) override {
    beacons.push_back({type, *record});
  }
  std::vector<DecodedBeacon> beacons;
};
const std::vector<DecodedBeacon>& Pool() {
  static const std::vector<DecodedBeacon> pool = [] {
    kestrova::demo::RecordingOptions o;
    o.beacons = 5000;
    const auto image = kestrova::demo::MakeRecording(o);
    kestrova::DecoderState state;
    Collector sink;
    kestrova::KissReader reader(state, &sink, kestrova::BeaconTarget::kStream);
    reader.Feed(image.data(), image.size());
    reader.Finish();
    return sink.beacons;
  }();
  return pool;
}
QString EveryParameterLimits() {
  const QString path = Folder().filePath("every-parameter.yaml");
  if (QFile::exists(path)) return path;
  QByteArray yaml;
  for (int i = 0; i < kestrova::kParameterCount; ++i) {
    std::vector<double> values;
    for (const DecodedBeacon& b : Pool()) {
      const double v = b.record.Values[static_cast<std::size_t>(i)];
      if (b.type == kestrova::BeaconTypeOf(i) && std::isfinite(v)) values.push_back(v);
    }
    std::sort(values.begin(), values.end());
    const auto at = [&](double q) {
      return values.empty() ? 0.0 : values[static_cast<std::size_t>(q * double(values.size() - 1))];
    };
    yaml += QStringLiteral("%1: {red: [%2, %3], yellow: [%4, %5], persistence: 2}\n")
                .arg(QString::fromUtf8(kestrova::Parameter(i).key.data()))
                .arg(at(0.02), 0, 'g', 17)
                .arg(at(0.98), 0, 'g', 17)
                .arg(at(0.10), 0, 'g', 17)
                .arg(at(0.90), 0, 'g', 17)
                .toUtf8();
  }
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  f.write(yaml);
  return path;
}

// What the window adds to each beacon of a live session with limits on every parameter:
// the beacon through the limits controller (monitor, record states, alarms, refresh timer).
void BM_LiveBeaconThroughLimits(benchmark::State& state) {
  MainWindow& w = Window();
  if (!w.OpenLimitsFile(EveryParameterLimits(), false)) {
    state.SkipWithError("the limits file was refused");
    return;
  }
  w.Limits()->Begin(true);
  const std::vector<DecodedBeacon>& pool = Pool();
  std::size_t next = 0;
  for (auto _ : state) {
    const DecodedBeacon& b = pool[next];
    if (++next == pool.size()) next = 0;
    w.Limits()->OnBeacon(b.type, b.record, true);
  }
  w.Limits()->EndLive();
  w.Limits()->Close();
}
BENCHMARK(BM_LiveBeaconThroughLimits)->Unit(benchmark::kMicrosecond);

// The panel's refresh of one record without limits (0) and with limits on every parameter
// (1): the boxes' texts, their marks and tooltips, the Values table, the header.
void BM_ShowRecord(benchmark::State& state) {
  MainWindow& w = Window();
  w.Loader()->LoadPaths({Recording("all-types-5000.kss", 5000)});
  if (state.range(0) == 1 && !w.OpenLimitsFile(EveryParameterLimits(), false)) {
    state.SkipWithError("the limits file was refused");
    return;
  }
  int n = 0;
  for (auto _ : state) {
    n = n % 900 + 1;
    w.ShowRecord(n);
  }
  w.Limits()->Close();
}
BENCHMARK(BM_ShowRecord)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
