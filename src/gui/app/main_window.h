// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: the parameter tabs, the chart frame, the record browser, the raw-frame
// views, the values panel and the menus. It owns the workspace and wires the commands to what
// it shows. It opens at the size of its twip layout and grows with the chart frame.
#pragma once

#include <QElapsedTimer>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "chart/telemetry_chart.h"
#include "commands/export_commands.h"
#include "commands/workspace.h"
#include "panel/key_state.h"

class QCheckBox;
class QComboBox;
class QDockWidget;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;
class QScrollBar;
class QTabWidget;

namespace kestrova {

class AboutWindow;
class ChartCommands;
class LiveCommand;
class LoadCommand;
class ParameterPanel;
class ValuesTable;
class ViewFeed;

/// Settings read at start-up.
struct StartupSettings {
  QString imagePath;  // folder prefix of screenshot files, with its trailing separator
  bool screenshotVisible = true;
  QStringList notes;  // for the debug tab: conf.ini lines that set nothing, a file not read
};

/// Where the program looks for conf.ini and puts screenshots by default.
StartupSettings ReadStartupSettings(const QString& programFolder);

class MainWindow : public QMainWindow, private ExportSource {
  Q_OBJECT

 public:
  explicit MainWindow(const StartupSettings& settings, QWidget* parent = nullptr);
  ~MainWindow() override;

  // The selection, the panel and the charts.
  void SelectParameter(int index);
  void ShowRecord(int n);
  void DrawTrendChart(int index);
  void DrawTriadChart(int first, int second, int third);
  /// Draws the chart shown again from the stores as they now stand (new beacons of a live
  /// session); a zoomed chart keeps its view.
  void RedrawChart();
  /// The x axis of the chart: records (the default), receive time or on-board time.
  void SetTimeAxis(TimeAxis axis);

  /// Replaces the platform's key-state query (for tests).
  void SetKeyStateSource(KeyStateSource* source) { keys_ = source; }

  DecoderState& State() { return workspace_.state; }
  const DecoderState& State() const { return workspace_.state; }
  int SelectedParameter() const { return selectedParameter_; }
  const QString& CurrentInputPath() const { return workspace_.currentInputPath; }

  LoadCommand* Loader() const { return loader_; }
  ExportCommands* Exports() const { return exports_; }
  ChartCommands* ChartExports() const { return chartCommands_; }
  LiveCommand* Live() const { return live_; }
  ValuesTable* Values() const { return values_; }

  /// Where the window keeps its size, place and panels, and the servers used last, from one
  /// run to the next; empty (as at start): nowhere.
  void SetWindowStateFile(const QString& path);
  /// Takes size, place and panels from that file; false when it holds none.
  bool RestoreWindowState();
  void SaveWindowState();

  /// Status line text.
  void SetStatus(const QString& text);
  /// "Info": opens the About window, or brings it to the front.
  void ShowAbout();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  QWidget* BuildClientArea();
  void LayOutClientArea(QSize size);
  void BuildValuesDock();
  void BuildTabs(QWidget* client);
  void BuildHeader(QWidget* client);
  void BuildChartFrame(QWidget* client);
  void BuildStatusRow(QWidget* client);
  void BuildCommands();
  void BuildLiveCommand();
  void OnLiveStarting();
  void ShowLiveIndicator(const QString& text);
  void ScheduleLiveRefresh();
  void RefreshLive();
  void BuildMenus();
  void OnBrowserMoved(int position);
  void OnFileRead();
  void UpdateCounter();
  int HeaderType() const;
  void UpdateHeader(int n);
  void Exit();
  // A Ctrl-click adds `index` to the chart shown when it can; false when the chart must
  // start over.
  bool AddToChart(int index);
  void OnBarChartBoxClicked();
  void OnChartDrawn();

  enum class ChartKind { kTrend, kTriad, kOverlay };
  struct ChartRequest {
    int type;
    ChartKind kind;
    std::vector<int> indexes;
  };
  // During a load the chart is redrawn at most every kChartPeriodMs; the last request of
  // the load is drawn when it ends.
  void RequestChart(ChartRequest request);
  void DrawPendingChart();

  // ExportSource
  QStringList PanelValueTexts() const override;
  QImage CaptureWindow() override;

  Workspace workspace_;
  int selectedParameter_ = 0;
  bool parameterSelected_ = false;  // since start-up
  QString imagePath_;

  std::unique_ptr<KeyStateTracker> tracker_;
  KeyStateSource* keys_ = nullptr;

  QTabWidget* tabs_ = nullptr;
  ParameterPanel* panel_ = nullptr;
  QLabel* timeSpanLabel_ = nullptr;
  QLabel* swVersionLabel_ = nullptr;
  QLabel* spacecraftLabel_ = nullptr;
  QLabel* obcTimeLabel_ = nullptr;
  QLabel* rxTimeLabel_ = nullptr;
  QGroupBox* chartFrame_ = nullptr;
  TelemetryChart* chart_ = nullptr;
  QCheckBox* barChartBox_ = nullptr;
  QComboBox* timeAxisBox_ = nullptr;
  QDockWidget* valuesDock_ = nullptr;
  ValuesTable* values_ = nullptr;
  QPushButton* screenshotButton_ = nullptr;
  QLineEdit* statusLine_ = nullptr;
  QLineEdit* recordCounter_ = nullptr;
  QScrollBar* recordBrowser_ = nullptr;
  QPlainTextEdit* payloadHexView_ = nullptr;
  QPlainTextEdit* frameLogView_ = nullptr;
  QPlainTextEdit* payloadTextView_ = nullptr;
  QPlainTextEdit* lumePayloadView_ = nullptr;
  QListWidget* summaryList_ = nullptr;
  std::unique_ptr<ViewFeed> views_;
  LoadCommand* loader_ = nullptr;
  ExportCommands* exports_ = nullptr;
  ChartCommands* chartCommands_ = nullptr;
  LiveCommand* live_ = nullptr;
  QAction* disconnectAction_ = nullptr;
  QLabel* liveIndicator_ = nullptr;  // in the status bar, from the first session on
  QTimer liveRefreshTimer_;
  QElapsedTimer lastLiveRefresh_;
  std::array<std::int64_t, kBeaconTypeCount> liveDropped_{};  // per store, at the last refresh
  std::vector<QListWidgetItem*> liveSummary_;                 // the session's summary lines
  QPointer<AboutWindow> about_;

  std::optional<ChartRequest> pendingChart_;
  std::optional<ChartRequest> shownChart_;  // the last one requested, drawn or pending
  QString windowStateFile_;
  QTimer chartTimer_;
};

}  // namespace kestrova
