// SPDX-License-Identifier: GPL-3.0-or-later
// Decoding speed of the core reader over an in-memory KISS image of N beacons of all five
// types (with a receive-time frame before every frame and AISTECHSAT-2 payload frames, as
// the demo recording has them), beside a plain memchr scan for FEND over the same bytes.
//
// Every beacon is decoded: the reader runs with BeaconTarget::kStream, which decodes each
// beacon into a scratch record and hands it to the sink, so no beacon is skipped past a
// full store.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

#include "demo_recording.h"
#include "kiss/kiss_reader.h"
#include "telemetry/decoder_state.h"

namespace {

struct Image {
  std::vector<std::uint8_t> bytes;
  kestrova::demo::RecordingStats stats;
};

const Image& ImageOf(std::int64_t beacons) {
  static std::map<std::int64_t, Image> images;
  Image& image = images[beacons];
  if (image.bytes.empty()) {
    kestrova::demo::RecordingOptions options;
    options.beacons = static_cast<std::uint64_t>(beacons);
    image.bytes = kestrova::demo::MakeRecording(options, &image.stats);
  }
  return image;
}

kestrova::DecoderState& State() {
  static auto* state = new kestrova::DecoderState();
  return *state;
}

// Takes something from every decoded record, so no decoding can be left out.
class CountingSink : public kestrova::ReaderSink {
 public:
  explicit CountingSink(bool wantsLog) : wantsLog_(wantsLog) {}
  bool WantsLogLines() const override { return wantsLog_; }
  void OnLogLine(std::string_view line) override { logBytes += line.size(); }
  void OnPayloadFrame(std::string_view hex, std::string_view text) override {
    payloadBytes += hex.size() + text.size();
  }
  void OnBeacon(int type, const kestrova::TelemetryRecord* record, std::uint64_t) override {
    ++beacons;
    const kestrova::ParameterRange g = kestrova::ParameterRangeOf(type);
    checksum += record->Values[g.first] + record->Values[g.last];
    textBytes += record->ObcTimestamp.size() + record->RxTimestamp.size();
  }

  std::uint64_t beacons = 0;
  std::uint64_t logBytes = 0;
  std::uint64_t payloadBytes = 0;
  std::uint64_t textBytes = 0;
  double checksum = 0;

 private:
  bool wantsLog_;
};

void Decode(benchmark::State& st, bool wantsLog) {
  const Image& image = ImageOf(st.range(0));
  const std::uint64_t expected =
      std::accumulate(image.stats.beacons.begin(), image.stats.beacons.end(), std::uint64_t{0});
  CountingSink sink(wantsLog);
  for (auto _ : st) {
    sink.beacons = 0;
    kestrova::KissReader reader(State(), &sink, kestrova::BeaconTarget::kStream);
    reader.Feed(image.bytes.data(), image.bytes.size());
    reader.Finish();
    benchmark::DoNotOptimize(sink.checksum);
    if (sink.beacons != expected || reader.Counts().frames != image.stats.frames) {
      st.SkipWithError("not every beacon was decoded");
      break;
    }
  }
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations()) *
                       static_cast<std::int64_t>(image.bytes.size()));
  st.counters["beacons/s"] =
      benchmark::Counter(static_cast<double>(st.iterations()) * static_cast<double>(expected),
                         benchmark::Counter::kIsRate);
  st.counters["MB"] = static_cast<double>(image.bytes.size()) / 1e6;
  if (wantsLog) {
    st.counters["log bytes/beacon"] =
        static_cast<double>(sink.logBytes) / static_cast<double>(st.iterations() * expected);
  }
}

void BM_DecodeWithoutLog(benchmark::State& st) { Decode(st, false); }
void BM_DecodeWithLog(benchmark::State& st) { Decode(st, true); }

// Into the five stores, as a load does (mode 0: a full store keeps its first 1000 records
// and skips the rest), as a live session does (1: rolling stores decode every beacon into
// the ring; 2: also with the stream options, the tail skip and the arrival clock).
void BM_DecodeIntoStores(benchmark::State& st) {
  const Image& image = ImageOf(st.range(0));
  const std::int64_t mode = st.range(1);
  kestrova::DecoderState& state = State();
  kestrova::StreamOptions stream;
  if (mode == 2) {
    stream.skipLeadingRun = true;
    stream.arrivalClock = [] { return std::int64_t{1616896980000}; };
  }
  for (auto _ : st) {
    state.ResetCounts();
    state.SetRolling(mode != 0);
    kestrova::KissReader reader(state, nullptr, kestrova::BeaconTarget::kStores, stream);
    reader.Feed(image.bytes.data(), image.bytes.size());
    reader.Finish();
    benchmark::DoNotOptimize(state.Store(1).Records().back().Values[0]);
    if (reader.Counts().frames != image.stats.frames) {
      st.SkipWithError("frames were lost or stamped");
      break;
    }
  }
  state.SetRolling(false);
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations()) *
                       static_cast<std::int64_t>(image.bytes.size()));
}

// The floor: finding every FEND, nothing else.
void BM_MemchrScan(benchmark::State& st) {
  const Image& image = ImageOf(st.range(0));
  const std::uint8_t* const begin = image.bytes.data();
  const std::uint8_t* const end = begin + image.bytes.size();
  for (auto _ : st) {
    std::uint64_t fends = 0;
    for (const std::uint8_t* p = begin;; ++p) {
      p = static_cast<const std::uint8_t*>(std::memchr(p, 0xC0, static_cast<std::size_t>(end - p)));
      if (!p) break;
      ++fends;
    }
    benchmark::DoNotOptimize(fends);
  }
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations()) *
                       static_cast<std::int64_t>(image.bytes.size()));
}

constexpr std::int64_t kSmall = 100'000;
constexpr std::int64_t kLarge = 1'000'000;

BENCHMARK(BM_MemchrScan)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeWithoutLog)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeWithLog)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeIntoStores)
    ->Args({kSmall, 0})
    ->Args({kSmall, 1})
    ->Args({kSmall, 2})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
