// SPDX-License-Identifier: GPL-3.0-or-later
// "Connect to KISS Server…" and "Disconnect": a live session that puts the beacons a
// station's KISS server receives into the workspace's stores as they arrive.
#pragma once

#include <QDialog>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

#include "stream/tcp_source.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kestrova {

class HistoryFeed;
class LiveSession;
class RecordingSink;
class ViewFeed;
struct Workspace;

/// What the user asked for in the connect dialog.
struct LiveRequest {
  TcpSource server;
  QString recordPath;  // empty: no recording
};

/// Asks for a server and a recording file: the addresses used last (newest first) and a
/// recording file name to propose. nullopt when the user cancelled.
using LiveChooser = std::function<std::optional<LiveRequest>(
    QWidget* parent, const QStringList& recentServers, const QString& proposedRecording)>;

/// The dialog behind "Connect to KISS Server…": the server as HOST:PORT (the last five
/// used to choose from), and whether to record what arrives into a KISS file.
class ConnectDialog : public QDialog {
  Q_OBJECT

 public:
  ConnectDialog(QWidget* parent, const QStringList& recentServers,
                const QString& proposedRecording);
  /// The request as the dialog stands; nullopt while the address is not HOST:PORT.
  std::optional<LiveRequest> Request() const;

 private:
  void Validate();

  QComboBox* server_;
  QCheckBox* record_;
  QLineEdit* recordPath_;
  QLabel* problem_;
  QPushButton* browse_;
  QPushButton* ok_;
};

/// The platform's connect dialog.
std::optional<LiveRequest> ChooseKissServer(QWidget* parent, const QStringList& recentServers,
                                            const QString& proposedRecording);

/// "HOST:PORT" read as a server address (an IPv6 address in brackets, the port 8100 when
/// none is given); nullopt for anything else.
std::optional<TcpSource> ParseServerAddress(const QString& text);

class LiveCommand : public QObject {
  Q_OBJECT

 public:
  /// How many addresses the dialog offers from earlier sessions.
  static constexpr int kRecentServers = 5;

  LiveCommand(Workspace& workspace, ViewFeed& views, QWidget* dialogParent);
  ~LiveCommand() override;

  /// Replaces the connect dialog (for tests).
  void SetChooser(LiveChooser chooser) { chooser_ = std::move(chooser); }
  /// Where the addresses used last are kept from one run to the next; empty (as at start):
  /// only for this run.
  void SetSettingsFile(const QString& path);
  /// The history that sessions are recorded into (when it records); null: none.
  void SetHistory(HistoryFeed* history) { historyFeed_ = history; }
  /// A reason not to connect now (a load is running), or empty.
  void SetRefusal(std::function<QString()> refusal) { refusal_ = std::move(refusal); }
  /// The session, for its status and counters.
  const LiveSession& Session() const { return *session_; }
  LiveSession& Session() { return *session_; }
  bool Active() const;
  /// The session's counts, as the indicator's tooltip gives them.
  QString CountersText() const;

  /// The menu command: asks for a server, then starts a session.
  void Connect();
  /// Starts a session without the dialog.
  bool ConnectTo(const LiveRequest& request);
  /// Ends the session; the stores keep what arrived.
  void Disconnect();

 signals:
  /// A session begins: the captions are written again and the value boxes emptied.
  void Resetting();
  void StatusChanged(const QString& text);
  /// The indicator's text: the address, the state, frames and the last one's age.
  void IndicatorChanged(const QString& text);
  /// A session records what it receives to `path`.
  void Recording(const QString& path);
  /// Frames arrived; the window refreshes what it shows (at a pace of its own).
  void FramesArrived();
  /// The session is over (the user disconnected, or the server could not be reached).
  void Ended();

 private:
  void RememberServer(const QString& address);
  QString NameForExports(const LiveRequest& request) const;
  void UpdateIndicator();

  Workspace& workspace_;
  ViewFeed& views_;
  QWidget* dialogParent_;
  std::unique_ptr<RecordingSink> liveSink_;  // the views, and the history while it records
  LiveSession* session_;
  LiveChooser chooser_;
  std::function<QString()> refusal_;
  QString settingsFile_;
  QStringList recentServers_;
  QString address_;  // of the session started last
  HistoryFeed* historyFeed_ = nullptr;
  QTimer indicatorTimer_;  // "last N s ago" moves on between frames
};

}  // namespace kestrova
