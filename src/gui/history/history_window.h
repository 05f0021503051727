// SPDX-License-Identifier: GPL-3.0-or-later
// The History view: the whole record of one spacecraft in the history file, over any time
// range. A window beside the main one, with its own state: the spacecraft and range chosen,
// a chart of up to four parameters that zooms into finer data, a table of the range that
// exports as kestrova-cli history export does, and the beacon picked on the chart with its
// receptions. It follows new beacons as a live session or another program records them.
#pragma once

#include <QDateTime>
#include <QMainWindow>
#include <QString>
#include <QTimer>
#include <optional>
#include <string>
#include <vector>

#include "commands/chart_commands.h"
#include "history/history_export.h"
#include "history/history_range.h"
#include "history/history_store.h"

class QComboBox;
class QDateTimeEdit;
class QLabel;
class QPlainTextEdit;

namespace kestrova {

class HistoryCharts;
class HistoryTable;
class HistoryWatch;
class ParameterList;
class TelemetryChart;
struct Workspace;

class HistoryWindow : public QMainWindow {
  Q_OBJECT

 public:
  HistoryWindow(Workspace& workspace, QWidget* parent);
  ~HistoryWindow() override;

  /// The size the view asks for where the screen has room (FitOnScreen bounds it to the
  /// screen's).
  QSize sizeHint() const override { return {1200, 800}; }

  /// Reads the history at `path` with a connection of its own, for reading only; empty:
  /// none. A file that cannot be read yet is tried again when it changes.
  void SetHistoryPath(const QString& path);
  bool HistoryOpen() const;

  /// Shows `spacecraft` over the range chosen; one the history holds no beacon of is shown
  /// empty.
  void ShowSpacecraft(const std::string& spacecraft);
  /// A range counted back from the spacecraft's newest beacon, or everything.
  void ShowPreset(HistoryRangePreset preset);
  /// A range of receive times of the user's own.
  void ShowCustomRange(HistoryRange range);
  /// Where a load or a live session leaves the view: its spacecraft, and its span (a custom
  /// range) or, without one, the last pass; what it recorded is read with it.
  void ShowScope(const std::string& spacecraft, std::optional<HistoryRange> span);
  std::string Spacecraft() const;
  /// The range chosen (the whole of it, not a zoomed part).
  HistoryRange Range() const;

  /// Charts `index` alone or (`overlay`) beside those charted; false when an overlay is
  /// refused (the status bar says why).
  bool ChartParameter(int index, bool overlay);
  /// Whether the history holds beacons it did not when last read; if so they are read.
  bool CheckForNew();
  /// Asks for CheckForNew at the watch's pace (this program recorded something).
  void Poke();

  /// Shows the beacon of frame `frameId` with its receptions, and tells the main window.
  void ShowBeacon(std::int64_t frameId);
  /// Writes the table's beacons of the range shown (zoomed: the part in view) with its
  /// columns through the save dialog, as kestrova-cli history export writes them.
  void ExportRange(HistoryExportFormat format);
  /// Replaces the save dialog of every file this window writes (for tests).
  void SetFileChooser(SaveFileChooser chooser);

  TelemetryChart* Chart() const { return chart_; }
  HistoryCharts* Charts() const { return charts_; }
  HistoryTable* Table() const { return table_; }
  ParameterList* Parameters() const { return parameters_; }
  ChartCommands* ChartExports() const { return chartCommands_; }
  /// What the view says under the chart (counts, range) and over it when nothing is there.
  QString StatusText() const;
  QString NoDataText() const;
  QString BeaconText() const;
  /// The latest message of the window's status bar (files written, refusals).
  QString Message() const;

 signals:
  /// A beacon was picked (on the chart, or in the table): show it on the panel.
  void BeaconChosen(const HistoryBeacon& beacon, const std::vector<HistoryReception>& receptions);

 private:
  QWidget* BuildControls();
  QWidget* BuildDetails();
  void BuildMenus();
  bool OpenStore();
  bool TakeChanges();
  void FillSpacecraft();
  void ApplyScope();
  void ShowRangeInEdits(const HistoryRange& range);
  void OnDrawn(const QString& error);
  void OnEditsChanged();
  void UpdateTable();
  void SetMessage(const QString& text);
  QString SuggestedPath(const QString& extension) const;

  Workspace& workspace_;
  HistoryStore store_;
  QString path_;
  QString openError_;
  std::optional<std::int64_t> dataVersion_;
  std::string spacecraft_;
  std::optional<HistoryRangePreset> preset_ = HistoryRangePreset::kLastPass;
  HistoryRange custom_;
  std::optional<std::pair<std::int64_t, std::int64_t>> span_;  // of the spacecraft's beacons

  HistoryWatch* watch_;
  TelemetryChart* chart_;
  HistoryCharts* charts_;
  HistoryTable* table_;
  ParameterList* parameters_;
  ChartCommands* chartCommands_;
  QComboBox* spacecraftBox_ = nullptr;
  QComboBox* rangeBox_ = nullptr;
  QDateTimeEdit* fromEdit_ = nullptr;
  QDateTimeEdit* toEdit_ = nullptr;
  QDateTime shownFrom_, shownTo_;  // what the view last put in them
  QLabel* statusLabel_ = nullptr;
  QLabel* noDataLabel_ = nullptr;
  QPlainTextEdit* details_ = nullptr;
  SaveFileChooser chooser_ = ChooseSaveFile;
  QTimer tableTimer_;  // the table follows a zoom once it rests
};

}  // namespace kestrova
