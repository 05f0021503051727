// SPDX-License-Identifier: GPL-3.0-or-later
// kestrova-cli history violations: the periods each parameter spent yellow or red over the
// stored history, and what history export needs of a limits file.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "history/history_store.h"
#include "limits/limit_machine.h"
#include "limits/limit_set.h"

namespace kestrova {

struct ViolationsRequest {
  std::shared_ptr<const LimitSet> limits;
  std::vector<std::string> spacecraft;  // as the history names them
  std::optional<std::int64_t> fromMs;   // inclusive
  std::optional<std::int64_t> toMs;     // exclusive
  bool json = false;
};

/// The yellow and red periods of `request.spacecraft` in the history, each machine run from
/// the history's first sample on so that a state reached before `fromMs` is known at it;
/// periods are clipped to the range. Dated beacons only. The beacon types are read side by
/// side on the cores there are, beside `store` through connections of their own. nullopt
/// when reading failed, `error` saying why.
std::optional<std::vector<LimitPeriod>> FindViolations(HistoryStore& store,
                                                       const ViolationsRequest& request,
                                                       std::string& error);

/// One period as a line of text (no line end): first and last sample time, spacecraft, key,
/// state, sample count and the worst value with its unit.
std::string PeriodText(const LimitPeriod& period, char decimalSeparator);

/// One period as a JSON object (no line end): spacecraft, spacecraft_id, key, state,
/// first_rx_time_utc, last_rx_time_utc, samples, worst_value.
std::string PeriodJson(const LimitPeriod& period);

/// Runs the subcommand on an open store: the periods on `out`, and an exit status as
/// `check` gives: 4 a red period, 3 a yellow one, 0 none, 1 the history could not be read.
int RunViolations(HistoryStore& store, const ViolationsRequest& request, std::ostream& out,
                  std::ostream& err);

/// The record a limit checker takes for a beacon read from the history: its spacecraft,
/// receive time and values, NaN for a value not read or not there.
void HistoryBeaconRecord(const HistoryBeacon& beacon, const std::vector<int>& parameters,
                         TelemetryRecord& record);

}  // namespace kestrova
