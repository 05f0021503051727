// SPDX-License-Identifier: GPL-3.0-or-later
// The About window: name, version, the two satellites, a picture and the disclaimer.
#pragma once

#include <QDialog>

#include "version.h"

class QLabel;

namespace kestrova {

class AboutWindow : public QDialog {
  Q_OBJECT

 public:
  static constexpr const char* kVersionLine = "Version " KESTROVA_VERSION_SHORT "    (05 Jan 2019)";

  explicit AboutWindow(QWidget* parent = nullptr);

  QString VersionText() const;

 private:
  QLabel* version_;
};

}  // namespace kestrova
