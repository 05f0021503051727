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
  /// "Version 0.1    (13 Dec 2026)": the version and the day it was released.
  static QString VersionLine();

  explicit AboutWindow(QWidget* parent = nullptr);

  QString VersionText() const;

 private:
  QLabel* version_;
};

}  // namespace kestrova
