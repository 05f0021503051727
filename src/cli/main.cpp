// SPDX-License-Identifier: GPL-3.0-or-later
#include <clocale>
#include <iostream>

#include "cli.h"

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");  // number and date texts follow the user's locale
  std::ios::sync_with_stdio(false);
  const std::vector<std::string> args(argv + 1, argv + argc);
  return kestrova::RunCli(args, std::cout, std::cerr);
}
