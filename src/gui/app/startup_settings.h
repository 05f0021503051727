// SPDX-License-Identifier: GPL-3.0-or-later
// What the program reads at start-up: conf.ini beside the program (or in the user's
// configuration folder) and where screenshots go.
#pragma once

#include <QString>
#include <QStringList>

namespace kestrova {

/// Settings read at start-up.
struct StartupSettings {
  QString imagePath;  // folder prefix of screenshot files, with its trailing separator
  bool screenshotVisible = true;
  QStringList notes;  // for the debug tab: conf.ini lines that set nothing, a file not read
};

/// Where the program looks for conf.ini and puts screenshots by default.
StartupSettings ReadStartupSettings(const QString& programFolder);

}  // namespace kestrova
