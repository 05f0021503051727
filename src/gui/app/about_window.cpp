// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/about_window.h"

#include <QDate>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <algorithm>

#include "app/artwork.h"
#include "panel/twips.h"

namespace kestrova {

namespace {

QLabel* AddLabel(QWidget* parent, const QString& text, QRect geometry) {
  auto* label = new QLabel(text, parent);
  label->setGeometry(geometry);
  return label;
}

QLabel* AddParagraph(QWidget* parent, const QString& text, QRect geometry) {
  QLabel* label = AddLabel(parent, text, geometry);
  label->setWordWrap(true);
  return label;
}

}  // namespace

AboutWindow::AboutWindow(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Info");
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint |
                 Qt::WindowTitleHint);
  setAttribute(Qt::WA_DeleteOnClose);
  setAutoFillBackground(true);
  QPalette white = palette();
  white.setColor(QPalette::Window, Qt::white);
  setPalette(white);

  // The texts stand in a column left of the picture, each as high as it needs.
  constexpr int kColumnWidth = 4455;
  QLabel* name = AddLabel(this, "Kestrova", TwipRect(120, 120, 4455, 375));
  name->setObjectName("Label1");
  QFont big = name->font();
  big.setPointSizeF(13.5);
  name->setFont(big);
  AddLabel(this, QString::fromUtf8("\u00A9 2019-2026 the Kestrova developers"),
           TwipRect(120, 600, kColumnWidth, 255))
      ->setObjectName("Label3");
  AddLabel(this, "Licensed under the GNU GPL, version 3 or later.",
           TwipRect(120, 840, kColumnWidth, 255))
      ->setObjectName("Label10");

  auto* frame = new QGroupBox(this);
  frame->setObjectName("Frame1");
  frame->setGeometry(TwipRect(120, 1200, 3375, 615));
  version_ = AddLabel(frame, VersionLine(), TwipRect(120, 240, 3135, 255));
  version_->setAlignment(Qt::AlignCenter);
  version_->setObjectName("Label2");

  const int paragraphWidth = Px(kColumnWidth);
  // The project has no homepage yet, so none is shown: the descriptions follow the version.
  int top = Px(2040);
  auto stack = [&](const char* text, const char* objectName) {
    QLabel* label = AddParagraph(this, text, QRect(Px(120), top, paragraphWidth, 0));
    label->setObjectName(objectName);
    label->resize(paragraphWidth, label->heightForWidth(paragraphWidth));
    top = label->geometry().bottom() + Px(150);
  };
  stack(
      "AISTECHSAT-2 is a 6U CubeSat developed by Aistech to provide thermal images of the Earth "
      "and also help with maritime and aeronautical tracking as a prototype for a larger "
      "constellation.",
      "Label9");
  stack(
      "Lume-1 is a 2U CubeSat developed for the FIRE-RS project jointly by the Universidade de "
      "Vigo (prime contractor), the Centre National de la Recherche Scientifique and the "
      "Universidade de Porto, to assist the fighting of wildfires.",
      "Label12");

  QLabel* picture = AddLabel(this, QString(), TwipRect(4680, 600, 3465, 4275));
  picture->setObjectName("Image1");
  picture->setPixmap(SatellitePicture(picture->size()));

  QLabel* disclaimer = AddParagraph(
      this,
      "Kestrova is free software: you can redistribute it and/or modify it under the terms of "
      "the GNU General Public License as published by the Free Software Foundation, either "
      "version 3 of the License, or (at your option) any later version. It is distributed in "
      "the hope that it will be useful, but WITHOUT ANY WARRANTY; without even the implied "
      "warranty of MERCHANTABILITY or FITNESS FOR A PARTICULAR PURPOSE. Decoded values are for "
      "information only.",
      QRect());
  disclaimer->setObjectName("Label11");
  disclaimer->setStyleSheet("color: rgb(128, 128, 128)");
  QFont small("Arial");
  small.setPointSizeF(8.25);
  disclaimer->setFont(small);
  const int disclaimerWidth = Px(7935);
  const int disclaimerTop = std::max(top, Px(4920));
  disclaimer->setGeometry(Px(120), disclaimerTop, disclaimerWidth,
                          disclaimer->heightForWidth(disclaimerWidth));
  // The window grows where the fonts of this desktop need more room than the layout gives.
  setFixedSize(Px(8250), std::max(Px(6375), disclaimer->geometry().bottom() + Px(120)));
}

QString AboutWindow::VersionLine() {
  const QDate released = QDate::fromString(KESTROVA_RELEASE_DATE, Qt::ISODate);
  // English month names whatever the user's language, as the rest of the window.
  return QStringLiteral("Version " KESTROVA_VERSION_SHORT "    (%1)")
      .arg(QLocale(QLocale::English).toString(released, "dd MMM yyyy"));
}

QString AboutWindow::VersionText() const { return version_->text(); }

}  // namespace kestrova
