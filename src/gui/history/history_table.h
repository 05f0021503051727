// SPDX-License-Identifier: GPL-3.0-or-later
// The History view's table: the beacons of one type of the range, with the columns the user
// chose, read page by page as the table scrolls, so that a range of years opens at once.
#pragma once

#include <QAbstractTableModel>
#include <QWidget>
#include <string>
#include <vector>

#include "history/history_range.h"
#include "history/history_store.h"

class QComboBox;
class QLabel;
class QTableView;
class QToolButton;

namespace kestrova {

class HistoryTableModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  /// Rows read at a time.
  static constexpr int kPage = 500;

  using QAbstractTableModel::QAbstractTableModel;

  /// The beacons of `type` of one spacecraft in `range`, columns rx_time_utc and `columns`
  /// (parameters of that type); the first page is read at once.
  void SetQuery(HistoryStore* store, std::string spacecraft, int type, std::vector<int> columns,
                HistoryRange range, char decimalSeparator);
  /// How many beacons the range holds; -1 when the history could not be read.
  std::int64_t Total() const { return total_; }
  const HistoryBeacon& Beacon(int row) const { return rows_[static_cast<std::size_t>(row)]; }

  int rowCount(const QModelIndex& parent) const override;
  int columnCount(const QModelIndex& parent) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  bool canFetchMore(const QModelIndex& parent) const override;
  void fetchMore(const QModelIndex& parent) override;

 private:
  HistoryStore* store_ = nullptr;
  std::string spacecraft_;
  int type_ = 0;
  std::vector<int> columns_;
  HistoryRange range_;
  char decimalSeparator_ = '.';
  std::vector<HistoryBeacon> rows_;
  std::int64_t total_ = 0;
  bool exhausted_ = true;
};

class HistoryTable : public QWidget {
  Q_OBJECT

 public:
  explicit HistoryTable(QWidget* parent = nullptr);

  /// Shows the beacons of the range; `preferredType` (the charted parameter's) chosen while
  /// the user has not chosen another.
  void Show(HistoryStore* store, const std::string& spacecraft, HistoryRange range,
            int preferredType, char decimalSeparator);
  int Type() const;
  void SetType(int type);
  /// The parameters shown as columns, in index order.
  std::vector<int> Columns() const;
  /// Shows `columns` (of the table's type) only.
  void SetColumns(const std::vector<int>& columns);

  QTableView* View() const { return view_; }
  HistoryTableModel* Model() const { return model_; }

 signals:
  /// The user chose a beacon's row (a double-click or Enter): its frame.
  void BeaconChosen(std::int64_t frameId);

 private:
  void Requery();
  void FillColumnMenu();
  void SyncChecks();

  QComboBox* typeBox_;
  QToolButton* columnsButton_;
  QLabel* countLabel_;
  QTableView* view_;
  HistoryTableModel* model_;
  HistoryStore* store_ = nullptr;
  std::string spacecraft_;
  HistoryRange range_;
  char decimalSeparator_ = '.';
  bool typeChosen_ = false;
  std::vector<bool> hidden_;  // per parameter index: a column the user took away
};

}  // namespace kestrova
