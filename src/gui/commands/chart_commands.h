// SPDX-License-Identifier: GPL-3.0-or-later
// "Save Chart As", "Copy Chart" and "Export Chart Data": the chart as a PNG or SVG file, a
// picture on the clipboard, or the values it shows as a CSV table.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <string>

class QWidget;

class QMenu;

namespace kestrova {

class TelemetryChart;
struct Workspace;
struct WriteResult;

/// A save dialog: the title, the suggested path and the name filters ("PNG picture (*.png);;
/// ..."); gives the chosen path, or an empty text when the user cancels.
using SaveFileChooser = std::function<QString(
    QWidget* parent, const QString& title, const QString& suggestedPath, const QString& filters)>;

/// The platform's save dialog; a name without an extension gets that of the chosen filter.
QString ChooseSaveFile(QWidget* parent, const QString& title, const QString& suggestedPath,
                       const QString& filters);

class ChartCommands : public QObject {
  Q_OBJECT

 public:
  ChartCommands(Workspace& workspace, TelemetryChart& chart, QWidget* dialogParent);

  /// Replaces the save dialog (for tests).
  void SetFileChooser(SaveFileChooser chooser) { chooser_ = std::move(chooser); }
  /// What Export Chart Data writes, in place of the chart's points (the History view writes
  /// every beacon of its view, not the points its reduction keeps).
  void SetDataSource(std::function<std::string()> data) { data_ = std::move(data); }

  /// The chart as a picture of its size on screen: SVG for a name ending in .svg, else a
  /// raster format by the extension, PNG for a name without one.
  void SaveChartAs();
  void CopyChart();
  /// The records inside the chart's view as CSV (UTF-8, ",", "." decimal point).
  void ExportChartData();

  /// Puts Save Chart As, Copy Chart and Export Chart Data into `menu`, and the same with
  /// Reset Zoom into the chart's own (right-click) menu; each action's object name is
  /// `namePrefix` and the command's name.
  void AddActions(QMenu& menu, const QString& namePrefix);

 signals:
  /// A text for the status line.
  void StatusChanged(const QString& text);

 private:
  QString SuggestedPath(const QString& extension) const;
  void Report(const WriteResult& result);

  Workspace& workspace_;
  TelemetryChart& chart_;
  QWidget* dialogParent_;
  SaveFileChooser chooser_ = ChooseSaveFile;
  std::function<std::string()> data_;
};

}  // namespace kestrova
