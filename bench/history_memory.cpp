// SPDX-License-Identifier: GPL-3.0-or-later
// Peak memory of a history import, in a process of its own:
//   kestrova-history-memory write FILE BEACONS   writes a demo recording
//   kestrova-history-memory import DB FILE       imports it and prints the peak resident size
// Run it on recordings of different sizes: the peak stays where it is.
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "demo_recording.h"
#include "history/history_import.h"
#include "history/history_store.h"

namespace {

double PeakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) * 1024.0 / 1e6;  // kilobytes on Linux
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "write" && argc == 4) {
    kestrova::demo::RecordingOptions options;
    options.beacons = std::strtoull(argv[3], nullptr, 10);
    const std::vector<std::uint8_t> bytes = kestrova::demo::MakeRecording(options);
    std::ofstream out(argv[2], std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    std::printf("%llu beacons, %.1f MB\n", static_cast<unsigned long long>(options.beacons),
                static_cast<double>(bytes.size()) / 1e6);
    return out ? 0 : 1;
  }
  if (mode == "import" && argc == 4) {
    kestrova::HistoryStore store;
    const kestrova::HistoryOpenResult opened = store.Open(argv[2]);
    if (opened.status != kestrova::HistoryOpenStatus::kOk) {
      std::fprintf(stderr, "%s: %s\n", argv[2], opened.reason.c_str());
      return 1;
    }
    const double before = PeakMegabytes();
    const kestrova::HistoryImportResult r = kestrova::ImportFileIntoHistory(argv[3], store);
    store.Close();
    const double peak = PeakMegabytes();
    if (!r.readOk || !r.recordOk) {
      std::fprintf(stderr, "%s%s\n", r.readError.c_str(), r.recordError.c_str());
      return 1;
    }
    std::printf("frames: %llu (%llu new), beacons: %llu\n",
                static_cast<unsigned long long>(r.counts.frames),
                static_cast<unsigned long long>(r.counts.newFrames),
                static_cast<unsigned long long>(r.counts.beacons));
    std::printf("peak resident: %.1f MB before the import, %.1f MB after\n", before, peak);
    return 0;
  }
  std::fprintf(stderr, "usage: %s write FILE BEACONS | import DB FILE\n", argv[0]);
  return 2;
}
