// SPDX-License-Identifier: GPL-3.0-or-later
// A range of one spacecraft's beacons written out of the history as plain CSV or JSON Lines:
// the bytes of `kestrova-cli history export`, which the window's History view writes too.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova {

class HistoryStore;
struct HistoryBeacon;

enum class HistoryExportFormat { kCsv, kJsonLines };

/// What to write: one spacecraft, receive times in [fromMs, toMs) (beacons without a receive
/// time last, and only when no bound is given), the parameters `keys` (indexes; all of the
/// types asked for when empty), of `type`, or of the types of `keys`, or of all five.
struct HistoryExportRequest {
  std::string spacecraft;
  std::optional<std::int64_t> fromMs;
  std::optional<std::int64_t> toMs;
  std::optional<int> type;
  std::vector<int> keys;
  HistoryExportFormat format = HistoryExportFormat::kCsv;
  /// JSON Lines only: called with each line before its closing brace, the beacon and the
  /// parameters its "values" hold, to add members of its own (the CLI's "limits").
  std::function<void(std::string& line, const HistoryBeacon& beacon,
                     const std::vector<int>& parameters)>
      jsonMembers;
};

/// Writes the rows of `request` in order of receive time, then frame id, handing the bytes to
/// `write` in chunks: CSV (one beacon type, which `type` must name) with the header
/// rx_time,rx_time_utc,obc_time_utc,spacecraft and the keys, or JSON Lines (any types). False
/// when the history could not be read; the store's Error() says why.
bool WriteHistoryExport(HistoryStore& store, const HistoryExportRequest& request,
                        const std::function<void(std::string_view)>& write);

}  // namespace kestrova
