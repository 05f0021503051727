// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands/live_command.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QVBoxLayout>

#include "commands/workspace.h"
#include "history/history_feed.h"
#include "live_session.h"
#include "views/view_feed.h"

namespace kestrova {

namespace {

constexpr int kIndicatorPeriodMs = 1000;
constexpr const char* kServersKey = "live/servers";

// The documents folder where there is one; many a system has none, and a recording proposed
// there could not be opened.
QString DocumentsFolder() {
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  return documents.isEmpty() || !QFileInfo(documents).isDir() ? QDir::homePath() : documents;
}

// live-YYYYMMDD-HHMMSS in the documents folder: a name for what a session brings when no
// file says where it came from.
QString LiveName() {
  return QDir(DocumentsFolder())
      .filePath(QDateTime::currentDateTime().toString("'live-'yyyyMMdd-HHmmss"));
}

}  // namespace

std::optional<TcpSource> ParseServerAddress(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  return ParseTcpSource(("tcp://" + trimmed).toStdString()).source;
}

ConnectDialog::ConnectDialog(QWidget* parent, const QStringList& recentServers,
                             const QString& proposedRecording)
    : QDialog(parent) {
  setWindowTitle(tr("Connect to KISS Server"));
  server_ = new QComboBox(this);
  server_->setObjectName("liveServer");
  server_->setEditable(true);
  server_->addItems(recentServers);
  if (recentServers.isEmpty()) {
    server_->setEditText(QString::fromStdString(HostPortText("127.0.0.1", kDefaultKissPort)));
  }
  server_->setMinimumContentsLength(28);
  server_->setToolTip(
      tr("HOST:PORT of a KISS server: gr-satellites serves on 8100, Direwolf on 8001"));
  auto* serverLabel = new QLabel(tr("&Server:"), this);
  serverLabel->setBuddy(server_);

  record_ = new QCheckBox(tr("&Record to file"), this);
  record_->setObjectName("liveRecord");
  recordPath_ = new QLineEdit(proposedRecording, this);
  recordPath_->setObjectName("liveRecordPath");
  recordPath_->setEnabled(false);
  browse_ = new QPushButton(tr("&Browse…"), this);
  browse_->setEnabled(false);
  connect(record_, &QCheckBox::toggled, recordPath_, &QWidget::setEnabled);
  connect(record_, &QCheckBox::toggled, browse_, &QWidget::setEnabled);
  connect(browse_, &QPushButton::clicked, this, [this] {
    // An existing file is appended to, so the dialog must not ask to overwrite it.
    const QString path = QFileDialog::getSaveFileName(this, tr("Record to KISS File"),
                                                      recordPath_->text(), "KISS Files (*.kss)",
                                                      nullptr, QFileDialog::DontConfirmOverwrite);
    if (!path.isEmpty()) recordPath_->setText(QDir::toNativeSeparators(path));
  });

  auto* recordRow = new QHBoxLayout();
  recordRow->addWidget(recordPath_, 1);
  recordRow->addWidget(browse_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  ok_ = buttons->button(QDialogButtonBox::Ok);
  ok_->setText(tr("&Connect"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* form = new QFormLayout();
  form->addRow(serverLabel, server_);
  form->addRow(record_);
  form->addRow(recordRow);
  problem_ = new QLabel(this);
  problem_->setObjectName("liveProblem");
  problem_->setWordWrap(true);
  QPalette red = problem_->palette();
  red.setColor(QPalette::WindowText, QColor(176, 0, 0));
  problem_->setPalette(red);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(problem_);
  layout->addWidget(buttons);

  connect(server_, &QComboBox::editTextChanged, this, &ConnectDialog::Validate);
  connect(record_, &QCheckBox::toggled, this, &ConnectDialog::Validate);
  connect(recordPath_, &QLineEdit::textChanged, this, &ConnectDialog::Validate);
  Validate();
}

std::optional<LiveRequest> ConnectDialog::Request() const {
  const auto server = ParseServerAddress(server_->currentText());
  if (!server) return std::nullopt;
  LiveRequest request{*server, {}};
  if (record_->isChecked()) {
    request.recordPath = recordPath_->text().trimmed();
    if (request.recordPath.isEmpty()) return std::nullopt;
  }
  return request;
}

// Connect stays greyed out while the request is incomplete; the line under the form says why.
void ConnectDialog::Validate() {
  QString problem;
  const QString address = server_->currentText().trimmed();
  if (address.isEmpty()) {
    problem = tr("Enter the server as HOST:PORT.");
  } else if (const TcpSourceResult parsed = ParseTcpSource(("tcp://" + address).toStdString());
             !parsed.source) {
    problem = QString::fromStdString(parsed.error);
  } else if (record_->isChecked() && recordPath_->text().trimmed().isEmpty()) {
    problem = tr("Choose the file to record to.");
  }
  problem_->setText(problem);
  problem_->setVisible(!problem.isEmpty());
  ok_->setEnabled(problem.isEmpty());
}

std::optional<LiveRequest> ChooseKissServer(QWidget* parent, const QStringList& recentServers,
                                            const QString& proposedRecording) {
  ConnectDialog dialog(parent, recentServers, proposedRecording);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.Request();
}

LiveCommand::LiveCommand(Workspace& workspace, ViewFeed& views, QWidget* dialogParent)
    : QObject(dialogParent),
      workspace_(workspace),
      views_(views),
      dialogParent_(dialogParent),
      liveSink_(std::make_unique<RecordingSink>(&views)),
      session_(new LiveSession(workspace.state, liveSink_.get(), BeaconTarget::kStores, this)),
      chooser_(&ChooseKissServer) {
  indicatorTimer_.setInterval(kIndicatorPeriodMs);
  connect(&indicatorTimer_, &QTimer::timeout, this, &LiveCommand::UpdateIndicator);
  connect(session_, &LiveSession::stateChanged, this, &LiveCommand::UpdateIndicator);
  // Each read's beacons are committed to the history as they arrive.
  connect(session_, &LiveSession::framesRead, this, [this] {
    liveSink_->Commit();
    emit FramesArrived();
  });
  connect(session_, &LiveSession::recordingFailed, this, &LiveCommand::StatusChanged);
  connect(session_, &LiveSession::ended, this, [this] {
    liveSink_->End();
    indicatorTimer_.stop();
    UpdateIndicator();
    // The status line tells that the session is over; the indicator beside it says why.
    const LiveCounters& c = session_->Counters();
    emit StatusChanged(
        session_->State() == LiveState::kFailed && c.frames == 0
            ? tr("Could not read %1").arg(address_)
            : tr("Disconnected from %1 after %2 frames").arg(address_).arg(c.frames));
    emit Ended();
  });
}

// The session goes first: it may still hand the sink what it read.
LiveCommand::~LiveCommand() { delete session_; }

bool LiveCommand::Active() const { return session_->Active(); }

void LiveCommand::SetSettingsFile(const QString& path) {
  settingsFile_ = path;
  if (path.isEmpty()) return;
  QSettings settings(path, QSettings::IniFormat);
  recentServers_ = settings.value(kServersKey).toStringList().mid(0, kRecentServers);
}

void LiveCommand::RememberServer(const QString& address) {
  recentServers_.removeAll(address);
  recentServers_.prepend(address);
  while (recentServers_.size() > kRecentServers) recentServers_.removeLast();
  if (settingsFile_.isEmpty()) return;
  QSettings settings(settingsFile_, QSettings::IniFormat);
  settings.setValue(kServersKey, recentServers_);
}

void LiveCommand::Connect() {
  if (refusal_) {
    if (const QString why = refusal_(); !why.isEmpty()) {
      emit StatusChanged(why);
      return;
    }
  }
  const auto request = chooser_(dialogParent_, recentServers_, LiveName() + ".kss");
  if (request) ConnectTo(*request);
}

// The exports are named after the recording, else after the file read last, else after
// the moment the session began.
QString LiveCommand::NameForExports(const LiveRequest& request) const {
  if (!request.recordPath.isEmpty()) return QDir::toNativeSeparators(request.recordPath);
  if (!workspace_.currentInputPath.isEmpty()) return workspace_.currentInputPath;
  return QDir::toNativeSeparators(LiveName());
}

// The window is emptied only once the session has started: one that cannot start (a
// recording file that cannot be opened) leaves everything as it was. No frame is read before
// the event loop runs again, so the stores are empty when the first one comes.
bool LiveCommand::ConnectTo(const LiveRequest& request) {
  session_->Stop();
  LiveOptions options;
  options.recordPath = request.recordPath;
  const QString host = QString::fromStdString(request.server.host);
  if (historyFeed_) {
    const std::string address = HostPortText(request.server.host, request.server.port);
    liveSink_->Begin(*historyFeed_, QString::fromStdString("tcp://" + address), 0);
  }
  if (!session_->Start(host, request.server.port, options)) {
    liveSink_->End();
    emit StatusChanged(tr("Not connected: %1").arg(session_->StatusText()));
    UpdateIndicator();
    return false;
  }
  emit Resetting();
  workspace_.state.ClearStores();
  RememberServer(QString::fromStdString(HostPortText(request.server.host, request.server.port)));
  workspace_.currentInputPath = NameForExports(request);
  address_ = QString::fromStdString(session_->Status().address);
  emit StatusChanged(request.recordPath.isEmpty()
                         ? tr("Reading %1").arg(address_)
                         : tr("Reading %1, recording to %2").arg(address_, request.recordPath));
  if (!request.recordPath.isEmpty()) emit Recording(request.recordPath);
  indicatorTimer_.start();
  UpdateIndicator();
  return true;
}

QString LiveCommand::CountersText() const {
  const LiveCounters& c = session_->Counters();
  return tr("This session: %1 frames, %2 beacons, %3 errors (%4 failed connection attempts, %5 "
            "connections lost)")
      .arg(c.frames)
      .arg(c.beacons)
      .arg(c.Errors())
      .arg(c.failedAttempts)
      .arg(c.lostConnections);
}

// Views out of sight keep what came for them until they are shown, as during a session:
// pushing hours of frame log into a hidden view would hold up the window at the end.
void LiveCommand::Disconnect() {
  session_->Stop();
  views_.Flush(true);
}

void LiveCommand::UpdateIndicator() { emit IndicatorChanged(session_->StatusText()); }

}  // namespace kestrova
