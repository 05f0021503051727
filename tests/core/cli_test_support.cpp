// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli_test_support.h"

#include <sstream>

#include "cli.h"

namespace kestrova::test {

Outcome RunCommand(const std::vector<std::string>& args) {
  std::ostringstream out;
  std::ostringstream err;
  const int code = RunCli(args, out, err);
  return {code, out.str(), err.str()};
}

}  // namespace kestrova::test
