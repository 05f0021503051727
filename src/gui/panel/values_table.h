// SPDX-License-Identifier: GPL-3.0-or-later
// The "Values" panel: every parameter of the record the panel shows, in a table that a filter
// narrows, with the whole value text that the narrow value boxes cut.
#pragma once

#include <QWidget>
#include <functional>

#include "limits/limit_mark.h"

class QAction;
class QCheckBox;
class QLineEdit;
class QTableView;

namespace kestrova {

class ParameterPanel;
class ValuesFilterModel;
class ValuesModel;

class ValuesTable : public QWidget {
  Q_OBJECT

 public:
  /// Columns of the table: what a reader looks for first, the key for data tools last. The
  /// state column is there only while limits are in use, and stands beside the value.
  enum Column { kCaption, kValue, kUnit, kType, kKey, kState, kColumnCount };

  /// Reads the value texts from `panel`: what its boxes show, as the satellite sent it.
  explicit ValuesTable(const ParameterPanel& panel, QWidget* parent = nullptr);
  ~ValuesTable() override;

  /// The value boxes changed (another record, a load).
  void Refresh();
  /// Makes the row of parameter `index` the current one, without choosing it again.
  void SetSelectedParameter(int index);
  /// The selected rows as lines of tab-separated cells, in the order shown.
  QString SelectedRowsText() const;
  void CopySelectedRows();

  /// Where the limit states of the record shown come from; without a source (as at start)
  /// the table has no state column and no "only out of limits" filter.
  void SetLimitSource(std::function<const LimitMark&(int index)> source);

  QTableView* View() const { return view_; }
  QLineEdit* Filter() const { return filter_; }
  QCheckBox* OutOfLimitsOnly() const { return outOfLimitsOnly_; }
  /// The parameter index of row `row` as shown (after filtering), or -1.
  int ParameterAt(int row) const;

 signals:
  /// The user chose a parameter by clicking its row or pressing Enter on it.
  void ParameterChosen(int index);

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  ValuesModel* model_;
  ValuesFilterModel* proxy_;
  QLineEdit* filter_;
  QCheckBox* outOfLimitsOnly_;
  QTableView* view_;
  QAction* copy_;
  Qt::KeyboardModifiers pressModifiers_;  // of the last mouse press on the rows
};

}  // namespace kestrova
