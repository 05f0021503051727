// SPDX-License-Identifier: GPL-3.0-or-later
// The "Alarms" panel: the parameters that are yellow or red now, the most severe and newest
// first, with what they crossed, since when and how often; the operator acknowledges them
// here. It shows what it is given and tells what the user asked for; it keeps nothing.
#pragma once

#include <QWidget>
#include <vector>

#include "limits/limit_monitor.h"
#include "limits/limits_controller.h"

class QLabel;
class QPushButton;
class QTableView;

namespace kestrova {

class AlarmsModel;

class AlarmsPanel : public QWidget {
  Q_OBJECT

 public:
  enum Column {
    kState,
    kSpacecraft,
    kKey,
    kCaption,
    kValue,
    kLimit,
    kFirst,
    kLast,
    kCount,
    kAcknowledged,
    kColumnCount
  };

  explicit AlarmsPanel(QWidget* parent = nullptr);
  ~AlarmsPanel() override;

  /// The alarms to list, in the order given; the rows selected stay selected.
  void SetAlarms(std::vector<Alarm> alarms);
  /// Without limits the panel says so instead of listing nothing.
  void SetLimitsFile(const QString& path);
  void SetDecimalSeparator(char separator) { separator_ = separator; }

  QTableView* View() const { return view_; }
  /// The alarm of row `row`.
  const Alarm& AlarmAt(int row) const;
  int RowCount() const;
  std::vector<AlarmKey> SelectedAlarms() const;

  /// A few rows high: the window's panel and chart keep their room under it.
  QSize sizeHint() const override { return {760, 170}; }

 signals:
  void AcknowledgeRequested(const std::vector<AlarmKey>& alarms);
  void AcknowledgeAllRequested();
  /// A row was double-clicked (or Enter pressed on it): show that parameter.
  void ParameterChosen(int index);

 private:
  void UpdateSummary();

  AlarmsModel* model_;
  QTableView* view_;
  QLabel* summary_;
  QPushButton* acknowledge_;
  QPushButton* acknowledgeAll_;
  QString file_;
  char separator_ = '.';
};

}  // namespace kestrova
