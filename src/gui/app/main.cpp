// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>
#include <QDir>
#include <QStandardPaths>
#include <QStringList>
#include <QTimer>
#include <cstdio>

#include "app/main_window.h"
#include "commands/load_command.h"
#include "version.h"

namespace {

constexpr const char* kHelp =
    "Usage: kestrova [--no-history] [FILE...]\n"
    "Decodes and shows the housekeeping telemetry of AISTECHSAT-2 and LUME-1 from KISS files\n"
    "and SatNOGS DB exports. Files named here are loaded at start as if chosen in\n"
    "\"Open KISS File\".\n"
    "\n"
    "Loads and live sessions are recorded into the history file ($XDG_DATA_HOME/kestrova/\n"
    "history.sqlite, or the file named in window.ini) while File > Record to History is on.\n"
    "\n"
    "Options:\n"
    "  --no-history  read without recording into the history this time\n"
    "  --help        show this help and exit\n"
    "  --version     show the version and exit\n";

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const QByteArray arg(argv[i]);
    if (arg == "--") break;
    if (arg == "--help" || arg == "-h") {
      std::fputs(kHelp, stdout);
      return 0;
    }
    if (arg == "--version") {
      std::puts("kestrova " KESTROVA_VERSION);
      return 0;
    }
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName("kestrova");
  QApplication::setApplicationVersion(KESTROVA_VERSION);
  QGuiApplication::setDesktopFileName("kestrova");  // matches the window to kestrova.desktop

  QStringList files;
  bool optionsEnded = false;
  bool noHistory = false;
  const QStringList args = QApplication::arguments();
  for (qsizetype i = 1; i < args.size(); ++i) {
    if (!optionsEnded && args[i] == "--") {
      optionsEnded = true;
      continue;
    }
    if (!optionsEnded && args[i] == "--no-history") {
      noHistory = true;
      continue;
    }
    files.push_back(args[i]);
  }

  kestrova::MainWindow window(kestrova::ReadStartupSettings(QApplication::applicationDirPath()));
  // Size, place and panels of the previous run; the first run opens centred at the size of
  // the window's layout, or smaller on a screen too small for it.
  window.SetWindowStateFile(
      QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
          .filePath("window.ini"));
  if (!window.RestoreWindowState()) window.FitToScreen();
  window.OpenStartupLimits();
  window.show();
  window.OpenHistory(window.Settings().HistoryFile(),
                     !noHistory && window.Settings().HistoryRecording());
  if (!files.isEmpty()) {
    QTimer::singleShot(0, &window, [&window, files] { window.Loader()->LoadPaths(files); });
  }
  return QApplication::exec();
}
