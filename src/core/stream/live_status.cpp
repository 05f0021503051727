// SPDX-License-Identifier: GPL-3.0-or-later
#include "stream/live_status.h"

#include <algorithm>

namespace kestrova {

namespace {

constexpr const char* kDash = " \u2014 ";

// "2 s", "5 min", "3 h": whole units, rounded down.
std::string AgeText(std::int64_t ms) {
  const std::int64_t s = std::max<std::int64_t>(ms, 0) / 1000;
  if (s < 60) return std::to_string(s) + " s";
  if (s < 3600) return std::to_string(s / 60) + " min";
  return std::to_string(s / 3600) + " h";
}

}  // namespace

std::string LiveStatusText(const LiveStatus& status, std::int64_t nowMs) {
  std::string text;
  switch (status.state) {
    case LiveState::kDisconnected:
      text = "disconnected";
      if (!status.reason.empty()) text += " (" + status.reason + ")";
      break;
    case LiveState::kConnecting:
      text = status.address + kDash + "connecting";
      break;
    case LiveState::kConnected:
      text = status.address + kDash + "connected, " + std::to_string(status.frames) +
             (status.frames == 1 ? " frame" : " frames");
      if (status.lastFrameMs >= 0) text += ", last " + AgeText(nowMs - status.lastFrameMs) + " ago";
      break;
    case LiveState::kWaitingToReconnect: {
      // Rounded up, so the countdown never shows 0 s while an attempt is still to come.
      const std::int64_t left = std::max<std::int64_t>((status.retryAtMs - nowMs + 999) / 1000, 1);
      text = status.address + kDash + "reconnecting in " + std::to_string(left) + " s";
      if (!status.reason.empty()) text += " (" + status.reason + ")";
      break;
    }
    case LiveState::kFailed:
      text = status.address + kDash + "failed";
      if (!status.reason.empty()) text += ": " + status.reason;
      break;
  }
  if (!status.recordingError.empty()) text += "; recording stopped: " + status.recordingError;
  return text;
}

std::int64_t ReconnectDelayMs(int failures, std::int64_t firstMs, std::int64_t maxMs) {
  if (firstMs <= 0) return 0;
  std::int64_t delay = firstMs;
  for (int i = 1; i < failures && delay < maxMs; ++i) delay = delay > maxMs / 2 ? maxMs : delay * 2;
  return std::min(delay, maxMs);
}

}  // namespace kestrova
