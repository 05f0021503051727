// SPDX-License-Identifier: GPL-3.0-or-later
// kestrova-cli: the batch decoder for scripts and pipelines.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace kestrova {

/// Runs the command line `args` (without the program name). Returns the exit code:
/// 0 success, 1 a file could not be read or written, 2 a usage error.
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

/// The text of --help.
std::string CliHelpText();

}  // namespace kestrova
