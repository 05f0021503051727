// SPDX-License-Identifier: GPL-3.0-or-later
// Where the parts of the main window's client area stand, in one table: each part's twip
// rectangle at the layout's size, and how it follows when the window grows.
#pragma once

#include <QRect>
#include <QSize>
#include <array>
#include <functional>

class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace kestrova {

/// The main window's client area, named "Form1", which calls `resized` with its new size.
QWidget* MakeClientArea(QWidget* parent, std::function<void(QSize)> resized);
/// A raw-frame view: fixed-pitch bold text, no wrapping, no undo history.
QPlainTextEdit* MakeView(QWidget* parent, const char* name);
/// A read-only box without frame on the window grey (status line, record counter).
QLineEdit* MakeFlatBox(QWidget* parent, const char* name);

/// The client area at its layout's size: 12255 x 11970 twips.
QSize ClientLayoutSize();
/// The smallest client area: the chart frame shrunk to its least height.
QSize ClientLayoutMinimum();

/// What a part's rectangle is measured from.
enum class LayoutOrigin { kClient, kTabPage, kChartFrame };

/// How a part follows a client area that is dw wider and dh higher than the layout (dw never
/// below 0; dh below 0 down to the chart frame's least height).
struct LayoutFollow {
  bool wider = false;   // width + dw
  bool higher = false;  // height + dh
  bool right = false;   // left + dw
  bool down = false;    // top + dh
};

struct LayoutPart {
  const char* objectName;
  LayoutOrigin origin;
  int left, top, width, height;  // twips
  LayoutFollow follow;
};

/// The parts laid out by twips, found by their object names.
const std::array<LayoutPart, 18>& ClientLayoutParts();

/// The rectangle of `part` in a client area of `size`, in pixels of its parent.
QRect PartRect(const LayoutPart& part, QSize size);

/// Places every part of the table that `client` holds, found by object name once; call
/// again on every resize.
class ClientLayout {
 public:
  /// Looks the parts up under `client`; parts it does not hold are left out.
  void Attach(QWidget* client);
  void Apply(QSize size) const;

 private:
  std::array<QWidget*, 18> widgets_{};
};

}  // namespace kestrova
