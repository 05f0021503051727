// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/values_table.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLineEdit>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "panel/parameter_panel.h"
#include "telemetry/parameter_catalogue.h"

namespace kestrova {

// The 187 parameters; the values are read from the panel when the view asks, so the table
// never holds texts of its own that could fall behind. They are the values as sent (18.9),
// whole, where the boxes show the panel's format (18.90) cut to their width.
class ValuesModel : public QAbstractTableModel {
 public:
  ValuesModel(const ParameterPanel& panel, QObject* parent)
      : QAbstractTableModel(parent), panel_(panel) {}

  int rowCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : kParameterCount;
  }
  int columnCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : ValuesTable::kColumnCount;
  }

  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole)) return {};
    const ParameterInfo& p = Parameter(index.row());
    switch (index.column()) {
      case ValuesTable::kKey:
        return QString::fromUtf8(p.key);
      case ValuesTable::kCaption:
        return QString::fromUtf8(p.caption);
      case ValuesTable::kValue:
        return panel_.SentText(index.row());
      case ValuesTable::kUnit:
        return QString::fromUtf8(p.unit);
      case ValuesTable::kType:
        return QString::number(p.type);
      default:
        return {};
    }
  }

  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    static const char* const kTitles[] = {QT_TR_NOOP("Caption"), QT_TR_NOOP("Value"),
                                          QT_TR_NOOP("Unit"), QT_TR_NOOP("Type"),
                                          QT_TR_NOOP("Key")};
    return section >= 0 && section < ValuesTable::kColumnCount ? tr(kTitles[section]) : QVariant();
  }

  void ValuesChanged() {
    emit dataChanged(index(0, ValuesTable::kValue),
                     index(kParameterCount - 1, ValuesTable::kValue));
  }

 private:
  const ParameterPanel& panel_;
};

// The filter looks at what names a parameter (key, caption, unit), not at its value, and
// takes what the user types as plain text.
class ValuesFilterModel : public QSortFilterProxyModel {
 public:
  using QSortFilterProxyModel::QSortFilterProxyModel;

  void SetText(const QString& text) {
    text_ = text;
    invalidateFilter();
  }

 protected:
  bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
    if (text_.isEmpty()) return true;
    for (int column : {ValuesTable::kKey, ValuesTable::kCaption, ValuesTable::kUnit}) {
      const QString cell = sourceModel()->index(row, column, parent).data().toString();
      if (cell.contains(text_, Qt::CaseInsensitive)) return true;
    }
    return false;
  }

 private:
  QString text_;
};

ValuesTable::ValuesTable(const ParameterPanel& panel, QWidget* parent)
    : QWidget(parent),
      model_(new ValuesModel(panel, this)),
      proxy_(new ValuesFilterModel(this)),
      filter_(new QLineEdit(this)),
      view_(new QTableView(this)),
      copy_(new QAction(tr("&Copy"), this)) {
  proxy_->setSourceModel(model_);
  filter_->setObjectName("valuesFilter");
  filter_->setPlaceholderText(tr("Filter by key, caption or unit"));
  filter_->setClearButtonEnabled(true);
  connect(filter_, &QLineEdit::textChanged, proxy_, &ValuesFilterModel::SetText);

  view_->setObjectName("valuesTable");
  view_->setModel(proxy_);
  view_->setSelectionBehavior(QAbstractItemView::SelectRows);
  view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view_->setWordWrap(false);
  view_->setAlternatingRowColors(true);
  view_->verticalHeader()->hide();
  view_->verticalHeader()->setDefaultSectionSize(view_->fontMetrics().height() + 4);
  view_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  view_->horizontalHeader()->setStretchLastSection(true);
  connect(view_, &QTableView::clicked, this, [this](const QModelIndex& index) {
    if (const int p = ParameterAt(index.row()); p >= 0) emit ParameterChosen(p);
  });
  connect(view_, &QTableView::activated, this, [this](const QModelIndex& index) {
    if (const int p = ParameterAt(index.row()); p >= 0) emit ParameterChosen(p);
  });

  copy_->setObjectName("copyValues");
  copy_->setShortcut(QKeySequence::Copy);
  copy_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  connect(copy_, &QAction::triggered, this, &ValuesTable::CopySelectedRows);
  view_->addAction(copy_);
  view_->setContextMenuPolicy(Qt::ActionsContextMenu);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(filter_);
  layout->addWidget(view_);
}

ValuesTable::~ValuesTable() = default;

void ValuesTable::Refresh() {
  // A hidden table is brought up to date when it is shown.
  if (isVisible()) model_->ValuesChanged();
}

void ValuesTable::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  model_->ValuesChanged();
}

int ValuesTable::ParameterAt(int row) const {
  const QModelIndex source = proxy_->mapToSource(proxy_->index(row, 0));
  return source.isValid() ? source.row() : -1;
}

void ValuesTable::SetSelectedParameter(int index) {
  if (index < 0 || index >= kParameterCount) return;
  const QModelIndex shown = proxy_->mapFromSource(model_->index(index, 0));
  if (!shown.isValid()) {
    view_->clearSelection();
    return;
  }
  view_->selectionModel()->setCurrentIndex(
      shown, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  view_->scrollTo(shown);
}

QString ValuesTable::SelectedRowsText() const {
  QModelIndexList rows = view_->selectionModel()->selectedRows();
  std::sort(rows.begin(), rows.end(),
            [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
  QStringList lines;
  for (const QModelIndex& row : rows) {
    QStringList cells;
    for (int c = 0; c < kColumnCount; ++c) cells << proxy_->index(row.row(), c).data().toString();
    lines << cells.join('\t');
  }
  return lines.isEmpty() ? QString() : lines.join('\n') + '\n';
}

void ValuesTable::CopySelectedRows() {
  const QString text = SelectedRowsText();
  if (!text.isEmpty()) QApplication::clipboard()->setText(text);
}

}  // namespace kestrova
