// SPDX-License-Identifier: GPL-3.0-or-later
// Peak memory of loading a SatNOGS export, in a process of its own:
//   kestrova-archive-memory write FILE LINES   writes an export (every frame twice)
//   kestrova-archive-memory load FILE          loads it and prints the peak resident size
// beside the bytes of the distinct frames it holds.
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "archive/input_file.h"
#include "archive_export.h"

namespace {

double PeakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) * 1024.0 / 1e6;  // kilobytes on Linux
}

class CountingSink : public kestrova::ReaderSink {
 public:
  bool WantsLogLines() const override { return false; }
  void OnBeacon(int, const kestrova::TelemetryRecord*, std::uint64_t) override { ++beacons; }
  std::uint64_t beacons = 0;
};

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "write" && argc == 4) {
    const kestrova::bench::ExportImage image =
        kestrova::bench::MakeExport(std::strtoull(argv[3], nullptr, 10));
    std::ofstream out(argv[2], std::ios::binary);
    out.write(image.text.data(), static_cast<std::streamsize>(image.text.size()));
    std::printf("%llu lines, %.1f MB of text, %zu distinct frames, %.1f MB of frame bytes\n",
                static_cast<unsigned long long>(image.lines),
                static_cast<double>(image.text.size()) / 1e6, image.frames.size(),
                static_cast<double>(image.frameBytes) / 1e6);
    return out ? 0 : 1;
  }
  if (mode == "load" && argc == 3) {
    auto* state = new kestrova::DecoderState();
    CountingSink sink;
    const double before = PeakMegabytes();
    const kestrova::InputLoadResult r =
        kestrova::LoadInputFile(argv[2], *state, &sink, kestrova::BeaconTarget::kStream);
    const double peak = PeakMegabytes();
    if (!r.ok || !r.archive) {
      std::fprintf(stderr, "%s: %s\n", argv[2], r.error.c_str());
      return 1;
    }
    // The frame bytes as the reader saw them: data frames less their command byte.
    std::printf("kind: %s\nlines: %llu, frames: %llu, duplicates: %llu, rejected: %llu\n",
                std::string(kestrova::InputKindName(r.kind)).c_str(),
                static_cast<unsigned long long>(r.archive->lines),
                static_cast<unsigned long long>(r.archive->frames),
                static_cast<unsigned long long>(r.archive->duplicates),
                static_cast<unsigned long long>(r.archive->rejected));
    std::printf("beacons: %llu\npeak resident: %.1f MB before the load, %.1f MB after\n",
                static_cast<unsigned long long>(sink.beacons), before, peak);
    return 0;
  }
  std::fprintf(stderr, "usage: %s write FILE LINES | load FILE\n", argv[0]);
  return 2;
}
