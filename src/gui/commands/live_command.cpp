// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands/live_command.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QVBoxLayout>

#include "commands/workspace.h"
#include "live_session.h"
#include "views/view_feed.h"

namespace kestrova {

namespace {

constexpr int kIndicatorPeriodMs = 1000;
constexpr const char* kHistoryKey = "live/servers";

QString DocumentsFolder() {
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  return documents.isEmpty() ? QDir::homePath() : documents;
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

ConnectDialog::ConnectDialog(QWidget* parent, const QStringList& history,
                             const QString& proposedRecording)
    : QDialog(parent) {
  setWindowTitle(tr("Connect to KISS Server"));
  server_ = new QComboBox(this);
  server_->setObjectName("liveServer");
  server_->setEditable(true);
  server_->addItems(history);
  if (history.isEmpty()) {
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
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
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

void ConnectDialog::Validate() { ok_->setEnabled(Request().has_value()); }

std::optional<LiveRequest> ChooseKissServer(QWidget* parent, const QStringList& history,
                                            const QString& proposedRecording) {
  ConnectDialog dialog(parent, history, proposedRecording);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.Request();
}

LiveCommand::LiveCommand(Workspace& workspace, ViewFeed& views, QWidget* dialogParent)
    : QObject(dialogParent),
      workspace_(workspace),
      views_(views),
      dialogParent_(dialogParent),
      session_(new LiveSession(workspace.state, &views, BeaconTarget::kStores, this)),
      chooser_(&ChooseKissServer) {
  indicatorTimer_.setInterval(kIndicatorPeriodMs);
  connect(&indicatorTimer_, &QTimer::timeout, this, &LiveCommand::UpdateIndicator);
  connect(session_, &LiveSession::stateChanged, this, &LiveCommand::UpdateIndicator);
  connect(session_, &LiveSession::framesRead, this, &LiveCommand::FramesArrived);
  connect(session_, &LiveSession::recordingFailed, this, &LiveCommand::StatusChanged);
  connect(session_, &LiveSession::ended, this, [this] {
    indicatorTimer_.stop();
    UpdateIndicator();
    if (session_->State() == LiveState::kFailed) {
      emit StatusChanged(session_->StatusText());
    }
    emit Ended();
  });
}

LiveCommand::~LiveCommand() = default;

bool LiveCommand::Active() const { return session_->Active(); }

void LiveCommand::SetSettingsFile(const QString& path) {
  settingsFile_ = path;
  if (path.isEmpty()) return;
  QSettings settings(path, QSettings::IniFormat);
  history_ = settings.value(kHistoryKey).toStringList().mid(0, kHistorySize);
}

void LiveCommand::RememberServer(const QString& address) {
  history_.removeAll(address);
  history_.prepend(address);
  while (history_.size() > kHistorySize) history_.removeLast();
  if (settingsFile_.isEmpty()) return;
  QSettings settings(settingsFile_, QSettings::IniFormat);
  settings.setValue(kHistoryKey, history_);
}

void LiveCommand::Connect() {
  if (refusal_) {
    if (const QString why = refusal_(); !why.isEmpty()) {
      emit StatusChanged(why);
      return;
    }
  }
  const auto request = chooser_(dialogParent_, history_, LiveName() + ".kss");
  if (request) ConnectTo(*request);
}

// The exports are named after the recording, else after the file read last, else after
// the moment the session began.
QString LiveCommand::NameForExports(const LiveRequest& request) const {
  if (!request.recordPath.isEmpty()) return QDir::toNativeSeparators(request.recordPath);
  if (!workspace_.currentInputPath.isEmpty()) return workspace_.currentInputPath;
  return QDir::toNativeSeparators(LiveName());
}

bool LiveCommand::ConnectTo(const LiveRequest& request) {
  session_->Stop();
  emit Resetting();
  workspace_.state.ClearStores();
  LiveOptions options;
  options.recordPath = request.recordPath;
  const QString host = QString::fromStdString(request.server.host);
  if (!session_->Start(host, request.server.port, options)) {
    emit StatusChanged(session_->StatusText());
    UpdateIndicator();
    return false;
  }
  RememberServer(QString::fromStdString(HostPortText(request.server.host, request.server.port)));
  workspace_.currentInputPath = NameForExports(request);
  emit StatusChanged(request.recordPath.isEmpty()
                         ? tr("Reading %1").arg(session_->Status().address.c_str())
                         : tr("Reading %1, recording to %2")
                               .arg(session_->Status().address.c_str(), request.recordPath));
  indicatorTimer_.start();
  UpdateIndicator();
  return true;
}

// Views out of sight keep what came for them until they are shown, as during a session:
// pushing hours of frame log into a hidden view would hold up the window at the end.
void LiveCommand::Disconnect() {
  session_->Stop();
  views_.Flush(true);
}

void LiveCommand::UpdateIndicator() { emit IndicatorChanged(session_->StatusText()); }

}  // namespace kestrova
