// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli_test_support.h"

#include <cstdio>
#include <sstream>

#include "cli.h"

namespace kestrova::test {

Outcome RunCommand(const std::vector<std::string>& args) {
  std::ostringstream out;
  std::ostringstream err;
  const int code = RunCli(args, out, err);
  return {code, out.str(), err.str()};
}

Bytes BatteryBeacon(int millivolts, std::string_view word, int onBoardMs) {
  char ms[9];
  std::snprintf(ms, sizeof ms, "%08X", static_cast<unsigned>(onBoardMs));
  Bytes frame = Hex(HeaderHex(2, word, "0007", ms));
  frame.resize(161, 0);
  frame[150] = static_cast<std::uint8_t>(millivolts >> 8);
  frame[151] = static_cast<std::uint8_t>(millivolts & 0xFF);
  return frame;
}

Bytes BatteryRecording(const std::vector<int>& millivolts, int hour, std::string_view word,
                       bool distinctFrames) {
  std::vector<Bytes> frames;
  for (std::size_t i = 0; i < millivolts.size(); ++i) {
    char rx[64];
    std::snprintf(rx, sizeof rx, "2024-03-01 %02d:%02d:00", hour, static_cast<int>(i));
    frames.push_back(RxFrame(rx));
    frames.push_back(
        BatteryBeacon(millivolts[i], word, distinctFrames ? static_cast<int>(i) : 0x32));
  }
  return Kiss(frames);
}

}  // namespace kestrova::test
