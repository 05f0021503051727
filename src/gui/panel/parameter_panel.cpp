// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/parameter_panel.h"

#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include "panel/twips.h"
#include "presentation/panel_layout.h"
#include "telemetry/value_text.h"

namespace kestrova {

namespace {

constexpr QRgb kGrey = qRgb(240, 240, 240);
constexpr QRgb kWhite = qRgb(255, 255, 255);
// Unit labels are wider than their 375 twips so that "deg/s" is not cut; the gap to the
// next column leaves room for it.
constexpr int kUnitLabelShownWidth = 600;

void SetBackground(QWidget* w, QRgb colour) {
  QPalette p = w->palette();
  p.setColor(QPalette::Base, QColor::fromRgb(colour));
  w->setPalette(p);
}

}  // namespace

ParameterPanel::ParameterPanel(QWidget* obcAdcsPage, QWidget* epsPage, QWidget* gssbPage,
                               QWidget* window)
    : QObject(window), group_(new QButtonGroup(this)) {
  group_->setExclusive(true);
  // Ten-digit counters must fit the narrow value boxes.
  QFont valueFont = window->font();
  valueFont.setPointSizeF(7);
  for (int i = 0; i < kParameterCount; ++i) {
    const ParameterPlacement at = PlacementOf(i);
    QWidget* parent = window;
    int top = at.top;
    switch (at.tab) {
      case Tab::kObcAdcs:
        parent = obcAdcsPage;
        break;
      case Tab::kEps:
        parent = epsPage;
        break;
      case Tab::kGssbTtcTemps:
        parent = gssbPage;
        break;
      case Tab::kHidden:
        break;
    }
    if (at.tab != Tab::kHidden) top -= kTabRowTwips;

    auto* selector = new QRadioButton(parent);
    selector->setObjectName(QStringLiteral("Option1_%1").arg(i));
    selector->setGeometry(TwipRect(at.left, top, kSelectorWidth, kSelectorHeight));
    auto* value = new QLineEdit(parent);
    value->setObjectName(QStringLiteral("Text1_%1").arg(i));
    value->setReadOnly(true);
    value->setGeometry(TwipRect(at.left + kValueBoxOffset, top, kValueBoxWidth, kValueBoxHeight));
    value->setTextMargins(0, 0, 0, 0);
    value->setFont(valueFont);
    SetBackground(value, kGrey);
    auto* unit = new QLabel(parent);
    unit->setObjectName(QStringLiteral("Label2_%1").arg(i));
    unit->setGeometry(
        TwipRect(at.left + kUnitLabelOffset, top, kUnitLabelShownWidth, kUnitLabelHeight));
    if (at.tab == Tab::kHidden) {
      selector->hide();
      value->hide();
      unit->hide();
    }
    group_->addButton(selector, i);
    selectors_[i] = selector;
    valueBoxes_[i] = value;
    unitLabels_[i] = unit;
  }
  connect(group_, &QButtonGroup::idClicked, this, &ParameterPanel::Clicked);
}

void ParameterPanel::InitParameterCatalogue() {
  for (int i = 0; i < kParameterCount; ++i) {
    selectors_[i]->setText(QString::fromUtf8(Parameter(i).caption));
  }
  for (int i = 0; i < kParameterCount; ++i) {
    if (!Parameter(i).unit.empty()) unitLabels_[i]->setText(QString::fromUtf8(Parameter(i).unit));
  }
}

void ParameterPanel::ClearValues() {
  for (QLineEdit* box : valueBoxes_) box->clear();
  for (QString& text : sentTexts_) text.clear();
}

QString ParameterPanel::SentText(int index) const {
  if (index < 0 || index >= kParameterCount || valueBoxes_[index]->text().isEmpty()) return {};
  return sentTexts_[index];
}

QStringList ParameterPanel::ValueTexts() const {
  QStringList texts;
  texts.reserve(kParameterCount);
  for (const QLineEdit* box : valueBoxes_) texts.push_back(box->text());
  return texts;
}

QStringList ParameterPanel::TlmTexts(const RecordSelection& selection, int n,
                                     char decimalSeparator) const {
  static const TelemetryRecord kEmpty{};
  QStringList texts = ValueTexts();
  const auto records = selection.RecordsAt(n);
  for (int i = 0; i < kParameterCount; ++i) {
    const int type = BeaconTypeOf(i);
    const TelemetryRecord* record = records[type];
    if (!record && selection.All()) record = selection.Store(type).Slot(n);  // its empty slot
    if (!record && !selection.All()) record = &kEmpty;
    if (record) texts[i] = QString::fromLatin1(FormatValue(i, record->Values[i], decimalSeparator));
  }
  return texts;
}

void ParameterPanel::MarkSelection(int index) {
  // The group is exclusive; to unmark the others it must let go for a moment.
  group_->setExclusive(false);
  for (int i = 0; i < kParameterCount; ++i) {
    if (i == index) continue;
    SetBackground(valueBoxes_[i], kWhite);
    selectors_[i]->setChecked(false);
  }
  group_->setExclusive(true);
}

void ParameterPanel::ShowValues(const RecordSelection& selection, int n, char decimalSeparator) {
  const auto records = selection.RecordsAt(n);
  for (int i = 0; i < kParameterCount; ++i) {
    const int type = BeaconTypeOf(i);
    const TelemetryRecord* record = records[type];
    QLineEdit* box = valueBoxes_[i];
    // All records: a slot beyond the store's capacity changes nothing.
    if (!record && selection.All() && !selection.Store(type).Slot(n)) continue;
    if (!record) {  // no such record of this type: nothing to show
      box->clear();
      box->setToolTip({});
      continue;
    }
    box->setText(QString::fromLatin1(FormatValue(i, record->Values[i], decimalSeparator)));
    sentTexts_[i] = QString::fromLatin1(ValueText(i, record->Values[i], decimalSeparator));
    box->setCursorPosition(0);  // a text wider than the box shows its beginning
    box->setToolTip(box->text());
  }
}

void ParameterPanel::ShowBeacon(int type, const std::vector<std::optional<double>>& values,
                                char decimalSeparator) {
  const ParameterRange g = ParameterRangeOf(type);
  for (int i = 0; i < kParameterCount; ++i) {
    QLineEdit* box = valueBoxes_[i];
    const std::size_t k = static_cast<std::size_t>(i - g.first);
    if (BeaconTypeOf(i) != type || k >= values.size() || !values[k]) {
      box->clear();
      box->setToolTip({});
      continue;
    }
    box->setText(QString::fromLatin1(FormatValue(i, *values[k], decimalSeparator)));
    sentTexts_[i] = QString::fromLatin1(ValueText(i, *values[k], decimalSeparator));
    box->setCursorPosition(0);
    box->setToolTip(box->text());
  }
}

}  // namespace kestrova
