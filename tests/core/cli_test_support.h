// SPDX-License-Identifier: GPL-3.0-or-later
// kestrova-cli run in-process, for the tests of its commands.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "test_support.h"

namespace kestrova::test {

/// What a run of kestrova-cli gave: its exit status and what it wrote.
struct Outcome {
  int code;
  std::string out;
  std::string err;
};

/// Runs kestrova-cli with `args` (the command first, as after the program's name).
Outcome RunCommand(const std::vector<std::string>& args);

// ---- a battery for the limit checks ----

/// A type-2 beacon whose Battery Voltage (u16 at offset 150) is `millivolts`; word 0411 is
/// LUME-1, 0010 AISTECHSAT-2; its on-board milliseconds are `onBoardMs`. The last byte is the
/// one the reader does not copy.
Bytes BatteryBeacon(int millivolts, std::string_view word = "0411", int onBoardMs = 0x32);

/// One beacon a minute from `hour`:00 on 2024-03-01, each after its receive-time frame.
/// `distinctFrames`: the n-th beacon's on-board milliseconds are n, so that each is a frame
/// of its own in a history.
Bytes BatteryRecording(const std::vector<int>& millivolts, int hour = 10,
                       std::string_view word = "0411", bool distinctFrames = false);

/// Battery limits with a persistence of 2: red outside 7000..8400, yellow outside 7400..8300.
inline constexpr const char* kBatteryLimits =
    "eps_battery_voltage:\n"
    "  red: [7000, 8400]\n"
    "  yellow: [7400, 8300]\n"
    "  persistence: 2\n";

}  // namespace kestrova::test
