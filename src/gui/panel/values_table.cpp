// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/values_table.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "panel/parameter_panel.h"
#include "telemetry/parameter_catalogue.h"
#include "views/row_table.h"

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
    if (parent.isValid()) return 0;
    return limits_ ? ValuesTable::kColumnCount : ValuesTable::kState;
  }

  // The limit states, or none: the state column comes and goes with them.
  void SetLimitSource(std::function<const LimitMark&(int)> source) {
    beginResetModel();
    limits_ = std::move(source);
    endResetModel();
  }
  bool HasLimits() const { return static_cast<bool>(limits_); }
  LimitState StateOf(int row) const { return limits_ ? limits_(row).state : LimitState::kNoLimit; }

  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid()) return {};
    if (index.column() == ValuesTable::kState) return StateData(index.row(), role);
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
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
                                          QT_TR_NOOP("Unit"),    QT_TR_NOOP("Type"),
                                          QT_TR_NOOP("Key"),     QT_TR_NOOP("State")};
    return section >= 0 && section < columnCount({}) ? tr(kTitles[section]) : QVariant();
  }

  void ValuesChanged() {
    emit dataChanged(index(0, ValuesTable::kValue),
                     index(kParameterCount - 1, columnCount({}) - 1));
  }

 private:
  // The state in words (it must not need colour to be read), on a tint of its colour.
  QVariant StateData(int row, int role) const {
    if (!limits_) return {};
    const LimitMark& mark = limits_(row);
    switch (role) {
      case Qt::DisplayRole:
        return LimitStateWord(mark.state);
      case Qt::ToolTipRole:
        return mark.tip;
      case Qt::BackgroundRole:
        return mark.state == LimitState::kNoLimit ? QVariant()
                                                  : QVariant(LimitStateTint(mark.state));
      case Qt::ForegroundRole:
        return mark.state == LimitState::kNoLimit ? QVariant() : QVariant(QColor(Qt::black));
      default:
        return {};
    }
  }

  const ParameterPanel& panel_;
  std::function<const LimitMark&(int)> limits_;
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
  void SetOutOfLimitsOnly(bool only) {
    outOfLimitsOnly_ = only;
    invalidateFilter();
  }
  bool OutOfLimitsOnly() const { return outOfLimitsOnly_; }

 protected:
  bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
    if (outOfLimitsOnly_) {
      const LimitState state = static_cast<const ValuesModel*>(sourceModel())->StateOf(row);
      if (state != LimitState::kYellow && state != LimitState::kRed) return false;
    }
    if (text_.isEmpty()) return true;
    for (int column : {ValuesTable::kKey, ValuesTable::kCaption, ValuesTable::kUnit}) {
      const QString cell = sourceModel()->index(row, column, parent).data().toString();
      if (cell.contains(text_, Qt::CaseInsensitive)) return true;
    }
    return false;
  }

 private:
  QString text_;
  bool outOfLimitsOnly_ = false;
};

ValuesTable::ValuesTable(const ParameterPanel& panel, QWidget* parent)
    : QWidget(parent),
      model_(new ValuesModel(panel, this)),
      proxy_(new ValuesFilterModel(this)),
      filter_(new QLineEdit(this)),
      outOfLimitsOnly_(new QCheckBox(tr("Only out of limits"), this)),
      view_(new QTableView(this)),
      copy_(new QAction(tr("&Copy"), this)) {
  proxy_->setSourceModel(model_);
  filter_->setObjectName("valuesFilter");
  filter_->setPlaceholderText(tr("Filter by key, caption or unit"));
  filter_->setClearButtonEnabled(true);
  connect(filter_, &QLineEdit::textChanged, proxy_, &ValuesFilterModel::SetText);
  outOfLimitsOnly_->setObjectName("valuesOutOfLimitsOnly");
  outOfLimitsOnly_->setToolTip(tr("List only the parameters that are yellow or red"));
  outOfLimitsOnly_->hide();  // until limits are in use
  connect(outOfLimitsOnly_, &QCheckBox::toggled, proxy_, &ValuesFilterModel::SetOutOfLimitsOnly);

  view_->setObjectName("valuesTable");
  view_->setModel(proxy_);
  SetUpRowTable(view_);
  view_->setAlternatingRowColors(true);
  view_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  view_->horizontalHeader()->setStretchLastSection(true);
  // A plain click charts the row's parameter; Shift- and Ctrl-clicks only extend the
  // selection, which Ctrl+C copies.
  connect(view_, &QTableView::clicked, this, [this](const QModelIndex& index) {
    if (pressModifiers_ & (Qt::ShiftModifier | Qt::ControlModifier)) return;
    if (const int p = ParameterAt(index.row()); p >= 0) emit ParameterChosen(p);
  });
  connect(view_, &QTableView::activated, this, [this](const QModelIndex& index) {
    if (const int p = ParameterAt(index.row()); p >= 0) emit ParameterChosen(p);
  });

  view_->viewport()->installEventFilter(this);

  copy_->setObjectName("copyValues");
  copy_->setShortcut(QKeySequence::Copy);
  copy_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  connect(copy_, &QAction::triggered, this, &ValuesTable::CopySelectedRows);
  view_->addAction(copy_);
  view_->setContextMenuPolicy(Qt::ActionsContextMenu);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  auto* filters = new QHBoxLayout();
  filters->addWidget(filter_, 1);
  filters->addWidget(outOfLimitsOnly_);
  layout->addLayout(filters);
  layout->addWidget(view_);
}

void ValuesTable::SetLimitSource(std::function<const LimitMark&(int index)> source) {
  const bool shown = static_cast<bool>(source);
  if (!shown) outOfLimitsOnly_->setChecked(false);
  model_->SetLimitSource(std::move(source));
  outOfLimitsOnly_->setVisible(shown);
  // Beside the value it belongs to; the others keep their order.
  if (shown)
    view_->horizontalHeader()->moveSection(view_->horizontalHeader()->visualIndex(kState), kUnit);
}

ValuesTable::~ValuesTable() = default;

bool ValuesTable::eventFilter(QObject* watched, QEvent* event) {
  if (watched == view_->viewport() && event->type() == QEvent::MouseButtonPress) {
    pressModifiers_ = static_cast<QMouseEvent*>(event)->modifiers();
  }
  return QWidget::eventFilter(watched, event);
}

void ValuesTable::Refresh() {
  // A hidden table is brought up to date when it is shown.
  if (!isVisible()) return;
  model_->ValuesChanged();
  // Which rows are out of limits changes with the record shown.
  if (proxy_->OutOfLimitsOnly()) proxy_->SetOutOfLimitsOnly(true);
}

void ValuesTable::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  model_->ValuesChanged();
  if (proxy_->OutOfLimitsOnly()) proxy_->SetOutOfLimitsOnly(true);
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
  // A row already among the selected ones keeps the others selected with it.
  const bool selected = view_->selectionModel()->isRowSelected(shown.row(), {});
  view_->selectionModel()->setCurrentIndex(
      shown, selected ? QItemSelectionModel::NoUpdate
                      : QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  view_->scrollTo(shown);
}

QString ValuesTable::SelectedRowsText() const {
  QModelIndexList rows = view_->selectionModel()->selectedRows();
  std::sort(rows.begin(), rows.end(),
            [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
  QStringList lines;
  const QHeaderView* header = view_->horizontalHeader();
  for (const QModelIndex& row : rows) {
    QStringList cells;
    // In the order the columns are shown.
    for (int v = 0; v < proxy_->columnCount(); ++v) {
      cells << proxy_->index(row.row(), header->logicalIndex(v)).data().toString();
    }
    lines << cells.join('\t');
  }
  return lines.isEmpty() ? QString() : lines.join('\n') + '\n';
}

void ValuesTable::CopySelectedRows() {
  const QString text = SelectedRowsText();
  if (!text.isEmpty()) QApplication::clipboard()->setText(text);
}

}  // namespace kestrova
