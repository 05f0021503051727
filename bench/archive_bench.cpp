// SPDX-License-Identifier: GPL-3.0-or-later
// Reading SatNOGS archives: an export of N lines (every frame twice, newest first) read from
// memory in the chunks a file is read in, de-duplicated, ordered and decoded; the same
// frames as a KISS image through the KISS reader beside it; and the same lines as API JSON.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string_view>

#include "archive/satnogs_archive.h"
#include "archive_export.h"
#include "kiss/kiss_reader.h"
#include "telemetry/decoder_state.h"

namespace {

using kestrova::bench::ExportImage;

constexpr std::size_t kChunk = 256 * 1024;  // as LoadInputFile reads files

const ExportImage& ExportOf(std::int64_t lines) {
  static std::map<std::int64_t, ExportImage> images;
  ExportImage& image = images[lines];
  if (image.text.empty()) image = kestrova::bench::MakeExport(static_cast<std::uint64_t>(lines));
  return image;
}

kestrova::DecoderState& State() {
  static auto* state = new kestrova::DecoderState();
  return *state;
}

// Decoded beacons are taken from, so no decoding can be left out.
class CountingSink : public kestrova::ReaderSink {
 public:
  bool WantsLogLines() const override { return false; }
  void OnBeacon(int, const kestrova::TelemetryRecord* record, std::uint64_t) override {
    ++beacons;
    checksum += record->Values[0];
  }
  std::uint64_t beacons = 0;
  double checksum = 0;
};

// `lines`: whether the input is made of the export's lines (a KISS image is not).
void Report(benchmark::State& st, const ExportImage& image, std::size_t bytes, bool lines) {
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations()) *
                       static_cast<std::int64_t>(bytes));
  if (lines) {
    st.counters["lines/s"] = benchmark::Counter(static_cast<double>(st.iterations() * image.lines),
                                                benchmark::Counter::kIsRate);
  }
  st.counters["frames/s"] = benchmark::Counter(
      static_cast<double>(st.iterations() * image.frames.size()), benchmark::Counter::kIsRate);
  st.counters["MB"] = static_cast<double>(bytes) / 1e6;
}

void ReadExport(benchmark::State& st, bool decode) {
  const ExportImage& image = ExportOf(st.range(0));
  const std::string_view text = image.text;
  CountingSink sink;
  for (auto _ : st) {
    kestrova::ArchiveFrames frames;
    kestrova::SatnogsFramesParser parser(frames);
    for (std::size_t at = 0; at < text.size(); at += kChunk) parser.Feed(text.substr(at, kChunk));
    parser.Finish();
    if (decode) {
      kestrova::KissReader reader(State(), &sink, kestrova::BeaconTarget::kStream);
      frames.Replay(reader);
      reader.Finish();
    }
    const kestrova::ArchiveCounts& c = frames.Counts();
    if (c.frames != image.frames.size() || c.duplicates != image.lines - c.frames ||
        c.rejected != 0) {
      st.SkipWithError("the export did not read back as written");
      break;
    }
  }
  benchmark::DoNotOptimize(sink.checksum);
  Report(st, image, text.size(), true);
  st.counters["distinct MB"] = static_cast<double>(image.frameBytes) / 1e6;
}

// Reading, de-duplicating, ordering and decoding: the whole load but the file system.
void BM_SatnogsExportDecode(benchmark::State& st) { ReadExport(st, true); }
// Reading and de-duplicating only.
void BM_SatnogsExportParse(benchmark::State& st) { ReadExport(st, false); }

// The distinct frames as the KISS image the replay builds, through the KISS reader.
void BM_KissOfTheSameFrames(benchmark::State& st) {
  const ExportImage& image = ExportOf(st.range(0));
  static std::map<std::int64_t, std::vector<std::uint8_t>> images;
  std::vector<std::uint8_t>& kiss = images[st.range(0)];
  if (kiss.empty()) kiss = kestrova::bench::KissOf(image);
  CountingSink sink;
  for (auto _ : st) {
    kestrova::KissReader reader(State(), &sink, kestrova::BeaconTarget::kStream);
    reader.Feed(kiss.data(), kiss.size());
    reader.Finish();
    if (reader.Counts().frames != 2 * image.frames.size()) {
      st.SkipWithError("not every frame was read");
      break;
    }
  }
  benchmark::DoNotOptimize(sink.checksum);
  Report(st, image, kiss.size(), false);
}

// The same lines as a saved API response, read event by event.
void BM_SatnogsJsonDecode(benchmark::State& st) {
  const ExportImage& image = ExportOf(st.range(0));
  static std::map<std::int64_t, std::string> texts;
  std::string& json = texts[st.range(0)];
  if (json.empty()) json = kestrova::bench::JsonOf(image);
  CountingSink sink;
  for (auto _ : st) {
    kestrova::ArchiveFrames frames;
    std::string_view rest = json;
    const auto parsed = kestrova::ParseSatnogsJson(
        [&](char* buffer, std::size_t size) {
          const std::size_t n = std::min(size, rest.size());
          std::copy_n(rest.data(), n, buffer);
          rest.remove_prefix(n);
          return n;
        },
        frames);
    kestrova::KissReader reader(State(), &sink, kestrova::BeaconTarget::kStream);
    frames.Replay(reader);
    reader.Finish();
    if (!parsed.ok || frames.Counts().frames != image.frames.size()) {
      st.SkipWithError("the JSON did not read back as written");
      break;
    }
  }
  benchmark::DoNotOptimize(sink.checksum);
  Report(st, image, json.size(), true);
}

constexpr std::int64_t kLines = 1'000'000;

BENCHMARK(BM_SatnogsExportDecode)->Arg(kLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SatnogsExportParse)->Arg(kLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KissOfTheSameFrames)->Arg(kLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SatnogsJsonDecode)->Arg(kLines)->Unit(benchmark::kMillisecond);

}  // namespace
