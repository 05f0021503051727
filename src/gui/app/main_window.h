// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: the parameter tabs, the chart frame, the record browser, the raw-frame
// views, the values panel and the menus. It owns the workspace, builds the window and wires
// the parts that do the work: the commands, the chart controller, the live follower.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/client_layout.h"
#include "app/startup_settings.h"
#include "app/window_settings.h"
#include "chart/telemetry_chart.h"
#include "commands/export_commands.h"
#include "commands/workspace.h"
#include "history/history_range.h"
#include "limits/limit_mark.h"
#include "panel/key_state.h"
#include "presentation/record_selection.h"

class QDockWidget;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QScrollBar;
class QSystemTrayIcon;
class QTabWidget;

namespace kestrova {

class AboutWindow;
class AlarmsPanel;
class ChartCommands;
class HistoryFeed;
class HistoryWindow;
struct HistoryBeacon;
struct HistoryReception;
class ChartController;
class ChartArea;
class LimitBands;
class LimitsController;
class LiveCommand;
class LiveFollower;
class LoadCommand;
class ParameterPanel;
class RecordHeader;
class ValueBoxMarks;
class ValuesTable;
class ViewFeed;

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
  /// Whose records the chart, the browser and the panel show: one spacecraft's, or all.
  void SetSpacecraft(std::optional<int> spacecraftId);
  /// The records the browser steps through, as the spacecraft choice narrows them.
  RecordSelection Selection() const;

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

  // Limits and alarms (main_limits.cpp).
  LimitsController* Limits() const { return limits_; }
  AlarmsPanel* Alarms() const { return alarmsPanel_; }
  LimitBands* Bands() const { return bands_; }
  ValueBoxMarks* BoxMarks() const { return boxMarks_; }
  /// Uses the limits file at `path`; an invalid one is refused whole, its faults listed in a
  /// message box (when `tellInDialog`), on the debug tab and on the status line.
  bool OpenLimitsFile(const QString& path, bool tellInDialog = true);
  /// At start: the limits file chosen last, else $XDG_CONFIG_HOME/kestrova/limits.yaml.
  void OpenStartupLimits();

  /// Where the window keeps its size, place, panels, recent files and the servers used last
  /// from one run to the next; empty (as at start): nowhere.
  void SetWindowStateFile(const QString& path);
  /// Takes size, place and panels from that file; false when it holds none.
  bool RestoreWindowState();
  void SaveWindowState();
  /// Opens the history at `path` (made when missing) that loads and live sessions are
  /// recorded into while `record` is on; the File menu's switch changes that later.
  void OpenHistory(const QString& path, bool record);
  HistoryFeed* History() const { return history_; }
  /// View > History: opens the History view (on the spacecraft and span of the last load or
  /// session), or brings it to the front.
  void ShowHistory();
  /// The History view, once opened.
  HistoryWindow* HistoryView() const { return historyView_; }
  /// What the window keeps in window.ini.
  const WindowSettings& Settings() const { return settings_; }

  /// Fits the window to the screen it opens on, at most at its layout's size, centred.
  void FitToScreen();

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
  void BuildTabs(QWidget* client);
  void BuildChartArea(QWidget* client);
  void BuildStatusRow(QWidget* client);
  void BuildValuesDock();
  void BuildHistoryFeed();
  void BuildCommands();
  void BuildLiveCommand();
  void BuildFileMenu();
  void BuildOtherMenus();
  void FillRecentMenu();
  void ResetPanel();
  void SelectFirstShown();
  void OnLiveStarting();
  void OnLiveRefreshed(int record);
  void ShowLiveIndicator(const QString& text);
  void OnBrowserMoved(int position);
  void OnSpacecraftChosen();
  void OnChartPointChosen(int row);
  void FollowInHistory(int index);
  void NoteInputScope();
  void ApplyPendingScope();
  void OfferHistory();
  void ShowHistoryBeacon(const HistoryBeacon& beacon,
                         const std::vector<HistoryReception>& receptions);
  void UpdateCounter();
  int HeaderType() const;
  void KeepOnScreen();
  void Exit();
  void BuildLimits();
  void AddLimitsActions(QMenu* file);
  void AddAlarmsAction(QMenu* view);
  void ChooseLimitsFile();
  void OnLimitsChanged();
  void ShowLimitStates();
  void ShowLimitMarks(const RecordSelection& selection, int n);
  void RaiseAttention(const QString& text);

  // ExportSource
  QStringList PanelValueTexts() const override;
  QImage CaptureWindow() override;

  Workspace workspace_;
  int selectedParameter_ = 0;
  bool parameterSelected_ = false;  // since start-up
  QString imagePath_;
  WindowSettings settings_;
  ClientLayout layout_;

  std::unique_ptr<KeyStateTracker> tracker_;
  KeyStateSource* keys_ = nullptr;

  QTabWidget* tabs_ = nullptr;
  ParameterPanel* panel_ = nullptr;
  std::unique_ptr<RecordHeader> header_;
  ChartArea* chartFrame_ = nullptr;
  TelemetryChart* chart_ = nullptr;
  QDockWidget* valuesDock_ = nullptr;
  ValuesTable* values_ = nullptr;
  QPushButton* screenshotButton_ = nullptr;
  QLineEdit* statusLine_ = nullptr;
  QLineEdit* recordCounter_ = nullptr;
  QScrollBar* recordBrowser_ = nullptr;
  QListWidget* summaryList_ = nullptr;
  std::unique_ptr<ViewFeed> views_;
  LoadCommand* loader_ = nullptr;
  ExportCommands* exports_ = nullptr;
  ChartCommands* chartCommands_ = nullptr;
  ChartController* charts_ = nullptr;
  LiveCommand* live_ = nullptr;
  LiveFollower* follower_ = nullptr;
  HistoryFeed* history_ = nullptr;
  QAction* recordHistoryAction_ = nullptr;
  QMenu* recentMenu_ = nullptr;
  QAction* disconnectAction_ = nullptr;
  QLabel* liveIndicator_ = nullptr;  // in the status bar, from the first session on
  // The History view, and where it opens: the spacecraft and span of the last load or session.
  struct InputScope {
    std::string spacecraft;
    std::optional<HistoryRange> span;
  };
  HistoryWindow* historyView_ = nullptr;
  std::optional<InputScope> pendingScope_;
  QAction* historyOffer_ = nullptr;  // on the status line after a load that dropped beacons
  LimitsController* limits_ = nullptr;
  ValueBoxMarks* boxMarks_ = nullptr;
  LimitBands* bands_ = nullptr;
  QDockWidget* alarmsDock_ = nullptr;
  AlarmsPanel* alarmsPanel_ = nullptr;
  QAction* closeLimitsAction_ = nullptr;
  QSystemTrayIcon* tray_ = nullptr;  // made for the first notification
  LimitMarks marks_;                 // of the record shown
  QPointer<AboutWindow> about_;
};

}  // namespace kestrova
