// SPDX-License-Identifier: GPL-3.0-or-later
// kestrova-cli check: every limit state change of the beacons read, and an exit status that
// says the worst state reached. Also what other commands need of a limits file: reading it
// with every fault told, and the `limits` member of a beacon's JSON object.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "limits/limit_machine.h"
#include "limits/limit_set.h"

namespace kestrova {

inline constexpr int kExitYellowSeen = 3;
inline constexpr int kExitRedSeen = 4;

/// Runs `check` (args[0] == "check"): usage errors 2, unusable files 1, else 4 when a red
/// state was reached, 3 when a yellow one was, 0 when every parameter stayed green.
int RunCheckCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

/// The limits file at `path`, or nullptr after writing every fault of it to `err`.
std::shared_ptr<const LimitSet> LoadLimitsForCli(const std::string& path, std::ostream& err);

/// Appends `,"limits":{KEY:STATE,...}` for the parameters of beacon type `type` whose state
/// after persistence is not green for `spacecraftId`, in parameter order; nothing when all
/// are green.
void AppendLimitsMember(std::string& out, const LimitChecker& checker, int spacecraftId, int type);

/// Tells on `err` how many beacons came earlier in receive time than one read before them.
void WarnOutOfOrder(const LimitChecker& checker, std::ostream& err);

/// One state change as a line of text (no line end): receive time, spacecraft, key, value
/// with its unit, previous and new state.
std::string ChangeText(const LimitChange& change, char decimalSeparator);

/// One state change as a JSON object (no line end): rx_time_utc, obc_time_utc, spacecraft,
/// spacecraft_id, key, value, from, to.
std::string ChangeJson(const LimitChange& change);

}  // namespace kestrova
