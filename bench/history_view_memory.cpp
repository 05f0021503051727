// SPDX-License-Identifier: GPL-3.0-or-later
// Peak memory of the window with a history open and the History view on everything for one
// parameter, in a process of its own, offscreen:
//   kestrova-history-view-memory HISTORY [SPACECRAFT]
// The main window is made as the program makes it, reads HISTORY without recording into it,
// opens View > History on SPACECRAFT (LUME-1 unless named), everything, Battery Voltage, lets
// the table fill and paints both windows; then zooms in and out as a user would.
#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <string>

#include "app/main_window.h"
#include "chart/telemetry_chart.h"
#include "history/history_charts.h"
#include "history/history_window.h"
#include "telemetry/parameter_catalogue.h"

namespace {

double PeakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) * 1024.0 / 1e6;  // kilobytes on Linux
}

// Lets timers (the table follows the chart after a rest) and painting run.
void Settle(int ms) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 50);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: %s HISTORY [SPACECRAFT]\n", argv[0]);
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QString history = QString::fromLocal8Bit(argv[1]);
  const std::string spacecraft = argc == 3 ? argv[2] : "LUME-1";
  QTemporaryDir folder;
  kestrova::MainWindow window(kestrova::ReadStartupSettings(folder.path()));
  window.show();
  Settle(200);
  const double empty = PeakMegabytes();

  window.OpenHistory(history, false);
  window.ShowHistory();
  kestrova::HistoryWindow* view = window.HistoryView();
  if (!view || !view->HistoryOpen()) {
    std::fprintf(stderr, "%s: the history cannot be read\n", argv[1]);
    return 1;
  }
  view->ShowSpacecraft(spacecraft);
  view->ShowPreset(kestrova::HistoryRangePreset::kEverything);
  view->ChartParameter(kestrova::IndexOfKey("eps_battery_voltage"), false);
  Settle(1000);
  window.grab();
  view->grab();
  const double open = PeakMegabytes();

  kestrova::TelemetryChart& chart = *view->Chart();
  for (int step = 0; step < 40; ++step) {
    chart.ZoomAt(step < 20 ? 0.8 : 1.25, chart.chart()->plotArea().center());
    QApplication::processEvents();
    view->grab();
  }
  Settle(500);
  const double zoomed = PeakMegabytes();

  std::printf("%s: %zu beacons charted, %zu points drawn\n", spacecraft.c_str(),
              view->Charts()->BeaconsInRange(), chart.Rows().size());
  std::printf(
      "peak resident: %.1f MB with the window alone, %.1f MB with the history view open "
      "on everything, %.1f MB after 40 zoom steps\n",
      empty, open, zoomed);
  return 0;
}
