// SPDX-License-Identifier: GPL-3.0-or-later
// kestrova-cli reading a KISS server instead of files: a session under an event loop that
// SIGINT and SIGTERM end cleanly.
#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "kiss/kiss_reader.h"
#include "stream/live_status.h"
#include "stream/tcp_source.h"

namespace kestrova {

struct LiveRun {
  TcpSource source;
  bool reconnect = true;
  std::optional<std::string> kissOut;  // appended with every frame received
  /// Called after each read that brought frames, to flush what the command wrote.
  std::function<void()> onFrames;
  /// Asked after onFrames: true ends the session, as a stop signal would.
  std::function<bool()> stopNow = {};
};

struct LiveOutcome {
  bool ok = true;  // false: the server could not be reached, or the recording failed to open
  std::string error;
  ReadCounts counts;
  LiveCounters counters;
};

/// Reads `run.source` into `state` and `sink` until SIGINT or SIGTERM, or, without
/// reconnecting, until the server closes the connection. A host that cannot be found is an
/// error at once; a refused first connection is one without reconnecting.
LiveOutcome ReadLive(const LiveRun& run, DecoderState& state, ReaderSink& sink,
                     BeaconTarget target);

}  // namespace kestrova
