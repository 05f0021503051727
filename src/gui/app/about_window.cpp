// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/about_window.h"

#include <QGroupBox>
#include <QLabel>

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

QLabel* AddLink(QWidget* parent, const QString& text, QRect geometry) {
  QLabel* label = AddLabel(parent, text, geometry);
  QFont f = label->font();
  f.setUnderline(true);
  label->setFont(f);
  label->setStyleSheet("color: blue");
  return label;
}

}  // namespace

AboutWindow::AboutWindow(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Info");
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint |
                 Qt::WindowTitleHint);
  setAttribute(Qt::WA_DeleteOnClose);
  setFixedSize(Px(8250), Px(6375));
  setAutoFillBackground(true);
  QPalette white = palette();
  white.setColor(QPalette::Window, Qt::white);
  setPalette(white);

  QLabel* name = AddLabel(this, "Kestrova", TwipRect(120, 120, 7335, 375));
  QFont big = name->font();
  big.setPointSizeF(13.5);
  name->setFont(big);
  AddLabel(this, QString::fromUtf8("\u00A9 2019-2026 the Kestrova developers"),
           TwipRect(120, 600, 3255, 255));
  AddLabel(this, "All rights reserved.", TwipRect(120, 840, 3255, 255));
  QLabel* call = AddLabel(this, "N0CALL", TwipRect(120, 1080, 735, 255));
  QFont bold = call->font();
  bold.setBold(true);
  call->setFont(bold);

  auto* frame = new QGroupBox(this);
  frame->setGeometry(TwipRect(120, 1440, 3375, 615));
  version_ = AddLabel(frame, kVersionLine, TwipRect(120, 240, 3135, 255));
  version_->setAlignment(Qt::AlignCenter);
  version_->setObjectName("Label2");

  AddLabel(this, "Homepage:", TwipRect(120, 2280, 1815, 255));
  AddLink(this, "kestrova.invalid", TwipRect(1080, 2280, 1815, 255));
  AddLabel(this, "e-mail:", TwipRect(120, 2520, 1815, 255));
  AddLink(this, "dev@kestrova.invalid", TwipRect(1080, 2520, 1815, 255));

  AddParagraph(
      this,
      "AISTECHSAT-2 is a 6U CubeSat developed by Aistech to provide thermal images of the Earth "
      "and also help with maritime and aeronautical tracking as a prototype for a larger "
      "constellation.",
      TwipRect(120, 3000, 4455, 855));
  AddParagraph(
      this,
      "Lume-1 is a 2U CubeSat developed for the FIRE-RS project jointly by the Universidade de "
      "Vigo (prime contractor), the Centre National de la Recherche Scientifique and the "
      "Universidade de Porto, to assist the fightig of wildfires.",
      TwipRect(120, 3960, 4455, 975));

  QLabel* picture = AddLabel(this, QString(), TwipRect(4680, 600, 3465, 4275));
  picture->setPixmap(SatellitePicture(picture->size()));

  QLabel* disclaimer = AddParagraph(
      this,
      "Kestrova is provided by the Kestrova developers \"as is\", without warranty of any kind, "
      "express or implied, including but not limited to the warranties of merchantability, "
      "fitness for a particular purpose and noninfringement. In no event shall the authors be "
      "liable for any claim, damages or other liability arising from, out of or in connection "
      "with the program or its use. Decoded values are for information only.",
      TwipRect(120, 4920, 7935, 1335));
  disclaimer->setStyleSheet("color: rgb(128, 128, 128)");
  QFont small("Arial");
  small.setPointSizeF(8.25);
  disclaimer->setFont(small);
}

QString AboutWindow::VersionText() const { return version_->text(); }

}  // namespace kestrova
