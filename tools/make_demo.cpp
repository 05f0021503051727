// SPDX-License-Identifier: GPL-3.0-or-later
// kestrova-make-demo: writes a synthetic KISS recording of both spacecraft.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>

#include "demo_recording.h"

namespace {

constexpr std::string_view kUsage =
    "Usage: kestrova-make-demo [OPTIONS] OUT.kss\n"
    "Writes a KISS recording of AISTECHSAT-2 and LUME-1: receive-time frames, housekeeping\n"
    "beacons of all five types and AISTECHSAT-2 payload frames. Without options it writes\n"
    "the demo recording (four passes of each spacecraft).\n"
    "\n"
    "Options:\n"
    "  --beacons N     exactly N beacons, over as many passes as they need\n"
    "  --type T        every beacon of type T (1-5) instead of all five in turn\n"
    "  --no-payload    no payload frames\n"
    "  --no-rx-time    no receive-time frames\n"
    "  --seed S        another seed for the simulated values\n"
    "  --satnogs-export\n"
    "                  write the data frames as a SatNOGS DB frames export (TIMESTAMP|HEX\n"
    "                  lines with their station, newest first) instead of KISS\n"
    "  --help          this text\n";

bool ParseNumber(std::string_view text, std::uint64_t& value) {
  const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
  return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

int UsageError(std::string_view message) {
  std::cerr << "kestrova-make-demo: " << message << "\n\n" << kUsage;
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  kestrova::demo::RecordingOptions options;
  std::string outPath;
  bool exportForm = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool hasValue = i + 1 < argc;
    std::uint64_t n = 0;
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return 0;
    } else if (arg == "--beacons") {
      if (!hasValue || !ParseNumber(argv[++i], n) || n == 0) {
        return UsageError("--beacons needs a count above 0");
      }
      options.beacons = n;
    } else if (arg == "--type") {
      if (!hasValue || !ParseNumber(argv[++i], n) || n < 1 || n > 5) {
        return UsageError("--type needs a beacon type from 1 to 5");
      }
      options.onlyType = static_cast<int>(n);
    } else if (arg == "--seed") {
      if (!hasValue || !ParseNumber(argv[++i], n)) return UsageError("--seed needs a number");
      options.seed = n;
    } else if (arg == "--no-payload") {
      options.payloadFrames = false;
    } else if (arg == "--no-rx-time") {
      options.receiveTimes = false;
    } else if (arg == "--satnogs-export") {
      exportForm = true;
    } else if (arg.starts_with("-") && arg.size() > 1) {
      return UsageError("unknown option " + std::string(arg));
    } else if (outPath.empty()) {
      outPath = arg;
    } else {
      return UsageError("only one output file");
    }
  }
  if (outPath.empty()) return UsageError("no output file");

  kestrova::demo::RecordingStats stats;
  std::vector<std::uint8_t> bytes = kestrova::demo::MakeRecording(options, &stats);
  if (exportForm) {
    if (!options.receiveTimes) return UsageError("an export needs the receive times");
    const std::string text = kestrova::demo::MakeSatnogsExport(bytes);
    bytes.assign(text.begin(), text.end());
  }

  std::FILE* file = std::fopen(outPath.c_str(), "wb");
  if (!file) {
    std::cerr << "kestrova-make-demo: " << outPath << ": " << std::strerror(errno) << '\n';
    return 1;
  }
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  if (std::fclose(file) != 0 || !written) {
    std::cerr << "kestrova-make-demo: " << outPath << ": could not be written\n";
    return 1;
  }

  std::cout << outPath << ": " << bytes.size() << " bytes, " << stats.frames << " frames ("
            << stats.receiveTimeFrames << " receive-time, " << stats.payloadFrames
            << " payload), beacons of types 1-5:";
  for (const std::uint64_t c : stats.beacons) std::cout << ' ' << c;
  std::cout << " (LUME-1 " << stats.beaconsBySpacecraft[0] << ", AISTECHSAT-2 "
            << stats.beaconsBySpacecraft[1] << "), " << stats.escapedBytes << " escaped bytes\n";
  return 0;
}
