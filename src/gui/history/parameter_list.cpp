// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/parameter_list.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>
#include <vector>

#include "telemetry/parameter_catalogue.h"

namespace kestrova {

// Builds the filter box above the list and fills the list with one row per parameter, from index 0
// up to kParameterCount - 1. Each row keeps its parameter's index in Qt::UserRole, so the filter,
// Shown and SetCharted read the index from the row rather than assuming the row number.
ParameterList::ParameterList(QWidget* parent)
    : QWidget(parent), filter_(new QLineEdit(this)), list_(new QListWidget(this)) {
  filter_->setObjectName("historyParameterFilter");
  filter_->setPlaceholderText(tr("Find a parameter by key, caption or unit"));
  filter_->setClearButtonEnabled(true);
  connect(filter_, &QLineEdit::textChanged, this, &ParameterList::ApplyFilter);
  // Enter in the filter charts the first parameter it leaves.
  connect(filter_, &QLineEdit::returnPressed, this, [this] {
    // Shown follows the rows, so Enter picks the lowest index still visible. When the filter hides
    // every row, Enter does nothing. A Ctrl held at that moment makes the choice an overlay, as
    // with a click.
    const std::vector<int> shown = Shown();
    if (!shown.empty()) {
      emit Chosen(shown.front(),
                  QApplication::keyboardModifiers().testFlag(Qt::ControlModifier));
    }
  });

  list_->setObjectName("historyParameters");
  list_->setUniformItemSizes(true);
  for (int i = 0; i < kParameterCount; ++i) {
    const ParameterInfo& p = Parameter(i);
    QString text = QString::fromUtf8(p.caption);
    if (!p.unit.empty()) text += " (" + QString::fromUtf8(p.unit) + ")";
    // Each row has two lines: the caption with its unit in brackets (left out when the unit is
    // empty), then the key.
    auto* item = new QListWidgetItem(text + "\n" + QString::fromUtf8(p.key), list_);
    item->setData(Qt::UserRole, i);
    item->setToolTip(tr("%1, beacon type %2").arg(QString::fromUtf8(p.key)).arg(p.type));
  }
  // Clicking and activating a row share this handler. A null item is ignored, and Ctrl held during
  // the event asks for an overlay.
  const auto choose = [this](QListWidgetItem* item) {
    if (!item) return;
    emit Chosen(item->data(Qt::UserRole).toInt(),
                QApplication::keyboardModifiers().testFlag(Qt::ControlModifier));
  };
  connect(list_, &QListWidget::itemClicked, this, choose);
  connect(list_, &QListWidget::itemActivated, this, choose);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(filter_);
  layout->addWidget(list_);
}

// The rows were added in ascending index, so collecting the visible ones in row order gives the
// index order the header promises.
std::vector<int> ParameterList::Shown() const {
  std::vector<int> shown;
  for (int row = 0; row < list_->count(); ++row) {
    if (!list_->item(row)->isHidden()) shown.push_back(list_->item(row)->data(Qt::UserRole).toInt());
  }
  return shown;
}

void ParameterList::ApplyFilter(const QString& text) {
  // The typed text is trimmed first, and an empty result shows every row. Otherwise a row stays
  // visible when its key, caption or unit contains the text, ignoring case. For example, "v"
  // matches any parameter whose unit or caption holds a "v" or "V".
  const QString wanted = text.trimmed();
  for (int row = 0; row < list_->count(); ++row) {
    QListWidgetItem* item = list_->item(row);
    const ParameterInfo& p = Parameter(item->data(Qt::UserRole).toInt());
    const bool match = wanted.isEmpty() ||
                       QString::fromUtf8(p.key).contains(wanted, Qt::CaseInsensitive) ||
                       QString::fromUtf8(p.caption).contains(wanted, Qt::CaseInsensitive) ||
                       QString::fromUtf8(p.unit).contains(wanted, Qt::CaseInsensitive);
    item->setHidden(!match);
  }
}

// Bolds the rows whose index is in `indexes` and unbolds every other row. Calling this with an
// empty vector therefore clears all marks.
void ParameterList::SetCharted(const std::vector<int>& indexes) {
  for (int row = 0; row < list_->count(); ++row) {
    QListWidgetItem* item = list_->item(row);
    QFont font = item->font();
    const int index = item->data(Qt::UserRole).toInt();
    font.setBold(std::find(indexes.begin(), indexes.end(), index) != indexes.end());
    item->setFont(font);
  }
}

}  // namespace kestrova
