// SPDX-License-Identifier: GPL-3.0-or-later
// The window's arrangement is given in twips (1/1440 inch, 15 to a pixel at 96 dpi); Qt's
// high-DPI scaling takes care of other densities.
#pragma once

#include <QRect>

namespace kestrova {

inline constexpr int kTwipsPerPixel = 15;

constexpr int Px(int twips) { return (twips + kTwipsPerPixel / 2) / kTwipsPerPixel; }

inline QRect TwipRect(int left, int top, int width, int height) {
  return QRect(Px(left), Px(top), Px(width), Px(height));
}

}  // namespace kestrova
