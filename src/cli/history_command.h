// SPDX-License-Identifier: GPL-3.0-or-later
// kestrova-cli history: recording files, exports and live sessions in the history file, and
// reading it back.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace kestrova {

/// Runs `kestrova-cli history SUBCOMMAND ...`; `args` starts with "history". Returns the
/// exit code: 0 success, 1 a file or the history could not be used or `check` found a
/// mismatch, 2 a usage error.
int RunHistoryCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

/// The history's entries of --help's command list.
std::string HistoryHelpCommands();

/// The history's entries of --help's option list.
std::string HistoryHelpOptions();

}  // namespace kestrova
