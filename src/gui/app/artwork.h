// SPDX-License-Identifier: GPL-3.0-or-later
// The program's own pictures, drawn at run time: no image files to ship or license.
#pragma once

#include <QPixmap>
#include <QSize>

namespace kestrova {

/// A small satellite with unfolded solar panels over the limb of the Earth.
QPixmap SatellitePicture(QSize size);

/// The window icon: a CubeSat seen from the front.
QPixmap ProgramIcon(int size);

}  // namespace kestrova
