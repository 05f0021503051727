// SPDX-License-Identifier: GPL-3.0-or-later
#include "live_session.h"

#include <QDateTime>
#include <filesystem>
#include <numeric>

#include "kiss/kiss_recorder.h"
#include "tcp_stream_source.h"

namespace kestrova {

namespace {

constexpr std::size_t kReadChunk = 64 * 1024;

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
  return Start(std::make_unique<TcpStreamSource>(host, port), options);
}

bool LiveSession::Start(std::unique_ptr<StreamSource> source, const LiveOptions& options) {
  Stop();
  TakeSource(std::move(source));
  options_ = options;
  counters_ = {};
  failuresInRow_ = 0;
  recorderReported_ = false;
  status_ = {};
  const std::string unusable = source_ ? source_->Unusable() : "no source";
  if (source_) status_.address = source_->Address();
  if (!unusable.empty()) {
    SetState(LiveState::kFailed, unusable);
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
  ReleaseSource();
  End(LiveState::kDisconnected, {});
}

// The source of an earlier session goes later: this may run inside one of its signals.
void LiveSession::TakeSource(std::unique_ptr<StreamSource> source) {
  if (source_) {
    source_->disconnect(this);
    source_->deleteLater();
  }
  source_ = source.release();
  if (!source_) return;
  source_->setParent(this);
  connect(source_, &StreamSource::opened, this, &LiveSession::OnOpened);
  connect(source_, &StreamSource::readyRead, this, &LiveSession::OnReadyRead);
  connect(source_, &StreamSource::closed, this, [this](const QString& reason, bool orderly) {
    EndConnection(reason.toStdString(), orderly);
  });
}

void LiveSession::Connect() {
  ReleaseSource();
  dataSinceConnect_ = false;
  SetState(LiveState::kConnecting);
  if (status_.state != LiveState::kConnecting) return;  // stopped by a receiver
  if (options_.connectTimeoutMs > 0) connectTimer_.start(options_.connectTimeoutMs);
  open_ = true;
  source_->Open();  // last: its outcome may come from inside
}

void LiveSession::OnOpened() {
  if (!open_) return;
  connectTimer_.stop();
  ++counters_.connections;
  if (options_.inactivityTimeoutMs > 0) inactivityTimer_.start(options_.inactivityTimeoutMs);
  SetState(LiveState::kConnected);
}

void LiveSession::OnReadyRead() {
  if (!open_) return;
  if (options_.inactivityTimeoutMs > 0) inactivityTimer_.start(options_.inactivityTimeoutMs);
  ReadAvailable();
}

void LiveSession::ReadAvailable() {
  if (!open_ || !reader_) return;
  const ReadCounts& counts = reader_->Counts();
  const std::uint64_t framesBefore = counts.frames;
  feeding_ = true;
  while (open_) {  // a sink may stop the session while a chunk is read
    const qint64 n =
        source_->Read(reinterpret_cast<char*>(chunk_.data()), static_cast<qint64>(chunk_.size()));
    if (n <= 0) break;
    counters_.bytes += static_cast<std::uint64_t>(n);
    reader_->Feed(chunk_.data(), static_cast<std::size_t>(n));
  }
  feeding_ = false;
  if (!open_) reader_->Finish();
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

void LiveSession::OnInactive() {
  const int seconds = (options_.inactivityTimeoutMs + 999) / 1000;  // never "0 s"
  EndConnection("no data for " + std::to_string(seconds) + " s", false);
}

// One end per attempt, whichever signal reports it first: the source is closed before
// anything else, so it sends no more.
void LiveSession::EndConnection(const std::string& reason, bool orderly) {
  if (!open_) return;
  const bool wasConnected = status_.state == LiveState::kConnected;
  if (wasConnected) {
    ReadAvailable();     // bytes that came before the end
    if (!open_) return;  // stopped by a receiver of framesRead
  }
  ReleaseSource();
  reader_->Finish();  // a frame cut by the end is dropped, never decoded from half its bytes
  if (!wasConnected) {
    ++counters_.failedAttempts;
  } else if (options_.reconnect || !orderly) {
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

void LiveSession::ReleaseSource() {
  connectTimer_.stop();
  inactivityTimer_.stop();
  retryTimer_.stop();
  if (!open_) return;
  open_ = false;
  source_->Close();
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
