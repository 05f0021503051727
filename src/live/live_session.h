// SPDX-License-Identifier: GPL-3.0-or-later
// A live session: KISS frames read from a stream source (a station's KISS server over TCP:
// gr-satellites, a TNC or a sound modem) into the decoder state, as they arrive, until the
// user stops it.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "kiss/kiss_reader.h"
#include "stream/live_status.h"
#include "stream_source.h"

namespace kestrova {

class KissRecorder;
class TeeSink;

struct LiveOptions {
  /// Whether a failed or lost connection is tried again. Without it the session ends when
  /// the source closes in order, and fails when the first attempt fails.
  bool reconnect = true;
  /// A KISS file every frame is appended to (created if missing); empty for none.
  QString recordPath;
  /// Waits between attempts: the first, doubled after each failure up to the last.
  int firstRetryDelayMs = 1000;
  int maxRetryDelayMs = 30000;
  /// An attempt (a host lookup included) that has not connected by then has failed; 0
  /// leaves it to the source.
  int connectTimeoutMs = 15000;
  /// A connection silent this long is taken as lost; 0 for never, since a station's server
  /// is silent between passes. TCP keep-alive finds a dead peer either way.
  int inactivityTimeoutMs = 0;
  /// Milliseconds since 1970 (UTC): arrival stamps and "last N s ago". Empty: the system
  /// clock.
  std::function<std::int64_t()> clock;
};

/// Reads KISS from a stream source through a KissReader, the same as a file, with what a
/// stream needs: the bytes of a connection before its first FEND are dropped (a server
/// joined mid-frame), a frame cut by a lost connection is dropped, a data frame without a
/// receive-time frame before it is stamped with its arrival time, full stores keep the
/// newest 1000 records while the session runs. Never writes to the source: a TNC would
/// transmit what it gets. Runs on the thread's event loop.
class LiveSession : public QObject {
  Q_OBJECT

 public:
  /// `sink` (may be null) and `state` must outlive the session. The sink's callbacks run
  /// inside a read; they may call Stop() but not Start().
  LiveSession(DecoderState& state, ReaderSink* sink, BeaconTarget target = BeaconTarget::kStores,
              QObject* parent = nullptr);
  ~LiveSession() override;

  /// Starts a session over `source` (taken over by the session) with fresh counters,
  /// stopping a running one first. False when it cannot start (a source that cannot be
  /// opened, the recording file cannot be opened): the status says why and only
  /// stateChanged is emitted.
  bool Start(std::unique_ptr<StreamSource> source, const LiveOptions& options = {});
  /// A session over the KISS server at `host`:`port` (TcpStreamSource).
  bool Start(const QString& host, quint16 port, const LiveOptions& options = {});
  /// Ends the session: the source is closed, a partly received frame dropped, the
  /// recording closed, and the stores keep their records but stop rolling.
  void Stop();

  /// Connecting, connected or waiting to reconnect.
  bool Active() const;
  LiveState State() const { return status_.state; }
  const LiveStatus& Status() const { return status_; }
  /// The status line now, or at `nowMs`, for a window that refreshes "last N s ago".
  QString StatusText() const;
  QString StatusText(std::int64_t nowMs) const;
  const LiveCounters& Counters() const { return counters_; }
  /// The reader's counts of this session: frames, receive times, beacons by type, payloads.
  const ReadCounts& ReaderCounts() const;
  /// The session's clock, ms since 1970 (UTC).
  std::int64_t Now() const;

 signals:
  /// The state, its reason or the recording error changed.
  void stateChanged();
  /// A read brought one or more complete frames (data or receive-time).
  void framesRead();
  /// Recording stopped after a failed write; reception goes on.
  void recordingFailed(const QString& message);
  /// The session is over: stopped, ended by the source, or failed.
  void ended();

 private:
  void TakeSource(std::unique_ptr<StreamSource> source);
  void Connect();
  void OnOpened();
  void OnReadyRead();
  void OnInactive();
  void ReadAvailable();
  void EndConnection(const std::string& reason, bool orderly);
  void ReleaseSource();
  void End(LiveState state, const std::string& reason);
  void CheckRecorder();
  void SetState(LiveState state, const std::string& reason = {});

  DecoderState& state_;
  ReaderSink* sink_;
  BeaconTarget target_;
  StreamSource* source_ = nullptr;  // a child of the session
  bool open_ = false;               // the source is open or being opened
  LiveOptions options_;
  LiveStatus status_;
  LiveCounters counters_;
  std::unique_ptr<KissRecorder> recorder_;
  std::unique_ptr<TeeSink> tee_;
  std::unique_ptr<KissReader> reader_;
  QTimer retryTimer_;
  QTimer connectTimer_;
  QTimer inactivityTimer_;
  int failuresInRow_ = 0;
  bool dataSinceConnect_ = false;
  bool recorderReported_ = false;
  bool feeding_ = false;  // inside KissReader::Feed, where the sink's callbacks run
  std::vector<std::uint8_t> chunk_;
};

}  // namespace kestrova
