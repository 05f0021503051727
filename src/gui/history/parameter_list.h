// SPDX-License-Identifier: GPL-3.0-or-later
// Every parameter by key, caption and unit, narrowed by what the user types: a click charts
// one, a Ctrl-click lays it over the chart.
#pragma once

#include <QWidget>

class QLineEdit;
class QListWidget;

namespace kestrova {

class ParameterList : public QWidget {
  Q_OBJECT

 public:
  explicit ParameterList(QWidget* parent = nullptr);

  QLineEdit* Filter() const { return filter_; }
  QListWidget* List() const { return list_; }
  /// The parameters the filter leaves, in index order.
  std::vector<int> Shown() const;
  /// Marks the parameters charted.
  void SetCharted(const std::vector<int>& indexes);

 signals:
  /// A parameter was chosen; `overlay` when Ctrl was held.
  void Chosen(int index, bool overlay);

 private:
  void ApplyFilter(const QString& text);

  QLineEdit* filter_;
  QListWidget* list_;
};

}  // namespace kestrova
