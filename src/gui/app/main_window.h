// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: the parameter tabs, the chart frame, the record browser, the raw-frame
// views and the menus. It owns the decoder state and runs the commands.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <array>
#include <memory>
#include <optional>

#include "telemetry/decoder_state.h"
#include "panel/key_state.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QScrollBar;
class QTabWidget;

namespace kestrova {

class AboutWindow;
class ExportCommands;
class LoadCommand;
class ParameterPanel;
class TelemetryChart;

/// Settings read at start-up.
struct StartupSettings {
  QString imagePath;  // folder prefix of screenshot files, with its trailing separator
  bool screenshotVisible = true;
};

/// Where the program looks for conf.ini and puts screenshots by default.
StartupSettings ReadStartupSettings(const QString& programFolder);

class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  explicit MainWindow(const StartupSettings& settings, QWidget* parent = nullptr);
  ~MainWindow() override;

  // The selection, the panel and the charts.
  void SelectParameter(int index);
  void ShowRecord(int n);
  void DrawTrendChart(int index);
  void DrawTriadChart(int first, int second, int third);

  /// Replaces the platform's key-state query (for tests).
  void SetKeyStateSource(KeyStateSource* source) { keys_ = source; }

  DecoderState& State() { return state_; }
  const DecoderState& State() const { return state_; }
  int SelectedParameter() const { return selectedParameter_; }
  char DecimalSeparator() const { return decimalSeparator_; }
  const QString& CurrentInputPath() const { return currentInputPath_; }
  void SetCurrentInputPath(const QString& path) { currentInputPath_ = path; }
  const QString& ImagePath() const { return imagePath_; }

  ParameterPanel* Panel() const { return panel_; }
  TelemetryChart* Chart() const { return chart_; }
  LoadCommand* Loader() const { return loader_; }
  ExportCommands* Exports() const { return exports_; }
  QScrollBar* Browser() const { return browser_; }
  QLineEdit* StatusLine() const { return text4_; }
  QLineEdit* Counter() const { return text2_; }
  QCheckBox* BarCheck() const { return check1_; }
  QPushButton* ScreenshotButton() const { return command1_; }
  QGroupBox* ChartFrame() const { return frame1_; }
  QWidget* ClientArea() const { return centralWidget(); }
  QPlainTextEdit* LogView() const { return text5_; }
  QPlainTextEdit* PayloadHexView() const { return text3_; }
  QPlainTextEdit* PayloadTextView() const { return text6_; }
  QListWidget* SummaryList() const { return list1_; }
  QTabWidget* Tabs() const { return tabs_; }
  AboutWindow* About() const;

  /// Status line text.
  void SetStatus(const QString& text);
  /// "Info": opens the About window, or brings it to the front.
  void ShowAbout();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void BuildLayout();
  void BuildMenus();
  void OnBrowserMoved(int position);
  void UpdateCounter();
  void UpdateHeader(const RecordStore& store, int n);
  void Exit();
  // During a load the chart is redrawn at most every kChartPeriodMs; the last request of
  // the load is drawn when it ends.
  void RequestChart(int group, std::array<int, 3> indexes, int count);
  void DrawPendingChart();

  DecoderState state_;
  int selectedParameter_ = 0;
  QString currentInputPath_;
  QString imagePath_;
  char decimalSeparator_ = '.';

  std::unique_ptr<KeyStateTracker> tracker_;
  KeyStateSource* keys_ = nullptr;

  QTabWidget* tabs_ = nullptr;
  ParameterPanel* panel_ = nullptr;
  QLabel* label3_ = nullptr;   // time span
  QLabel* label4_ = nullptr;   // software version
  QLabel* label5_ = nullptr;   // spacecraft
  QLabel* label6_ = nullptr;   // on-board time
  QLabel* label10_ = nullptr;  // receive time
  QGroupBox* frame1_ = nullptr;
  TelemetryChart* chart_ = nullptr;
  QCheckBox* check1_ = nullptr;
  QPushButton* command1_ = nullptr;
  QLineEdit* text4_ = nullptr;
  QLineEdit* text2_ = nullptr;
  QScrollBar* browser_ = nullptr;
  QPlainTextEdit* text3_ = nullptr;
  QPlainTextEdit* text5_ = nullptr;
  QPlainTextEdit* text6_ = nullptr;
  QPlainTextEdit* text7_ = nullptr;
  QListWidget* list1_ = nullptr;
  LoadCommand* loader_ = nullptr;
  ExportCommands* exports_ = nullptr;
  QPointer<AboutWindow> about_;

  struct ChartRequest {
    int group;
    std::array<int, 3> indexes;
    int count;  // 1: trend chart, 3: three-axis chart
  };
  std::optional<ChartRequest> pendingChart_;
  QTimer chartTimer_;
};

}  // namespace kestrova
