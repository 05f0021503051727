// SPDX-License-Identifier: GPL-3.0-or-later
// The state of a live session (reading KISS frames from a server or another live source)
// and its status line.
#pragma once

#include <cstdint>
#include <string>

namespace kestrova {

enum class LiveState {
  kDisconnected,        // not started, stopped, or ended by the source
  kConnecting,          // looking up the host and connecting
  kConnected,           // reading frames
  kWaitingToReconnect,  // the connection failed or was lost; the next attempt is timed
  kFailed,              // ended: the source could not be reached and no retry was wanted
};

/// What a status line shows of a session.
struct LiveStatus {
  LiveState state = LiveState::kDisconnected;
  std::string address;            // the source: "host:port" of a server
  std::uint64_t frames = 0;       // data frames read this session (receive-time frames aside)
  std::int64_t lastFrameMs = -1;  // arrival of the newest, ms since 1970 (UTC); -1 for none
  std::int64_t retryAtMs = 0;     // while waiting: when the next attempt starts
  std::string reason;             // why it waits, failed, or ended
  std::string recordingError;     // why recording stopped; empty while it works or is off
};

/// What a session counted. Errors are failed connection attempts, connections lost
/// without the user ending them (a server's orderly close counts only when reconnecting
/// is on, since it then interrupts reception) and a recording that stopped.
struct LiveCounters {
  std::uint64_t bytes = 0;              // received
  std::uint64_t frames = 0;             // data frames
  std::uint64_t receiveTimeFrames = 0;  // from the server and stamped on arrival
  std::uint64_t stampedFrames = 0;      // data frames stamped with their arrival time
  std::uint64_t beacons = 0;            // housekeeping beacons decoded, all five types
  std::uint64_t payloadFrames = 0;
  std::uint64_t connections = 0;  // established
  std::uint64_t failedAttempts = 0;
  std::uint64_t lostConnections = 0;
  std::uint64_t recordingErrors = 0;

  std::uint64_t Errors() const { return failedAttempts + lostConnections + recordingErrors; }
};

/// The status line at time `nowMs` (ms since 1970): "HOST:PORT — connecting",
/// "HOST:PORT — connected, 123 frames, last 2 s ago", "HOST:PORT — reconnecting in 8 s
/// (connection refused)", "HOST:PORT — failed: host not found", "disconnected". UTF-8.
std::string LiveStatusText(const LiveStatus& status, std::int64_t nowMs);

/// The wait before the next attempt after `failures` failed ones in a row (1 or more):
/// `firstMs`, doubled each time, at most `maxMs`.
std::int64_t ReconnectDelayMs(int failures, std::int64_t firstMs, std::int64_t maxMs);

}  // namespace kestrova
