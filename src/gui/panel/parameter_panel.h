// SPDX-License-Identifier: GPL-3.0-or-later
// The 187 parameter trios (selector, value box, unit label) on the tabs of the main window.
#pragma once

#include <QObject>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

#include "presentation/record_selection.h"
#include "telemetry/decoder_state.h"

class QButtonGroup;
class QLabel;
class QLineEdit;
class QRadioButton;
class QWidget;

namespace kestrova {

class ParameterPanel : public QObject {
  Q_OBJECT

 public:
  /// Places the controls on the three parameter tabs; the four parameters without a tab get
  /// controls on `window`, right of its visible area, that are never shown.
  ParameterPanel(QWidget* obcAdcsPage, QWidget* epsPage, QWidget* gssbPage, QWidget* window);

  QRadioButton* Selector(int index) const { return selectors_[index]; }
  QLineEdit* ValueBox(int index) const { return valueBoxes_[index]; }
  QLabel* UnitLabel(int index) const { return unitLabels_[index]; }
  QButtonGroup* Group() const { return group_; }

  /// Writes every selector's caption and every unit label's unit.
  void InitParameterCatalogue();
  /// Empties the 187 value boxes.
  void ClearValues();
  /// The texts of the 187 value boxes, in index order.
  QStringList ValueTexts() const;
  /// The 187 texts of a TLM file of record `n` of `selection`: what ShowValues puts in the
  /// value boxes for it, and for a type without that record the values of its empty slot, as
  /// kestrova-cli writes them. Read from the stores, not the boxes, which may show a beacon
  /// of the history instead.
  QStringList TlmTexts(const RecordSelection& selection, int n, char decimalSeparator) const;
  /// The value box `index` shows, as the satellite sent it (ValueText: 18.9, 105.611626)
  /// rather than in the box's format; empty while the box is empty.
  QString SentText(int index) const;
  /// Every value box but `index` white and its selector unmarked.
  void MarkSelection(int index);
  /// Value box i shows Values(i) of record `n` of its beacon type as `selection` numbers them, in
  /// its format; empty when there is no such record. With all records, slots beyond a store's
  /// capacity change nothing.
  void ShowValues(const RecordSelection& selection, int n, char decimalSeparator);
  /// The value boxes of beacon type `type` show `values` (its parameters in index order,
  /// nullopt for none), the others nothing: one beacon of the history.
  void ShowBeacon(int type, const std::vector<std::optional<double>>& values,
                  char decimalSeparator);

 signals:
  /// A selector was clicked.
  void Clicked(int index);

 private:
  std::array<QRadioButton*, kParameterCount> selectors_{};
  std::array<QLineEdit*, kParameterCount> valueBoxes_{};
  std::array<QLabel*, kParameterCount> unitLabels_{};
  std::array<QString, kParameterCount> sentTexts_{};
  QButtonGroup* group_;
};

/// The top of a tab page inside the tab container, in twips: the tab row above it.
inline constexpr int kTabRowTwips = 360;

}  // namespace kestrova
