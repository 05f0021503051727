// SPDX-License-Identifier: GPL-3.0-or-later
#include "live_session.h"

#include <QDateTime>
#include <QTcpSocket>
#include <filesystem>
#include <numeric>

#if defined(Q_OS_LINUX)
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#endif

#include "kiss/kiss_recorder.h"
#include "stream/tcp_source.h"

namespace kestrova {

namespace {

constexpr std::size_t kReadChunk = 64 * 1024;

std::string ReasonText(QAbstractSocket::SocketError error, const QString& qtText) {
  switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
      return "connection refused";
    case QAbstractSocket::RemoteHostClosedError:
      return "closed by the server";
    case QAbstractSocket::HostNotFoundError:
      return "host not found";
    case QAbstractSocket::SocketTimeoutError:
      return "timed out";
    case QAbstractSocket::NetworkError:
      return "network error";
    default:
      return qtText.toStdString();
  }
}

// The system's keep-alive starts probing after two hours of silence; a station wants a
// dead link found within minutes (60 s silent, then 3 probes 10 s apart).
void TuneKeepAlive(QTcpSocket& socket) {
  socket.setSocketOption(QAbstractSocket::KeepAliveOption, 1);
#if defined(Q_OS_LINUX)
  const auto fd = static_cast<int>(socket.socketDescriptor());
  if (fd < 0) return;
  const int idle = 60, interval = 10, probes = 3;
  setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
  setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
  setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes);
#endif
}

}  // namespace

LiveSession::LiveSession(DecoderState& state, ReaderSink* sink, BeaconTarget target,
                         QObject* parent)
    : QObject(parent), state_(state), sink_(sink), target_(target), chunk_(kReadChunk) {
  retryTimer_.setSingleShot(true);
  connectTimer_.setSingleShot(true);
  inactivityTimer_.setSingleShot(true);
  connect(&retryTimer_, &QTimer::timeout, this, &LiveSession::Connect);
  connect(&connectTimer_, &QTimer::timeout, this, [this] { EndConnection("timed out", false); });
  connect(&inactivityTimer_, &QTimer::timeout, this, &LiveSession::OnInactive);
}

LiveSession::~LiveSession() {
  // No signals from a session being destroyed.
  blockSignals(true);
  Stop();
}

std::int64_t LiveSession::Now() const {
  return options_.clock ? options_.clock() : QDateTime::currentMSecsSinceEpoch();
}

bool LiveSession::Active() const {
  return status_.state == LiveState::kConnecting || status_.state == LiveState::kConnected ||
         status_.state == LiveState::kWaitingToReconnect;
}

const ReadCounts& LiveSession::ReaderCounts() const {
  static const ReadCounts kNone;
  return reader_ ? reader_->Counts() : kNone;
}

QString LiveSession::StatusText() const { return StatusText(Now()); }

QString LiveSession::StatusText(std::int64_t nowMs) const {
  return QString::fromStdString(LiveStatusText(status_, nowMs));
}

bool LiveSession::Start(const QString& host, quint16 port, const LiveOptions& options) {
  Stop();
  host_ = host;
  port_ = port;
  options_ = options;
  counters_ = {};
  failuresInRow_ = 0;
  recorderReported_ = false;
  status_ = {};
  status_.address = HostPortText(host.toStdString(), port);
  if (host.isEmpty() || port == 0) {
    SetState(LiveState::kFailed, host.isEmpty() ? "no host" : "no port");
    return false;
  }
  reader_.reset();
  tee_.reset();
  recorder_.reset();
  if (!options_.recordPath.isEmpty()) {
    recorder_ =
        std::make_unique<KissRecorder>(std::filesystem::path(options_.recordPath.toStdU16String()));
    if (!recorder_->Ok()) {
      const std::string why =
          "cannot record to " + options_.recordPath.toStdString() + ": " + recorder_->Error();
      recorder_.reset();
      SetState(LiveState::kFailed, why);
      return false;
    }
    tee_ = std::make_unique<TeeSink>(recorder_.get(), sink_);
  }
  StreamOptions stream;
  stream.skipLeadingRun = true;
  stream.arrivalClock = [this] { return Now(); };
  reader_ = std::make_unique<KissReader>(
      state_, tee_ ? static_cast<ReaderSink*>(tee_.get()) : sink_, target_, std::move(stream));
  state_.SetRolling(true);
  // The first attempt starts from the event loop, so no signal comes before Start returns.
  SetState(LiveState::kConnecting);
  retryTimer_.start(0);
  return true;
}

void LiveSession::Stop() {
  if (!Active()) return;
  ReleaseSocket();
  End(LiveState::kDisconnected, {});
}

void LiveSession::Connect() {
  ReleaseSocket();
  dataSinceConnect_ = false;
  SetState(LiveState::kConnecting);
  socket_ = new QTcpSocket(this);
  connect(socket_, &QTcpSocket::connected, this, &LiveSession::OnConnected);
  connect(socket_, &QTcpSocket::readyRead, this, &LiveSession::OnReadyRead);
  connect(socket_, &QAbstractSocket::errorOccurred, this, &LiveSession::OnSocketError);
  connect(socket_, &QTcpSocket::disconnected, this,
          [this] { EndConnection("closed by the server", true); });
  if (options_.connectTimeoutMs > 0) connectTimer_.start(options_.connectTimeoutMs);
  // Opened read-only: nothing can be written to the server by mistake.
  socket_->connectToHost(host_, port_, QIODevice::ReadOnly);
}

void LiveSession::OnConnected() {
  connectTimer_.stop();
  ++counters_.connections;
  TuneKeepAlive(*socket_);
  if (options_.inactivityTimeoutMs > 0) inactivityTimer_.start(options_.inactivityTimeoutMs);
  SetState(LiveState::kConnected);
}

void LiveSession::OnReadyRead() {
  if (options_.inactivityTimeoutMs > 0) inactivityTimer_.start(options_.inactivityTimeoutMs);
  ReadAvailable();
}

void LiveSession::ReadAvailable() {
  if (!socket_ || !reader_) return;
  QTcpSocket* const socket = socket_;
  const ReadCounts& counts = reader_->Counts();
  const std::uint64_t framesBefore = counts.frames;
  feeding_ = true;
  while (socket_ == socket) {  // a sink may stop the session while a chunk is read
    const qint64 n =
        socket->read(reinterpret_cast<char*>(chunk_.data()), static_cast<qint64>(chunk_.size()));
    if (n <= 0) break;
    counters_.bytes += static_cast<std::uint64_t>(n);
    reader_->Feed(chunk_.data(), static_cast<std::size_t>(n));
  }
  feeding_ = false;
  if (socket_ != socket) reader_->Finish();
  if (counts.frames == framesBefore) return;
  dataSinceConnect_ = true;
  const std::uint64_t dataFrames = counts.frames - counts.receiveTimeFrames;
  if (dataFrames != counters_.frames) status_.lastFrameMs = Now();
  counters_.frames = dataFrames;
  counters_.receiveTimeFrames = counts.receiveTimeFrames;
  counters_.stampedFrames = counts.stampedFrames;
  counters_.beacons =
      std::accumulate(counts.beacons.begin(), counts.beacons.end(), std::uint64_t{0});
  counters_.payloadFrames = counts.payloadFrames;
  status_.frames = dataFrames;
  CheckRecorder();
  emit framesRead();
}

void LiveSession::OnSocketError() {
  if (!socket_) return;
  const QAbstractSocket::SocketError error = socket_->error();
  EndConnection(ReasonText(error, socket_->errorString()),
                error == QAbstractSocket::RemoteHostClosedError);
}

void LiveSession::OnInactive() {
  const int seconds = (options_.inactivityTimeoutMs + 999) / 1000;  // never "0 s"
  EndConnection("no data for " + std::to_string(seconds) + " s", false);
}

// One end per connection, whichever signal reports it first: the socket is released
// before anything else, so its later signals find no receiver.
void LiveSession::EndConnection(const std::string& reason, bool closedByServer) {
  if (!socket_) return;
  const bool wasConnected = status_.state == LiveState::kConnected;
  if (wasConnected) {
    ReadAvailable();       // bytes that came before the end
    if (!socket_) return;  // stopped by a receiver of framesRead
  }
  ReleaseSocket();
  reader_->Finish();  // a frame cut by the end is dropped, never decoded from half its bytes
  if (!wasConnected) {
    ++counters_.failedAttempts;
  } else if (options_.reconnect || !closedByServer) {
    ++counters_.lostConnections;
  }
  if (!options_.reconnect) {
    End(wasConnected ? LiveState::kDisconnected : LiveState::kFailed, reason);
    return;
  }
  // A connection that brought data ends the run of failures; one that was accepted and
  // dropped at once (a server refusing more clients) does not.
  failuresInRow_ = dataSinceConnect_ ? 1 : failuresInRow_ + 1;
  const std::int64_t delay =
      ReconnectDelayMs(failuresInRow_, options_.firstRetryDelayMs, options_.maxRetryDelayMs);
  status_.retryAtMs = Now() + delay;
  retryTimer_.start(static_cast<int>(delay));
  SetState(LiveState::kWaitingToReconnect, reason);
}

void LiveSession::ReleaseSocket() {
  connectTimer_.stop();
  inactivityTimer_.stop();
  retryTimer_.stop();
  if (!socket_) return;
  QTcpSocket* socket = socket_;
  socket_ = nullptr;
  socket->disconnect(this);
  socket->abort();
  socket->deleteLater();
}

void LiveSession::End(LiveState state, const std::string& reason) {
  if (reader_ && !feeding_) reader_->Finish();  // else once the reader is back from Feed
  if (recorder_) {
    recorder_->Close();
    CheckRecorder();
  }
  state_.SetRolling(false);
  SetState(state, reason);
  emit ended();
}

void LiveSession::CheckRecorder() {
  if (!recorder_ || recorder_->Ok() || recorderReported_) return;
  recorderReported_ = true;
  ++counters_.recordingErrors;
  status_.recordingError = recorder_->Error();
  emit recordingFailed(QString::fromStdString("recording to " + options_.recordPath.toStdString() +
                                              " stopped: " + recorder_->Error()));
  emit stateChanged();
}

void LiveSession::SetState(LiveState state, const std::string& reason) {
  if (status_.state == state && status_.reason == reason) return;
  status_.state = state;
  status_.reason = reason;
  emit stateChanged();
}

}  // namespace kestrova
