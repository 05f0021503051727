// SPDX-License-Identifier: GPL-3.0-or-later
// The About window: name, version, licence, the two satellites, a picture and the
// licence's warranty notice.
#pragma once

#include <QDialog>

#include "version.h"

class QLabel;

namespace kestrova {

class AboutWindow : public QDialog {
  Q_OBJECT

 public:
  static constexpr const char* kVersionLine = "Version " KESTROVA_VERSION_SHORT "    (05 Jan 2019)";
  /// The project's page, as the software-centre entry names it.
  static constexpr const char* kHomepage = "https://github.com/kestrova/Kestrova";

  explicit AboutWindow(QWidget* parent = nullptr);

  QString VersionText() const;

 private:
  QLabel* version_;
};

}  // namespace kestrova
