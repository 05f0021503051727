// SPDX-License-Identifier: GPL-3.0-or-later
// kestrova-cli run in-process, for the tests of its commands.
#pragma once

#include <string>
#include <vector>

namespace kestrova::test {

/// What a run of kestrova-cli gave: its exit status and what it wrote.
struct Outcome {
  int code;
  std::string out;
  std::string err;
};

/// Runs kestrova-cli with `args` (the command first, as after the program's name).
Outcome RunCommand(const std::vector<std::string>& args);

}  // namespace kestrova::test
