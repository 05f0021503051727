// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/artwork.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRandomGenerator>

namespace kestrova {

namespace {

void DrawSolarPanel(QPainter& p, const QRectF& r) {
  p.setPen(QPen(QColor(180, 190, 200), 1));
  p.setBrush(QColor(30, 60, 120));
  p.drawRect(r);
  p.setPen(QPen(QColor(90, 130, 190), 1));
  for (int i = 1; i < 4; ++i) {
    const qreal x = r.left() + r.width() * i / 4;
    p.drawLine(QPointF(x, r.top()), QPointF(x, r.bottom()));
  }
  p.drawLine(QPointF(r.left(), r.center().y()), QPointF(r.right(), r.center().y()));
}

void DrawCubeSat(QPainter& p, QPointF centre, qreal unit) {
  const QRectF body(centre.x() - unit, centre.y() - unit, 2 * unit, 2 * unit);
  DrawSolarPanel(p,
                 QRectF(body.left() - 3.2 * unit, centre.y() - 0.7 * unit, 3.0 * unit, 1.4 * unit));
  DrawSolarPanel(
      p, QRectF(body.right() + 0.2 * unit, centre.y() - 0.7 * unit, 3.0 * unit, 1.4 * unit));
  p.setPen(QPen(QColor(120, 120, 120), 1));
  p.drawLine(QPointF(body.left() - 0.2 * unit, centre.y()), QPointF(body.left(), centre.y()));
  p.drawLine(QPointF(body.right(), centre.y()), QPointF(body.right() + 0.2 * unit, centre.y()));
  QLinearGradient metal(body.topLeft(), body.bottomRight());
  metal.setColorAt(0, QColor(235, 235, 235));
  metal.setColorAt(1, QColor(150, 150, 160));
  p.setBrush(metal);
  p.setPen(QPen(QColor(90, 90, 90), 1));
  p.drawRect(body);
  p.setBrush(QColor(200, 160, 60));
  p.drawRect(QRectF(centre.x() - 0.5 * unit, centre.y() - 0.5 * unit, unit, unit));
  // Antenna whips.
  p.setPen(QPen(QColor(220, 220, 220), 1));
  p.drawLine(body.topLeft(), body.topLeft() + QPointF(-0.8 * unit, -1.4 * unit));
  p.drawLine(body.topRight(), body.topRight() + QPointF(0.8 * unit, -1.4 * unit));
}

}  // namespace

QPixmap SatellitePicture(QSize size) {
  QPixmap pixmap(size);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal w = size.width();
  const qreal h = size.height();
  QLinearGradient sky(0, 0, 0, h);
  sky.setColorAt(0, QColor(5, 8, 25));
  sky.setColorAt(1, QColor(20, 30, 70));
  p.fillRect(pixmap.rect(), sky);
  QRandomGenerator stars(2019);  // the same sky every time
  p.setPen(Qt::NoPen);
  for (int i = 0; i < 90; ++i) {
    const int shade = 150 + stars.bounded(100);
    p.setBrush(QColor(shade, shade, shade));
    const qreal r = stars.bounded(10) < 8 ? 0.6 : 1.2;
    p.drawEllipse(QPointF(stars.bounded(w), stars.bounded(h)), r, r);
  }
  // The Earth's limb along the bottom, with a thin atmosphere.
  const QPointF earthCentre(w * 0.5, h + w * 1.1);
  const qreal earthRadius = w * 1.1 + h * 0.28;
  QRadialGradient glow(earthCentre, earthRadius + 12);
  glow.setColorAt(0.97, QColor(90, 170, 255, 160));
  glow.setColorAt(1.0, QColor(90, 170, 255, 0));
  p.setBrush(glow);
  p.drawEllipse(earthCentre, earthRadius + 12, earthRadius + 12);
  QRadialGradient earth(earthCentre + QPointF(-w * 0.2, -earthRadius * 0.9), earthRadius * 1.4);
  earth.setColorAt(0, QColor(60, 130, 200));
  earth.setColorAt(1, QColor(10, 40, 90));
  p.setBrush(earth);
  p.drawEllipse(earthCentre, earthRadius, earthRadius);
  DrawCubeSat(p, QPointF(w * 0.55, h * 0.38), std::min(w, h) * 0.07);
  return pixmap;
}

QPixmap ProgramIcon(int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(20, 30, 70));
  p.drawEllipse(QRectF(0, 0, size, size));
  DrawCubeSat(p, QPointF(size * 0.5, size * 0.55), size * 0.11);
  return pixmap;
}

}  // namespace kestrova
