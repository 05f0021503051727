// SPDX-License-Identifier: GPL-3.0-or-later
// The limit state on the parameter panel: a frame drawn over each value box, leaving the
// box's own grey or white as it is. The frames differ in colour and also in width and
// pattern, so that they tell the states apart without colour: green a thin line, yellow a
// dashed one, red a thick one, stale a dotted one; the box's tooltip says the state in words.
#pragma once

#include <QObject>
#include <array>

#include "limits/limit_mark.h"

namespace kestrova {

class ParameterPanel;
class ValueBoxFrame;

class ValueBoxMarks : public QObject {
  Q_OBJECT

 public:
  explicit ValueBoxMarks(ParameterPanel& panel, QObject* parent = nullptr);

  /// Shows `marks` on the boxes; each box's tooltip becomes its text and the mark's
  /// sentence. A box without a mark looks as it does without limits.
  void Show(const LimitMarks& marks);
  /// Takes every mark away; the tooltips are the boxes' texts again.
  void Clear();

  /// The state a box shows (tests).
  LimitState Shown(int index) const;

 private:
  ParameterPanel& panel_;
  std::array<ValueBoxFrame*, kParameterCount> frames_{};
};

}  // namespace kestrova
