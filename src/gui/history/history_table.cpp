// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/history_table.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QSignalBlocker>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "telemetry/parameter_catalogue.h"
#include "telemetry/value_text.h"
#include "text/date_time.h"
#include "text/number_text.h"
#include "views/row_table.h"

namespace kestrova {

// Replaces the whole query inside a model reset, so attached views drop every old row at once. The
// count is read first and decides whether paging starts: a failed count becomes -1 through
// value_or, and both -1 and 0 leave exhausted_ true, so no page is ever read. Example:
// CountBeacons fails, total_ is -1, the table stays empty and Requery shows that the history
// cannot be read.
void HistoryTableModel::SetQuery(HistoryStore* store, std::string spacecraft, int type,
                                 std::vector<int> columns, HistoryRange range,
                                 char decimalSeparator) {
  beginResetModel();
  store_ = store;
  spacecraft_ = std::move(spacecraft);
  type_ = type;
  columns_ = std::move(columns);
  range_ = range;
  decimalSeparator_ = decimalSeparator;
  rows_.clear();
  total_ = 0;
  exhausted_ = true;
  // Without an open store, a type of at least 1 and a spacecraft, total_ stays 0 and the model
  // shows no rows.
  if (store_ && store_->IsOpen() && type_ >= 1 && !spacecraft_.empty()) {
    total_ = store_->CountBeacons(spacecraft_, type_, range_.fromMs, range_.toMs).value_or(-1);
    exhausted_ = total_ <= 0;
  }
  endResetModel();
  // The first page is read only after endResetModel, so it reaches the views as an ordinary row
  // insertion and is not nested inside the reset.
  if (canFetchMore({})) fetchMore({});
}

int HistoryTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int HistoryTableModel::columnCount(const QModelIndex& parent) const {
  // One column more than columns_: column 0 is the receive time, and parameter k sits in column k
  // + 1.
  return parent.isValid() ? 0 : static_cast<int>(columns_.size()) + 1;
}

QVariant HistoryTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || role != Qt::DisplayRole) return {};
  // The row is assumed to lie within rows_, because views only ask for rows below rowCount.
  const HistoryBeacon& b = rows_[static_cast<std::size_t>(index.row())];
  if (index.column() == 0) {
    // A beacon without a receive time shows an empty time cell.
    return b.rxTimeMs ? QString::fromStdString(IsoUtcText(*b.rxTimeMs, true)) : QString();
  }
  const auto k = static_cast<std::size_t>(index.column() - 1);
  // A value list shorter than the columns, or a value that is absent, gives an empty cell, not an
  // error.
  if (k >= b.values.size() || !b.values[k]) return QString();
  return QString::fromStdString(ValueText(columns_[k], *b.values[k], decimalSeparator_));
}

QVariant HistoryTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // Only horizontal headers are supplied; every vertical role returns an empty variant.
  if (orientation != Qt::Horizontal) return {};
  if (section == 0) {
    if (role == Qt::DisplayRole) return QStringLiteral("rx_time_utc");
    if (role == Qt::ToolTipRole) return tr("receive time, UTC");
    return {};
  }
  const auto k = static_cast<std::size_t>(section - 1);
  if (k >= columns_.size()) return {};
  const ParameterInfo& p = Parameter(columns_[k]);
  if (role == Qt::DisplayRole) return QString::fromUtf8(p.key);
  if (role == Qt::ToolTipRole) {
    // Example tooltip: a caption followed by its unit in parentheses, or the caption alone when
    // the unit is empty.
    return p.unit.empty() ? QString::fromUtf8(p.caption)
                          : QString::fromUtf8(p.caption) + " (" + QString::fromUtf8(p.unit) + ")";
  }
  return {};
}

bool HistoryTableModel::canFetchMore(const QModelIndex& parent) const {
  // The table is flat, so only the invisible root can fetch more.
  return !parent.isValid() && !exhausted_;
}

// The next page: the rows after the last one read.
void HistoryTableModel::fetchMore(const QModelIndex& parent) {
  if (parent.isValid() || exhausted_ || !store_) return;
  // Each page uses the same query as the count, limited to kPage rows.
  HistoryQuery query{spacecraft_, range_.fromMs, range_.toMs, {type_}, columns_};
  HistoryPage page;
  page.limit = kPage;
  // The page resumes after the key of the last row held, receive time and frame id, so no offset
  // is needed. The first page has no such key.
  if (!rows_.empty()) page.after = HistoryRowKey{rows_.back().rxTimeMs, rows_.back().frameId};
  std::vector<HistoryBeacon> next;
  const bool ok = store_->ForEachBeacon(
      query, [&](const HistoryBeacon& b) { next.push_back(b); }, page);
  // A short page means the end was reached, and a failed read also ends paging, so it is not
  // retried on every scroll. Example: 1200 beacons come as 500, 500 and 200, and the 200 ends it.
  // With exactly 1000, a third read returns nothing and returns early below.
  if (!ok || next.size() < static_cast<std::size_t>(kPage)) exhausted_ = true;
  if (next.empty()) return;
  const int first = static_cast<int>(rows_.size());
  // The new rows follow the old ones. Example: after 500 rows, a page of 200 inserts rows 500 to
  // 699.
  beginInsertRows({}, first, first + static_cast<int>(next.size()) - 1);
  rows_.insert(rows_.end(), std::make_move_iterator(next.begin()),
               std::make_move_iterator(next.end()));
  endInsertRows();
}

// hidden_ has one flag per parameter of every type, all false, so each column shows until the user
// takes it away. The flags survive type changes.
HistoryTable::HistoryTable(QWidget* parent)
    : QWidget(parent),
      typeBox_(new QComboBox(this)),
      columnsButton_(new QToolButton(this)),
      countLabel_(new QLabel(this)),
      view_(new QTableView(this)),
      model_(new HistoryTableModel(this)),
      hidden_(kParameterCount, false) {
  typeBox_->setObjectName("historyTableType");
  // Each entry carries its type number as item data, which Type() and findData read back.
  for (int type = 1; type <= kBeaconTypeCount; ++type) {
    typeBox_->addItem(tr("beacon type %1").arg(type), type);
  }
  // activated comes only from the user. typeChosen_ then stops Show from imposing the charted
  // parameter's type, and the menu is rebuilt for the new type's parameters.
  connect(typeBox_, &QComboBox::activated, this, [this] {
    typeChosen_ = true;
    FillColumnMenu();
    Requery();
  });
  columnsButton_->setObjectName("historyTableColumns");
  columnsButton_->setText(tr("Columns"));
  columnsButton_->setPopupMode(QToolButton::InstantPopup);
  // The menu belongs to the button; FillColumnMenu empties and refills it for each type.
  columnsButton_->setMenu(new QMenu(columnsButton_));
  countLabel_->setObjectName("historyTableCount");

  view_->setObjectName("historyTable");
  view_->setModel(model_);
  SetUpRowTable(view_);
  view_->setAlternatingRowColors(true);
  view_->horizontalHeader()->setDefaultSectionSize(110);
  // The receive time whole; a reset of the model gives every column the default width again.
  connect(model_, &QAbstractItemModel::modelReset, this, [this] {
    // The width fits a full receive-time text in the view's font, plus 12 pixels of margin.
    view_->setColumnWidth(0,
                          view_->fontMetrics().horizontalAdvance("0000-00-00T00:00:00.000Z") + 12);
  });
  connect(view_, &QTableView::activated, this, [this](const QModelIndex& index) {
    if (index.isValid()) emit BeaconChosen(model_->Beacon(index.row()).frameId);
  });

  auto* bar = new QHBoxLayout();
  bar->setContentsMargins(0, 0, 0, 0);
  bar->addWidget(typeBox_);
  bar->addWidget(columnsButton_);
  bar->addWidget(countLabel_, 1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addLayout(bar);
  layout->addWidget(view_);
  // The menu is filled for the type first selected, the first entry, before any Show.
  FillColumnMenu();
}

void HistoryTable::Show(HistoryStore* store, const std::string& spacecraft, HistoryRange range,
                        int preferredType, char decimalSeparator) {
  store_ = store;
  spacecraft_ = spacecraft;
  range_ = range;
  decimalSeparator_ = decimalSeparator;
  // The charted parameter's type applies only until the user picks a type; 0, for no charted
  // parameter, leaves the type as it is.
  if (!typeChosen_ && preferredType >= 1) {
    typeBox_->setCurrentIndex(typeBox_->findData(preferredType));
    FillColumnMenu();
  }
  // The query runs again on every Show, even with an unchanged scope, so new beacons appear.
  Requery();
}

int HistoryTable::Type() const { return typeBox_->currentData().toInt(); }

void HistoryTable::SetType(int type) {
  // An unknown type falls back to the first entry: findData gives -1, and max makes it 0.
  typeBox_->setCurrentIndex(std::max(typeBox_->findData(type), 0));
  typeChosen_ = true;
  FillColumnMenu();
  Requery();
}

std::vector<int> HistoryTable::Columns() const {
  std::vector<int> columns;
  // Only parameters in the current type's index range are considered, in ascending index order.
  const ParameterRange g = ParameterRangeOf(Type());
  for (int i = g.first; i <= g.last; ++i) {
    if (!hidden_[static_cast<std::size_t>(i)]) columns.push_back(i);
  }
  return columns;
}

void HistoryTable::SetColumns(const std::vector<int>& columns) {
  const ParameterRange g = ParameterRangeOf(Type());
  // Only flags inside the current type's range are set; other types' flags and indices outside the
  // range are left alone.
  for (int i = g.first; i <= g.last; ++i) {
    hidden_[static_cast<std::size_t>(i)] =
        std::find(columns.begin(), columns.end(), i) == columns.end();
  }
  // The menu checks are brought in line before the query, so they show what the table shows.
  SyncChecks();
  Requery();
}

void HistoryTable::SyncChecks() {
  for (QAction* a : columnsButton_->menu()->actions()) {
    const QVariant index = a->property("parameter");
    // The All, None and separator entries carry no parameter property and are skipped.
    if (!index.isValid()) continue;
    // Blocking toggled stops each changed check from running its own Requery.
    const QSignalBlocker block(a);
    a->setChecked(!hidden_[static_cast<std::size_t>(index.toInt())]);
  }
}

// One checkable entry per parameter of the type, and all or none at once.
void HistoryTable::FillColumnMenu() {
  QMenu* menu = columnsButton_->menu();
  // The previous type's entries are removed before the current type's are added.
  menu->clear();
  const ParameterRange g = ParameterRangeOf(Type());
  QAction* all = menu->addAction(tr("All"));
  // The range g is captured when the menu is built; the menu is rebuilt whenever the type changes,
  // so g matches the shown type.
  connect(all, &QAction::triggered, this, [this, g] {
    for (int i = g.first; i <= g.last; ++i) hidden_[static_cast<std::size_t>(i)] = false;
    SyncChecks();
    Requery();
  });
  QAction* none = menu->addAction(tr("None"));
  connect(none, &QAction::triggered, this, [this, g] {
    for (int i = g.first; i <= g.last; ++i) hidden_[static_cast<std::size_t>(i)] = true;
    SyncChecks();
    Requery();
  });
  menu->addSeparator();
  for (int i = g.first; i <= g.last; ++i) {
    const ParameterInfo& p = Parameter(i);
    QAction* a = menu->addAction(QString::fromUtf8(p.key) + "  " + QString::fromUtf8(p.caption));
    a->setCheckable(true);
    a->setChecked(!hidden_[static_cast<std::size_t>(i)]);
    // The parameter index, which SyncChecks reads to find the flag each entry mirrors.
    a->setProperty("parameter", i);
    connect(a, &QAction::toggled, this, [this, i](bool on) {
      // A check the user clears hides that column and rereads the table without it.
      hidden_[static_cast<std::size_t>(i)] = !on;
      Requery();
    });
  }
}

void HistoryTable::Requery() {
  // The model always gets the widget's current scope, type and visible columns; it counts and
  // reads the first page at once.
  model_->SetQuery(store_, spacecraft_, Type(), Columns(), range_, decimalSeparator_);
  const std::int64_t total = model_->Total();
  // A negative total stands for a failed count, and any other total is shown as a count of the
  // type's beacons.
  countLabel_->setText(total < 0 ? tr("the history cannot be read")
                                 : QString::fromStdString(CountText(total, "beacon", "beacons")) +
                                       tr(" of this type in the range"));
}

}  // namespace kestrova
