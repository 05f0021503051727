// SPDX-License-Identifier: GPL-3.0-or-later
// The history on a demo recording of both spacecraft (1 000 000 beacons unless
// KESTROVA_BENCH_BEACONS says otherwise), in a temporary folder: importing it (decoding
// included) into a new history, importing it again (all duplicates), one parameter of one
// spacecraft over everything, the newest 1000 beacons of one type, live beacons committed
// one at a time, and the yellow and red periods of the whole history (history violations)
// with the example limits file and with bands on every parameter. Run in this order, each
// after the one before.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "demo_recording.h"
#include "history/history_import.h"
#include "history/history_store.h"
#include "history_violations.h"
#include "kiss/kiss_reader.h"
#include "telemetry/decoder_state.h"

namespace {

namespace fs = std::filesystem;

// An unset or empty variable gives 1 000 000; text that is not a number parses as 0.
std::uint64_t Beacons() {
  const char* env = std::getenv("KESTROVA_BENCH_BEACONS");
  return env && *env ? std::strtoull(env, nullptr, 10) : 1'000'000;
}

// The recording and the history, made once and removed at exit.
struct Files {
  // The process id in the name keeps runs started side by side from sharing a folder.
  fs::path dir =
      fs::temp_directory_path() / ("kestrova-history-bench-" + std::to_string(::getpid()));
  fs::path kss = dir / "recording.kss";
  fs::path db = dir / "history.sqlite";
  // Read once; the import checks its beacon count against this value.
  std::uint64_t beacons = Beacons();

  // Only the recording is written here; the history file is first made by BM_HistoryImport, which
  // later benchmarks open.
  Files() {
    fs::create_directories(dir);
    kestrova::demo::RecordingOptions options;
    options.beacons = beacons;
    const std::vector<std::uint8_t> bytes = kestrova::demo::MakeRecording(options);
    std::ofstream(kss, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
  // The error_code form keeps a failed removal at exit from throwing.
  ~Files() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

// Built on first use and destroyed at exit, which removes the folder with both files.
Files& TheFiles() {
  static Files files;
  return files;
}

// With `fresh`, the history and its WAL and shared-memory files are deleted first so the import
// starts from nothing; without it the earlier import stays and every beacon is a duplicate.
// Deleting and opening run with the timer paused.
void Import(benchmark::State& st, bool fresh) {
  Files& f = TheFiles();
  for (auto _ : st) {
    st.PauseTiming();
    if (fresh) {
      for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(f.db.string() + suffix);
    }
    kestrova::HistoryStore store;
    if (store.Open(f.db).status != kestrova::HistoryOpenStatus::kOk) {
      st.SkipWithError("cannot open the history");
      return;
    }
    st.ResumeTiming();
    const kestrova::HistoryImportResult r = kestrova::ImportFileIntoHistory(f.kss, store);
    // Close stays inside the timed part so the final commit and checkpoint are measured too.
    store.Close();  // the last commit and the checkpoint belong to the import
    st.PauseTiming();
    if (!r.recordOk || r.counts.beacons != f.beacons) st.SkipWithError("the import failed");
    st.ResumeTiming();
  }
  // Beacons per second over iterations × beacons of the recording.
  st.counters["beacons/s"] = benchmark::Counter(static_cast<double>(st.iterations() * f.beacons),
                                                benchmark::Counter::kIsRate);
  // Only the main file is measured, after Close has checkpointed it.
  st.counters["bytes/beacon"] =
      static_cast<double>(fs::file_size(f.db)) / static_cast<double>(f.beacons);
  st.counters["MB"] = static_cast<double>(fs::file_size(f.db)) / 1e6;
}

void BM_HistoryImport(benchmark::State& st) { Import(st, true); }
// One pass in wall time, so the time spent waiting on the disk counts, not CPU time alone.
BENCHMARK(BM_HistoryImport)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_HistoryReimport(benchmark::State& st) { Import(st, false); }
BENCHMARK(BM_HistoryReimport)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// One read-only store shared by the query benchmarks and kept for the whole process. It opens the
// history the imports left, so it must first be used after them; its open status is not checked,
// and a failure shows up as empty query results.
kestrova::HistoryStore& Reader() {
  static kestrova::HistoryStore* store = [] {
    auto* s = new kestrova::HistoryStore();
    s->Open(TheFiles().db, kestrova::HistoryAccess::kReadOnly);
    return s;
  }();
  return *store;
}

void BM_HistoryParameterOverEverything(benchmark::State& st) {
  const int index = kestrova::IndexOfKey("eps_battery_voltage");
  std::size_t points = 0;
  for (auto _ : st) {
    const auto series = Reader().ParameterSeries("LUME-1", index);
    if (!series) st.SkipWithError("cannot read the history");
    // The count of the last iteration is reported.
    points = series ? series->size() : 0;
    benchmark::DoNotOptimize(series);
  }
  st.counters["points"] = static_cast<double>(points);
}
BENCHMARK(BM_HistoryParameterOverEverything)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HistoryNewest1000(benchmark::State& st) {
  for (auto _ : st) {
    // The newest 1000 beacons of type 2 of one spacecraft; fewer than 1000 rows counts as an
    // error.
    const auto rows = Reader().Newest("LUME-1", 2, 1000);
    if (!rows || rows->size() != 1000) st.SkipWithError("not 1000 rows");
    benchmark::DoNotOptimize(rows);
  }
}
BENCHMARK(BM_HistoryNewest1000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Frames of another recording as a live session hands them over, with their times.
struct LiveFrame {
  std::vector<std::uint8_t> bytes;
  kestrova::HistoryRxTime rx;
  bool beacon;
};

std::vector<LiveFrame> LiveFrames(std::uint64_t beacons) {
  kestrova::demo::RecordingOptions options;
  options.beacons = beacons;
  // Seed 7 makes a recording other than the one imported, so its beacons are new to the history.
  options.seed = 7;
  const std::vector<std::uint8_t> image = kestrova::demo::MakeRecording(options);
  struct Collect : kestrova::ReaderSink {
    bool WantsLogLines() const override { return false; }
    bool WantsFrames() const override { return true; }
    void OnFrame(std::span<const std::uint8_t> f, std::uint64_t length) override {
      // Receive-time frames and frames with no byte after the command are not kept.
      if (f[0] == kestrova::kReceiveTimeCommand || length < 2) return;
      // The payload without its command byte, the last receive time seen, and whether it decodes
      // as a beacon type.
      frames.push_back(
          {{f.begin() + 1, f.end()}, rx, kestrova::FrameBeaconType(f.subspan(1)) != 0});
    }
    // Each receive time applies to the frames that follow it until the next one.
    void OnReceiveTime(std::string_view text) override {
      rx = kestrova::HistoryRxTime::FromText(text);
    }
    kestrova::HistoryRxTime rx;
    std::vector<LiveFrame> frames;
  } collect;
  kestrova::DecoderState state;
  kestrova::KissReader reader(state, &collect, kestrova::BeaconTarget::kStream);
  reader.Feed(image.data(), image.size());
  reader.Finish();
  return std::move(collect.frames);
}

// Each beacon added and committed alone, into the full history; the latencies' quantiles.
void BM_HistoryLiveCommit(benchmark::State& st) {
  // Besides the 2000 beacons, the recording's other frames are added too; only beacons are timed
  // into `ms`.
  const std::vector<LiveFrame> frames = LiveFrames(2000);
  std::vector<double> ms;
  for (auto _ : st) {
    kestrova::HistoryStore store;
    if (store.Open(TheFiles().db).status != kestrova::HistoryOpenStatus::kOk) {
      st.SkipWithError("cannot open the history");
      return;
    }
    kestrova::HistoryRecorder recorder(store, "tcp://127.0.0.1:8100", 0);
    for (const LiveFrame& f : frames) {
      const auto start = std::chrono::steady_clock::now();
      // Add and Commit for every frame, so each latency covers one write and its own commit.
      if (!recorder.Add(f.bytes, f.rx) || !recorder.Commit()) {
        st.SkipWithError("cannot record");
        return;
      }
      if (f.beacon) {
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
      }
    }
  }
  std::sort(ms.begin(), ms.end());
  // Truncating index: with 2000 times, p99 takes index 1979 of the sorted list (0.99 × 1999 =
  // 1979.01).
  const auto quantile = [&](double q) {
    return ms[static_cast<std::size_t>(q * static_cast<double>(ms.size() - 1))];
  };
  st.counters["p50_ms"] = quantile(0.5);
  st.counters["p99_ms"] = quantile(0.99);
  st.counters["max_ms"] = ms.back();
  st.counters["beacons"] = static_cast<double>(ms.size());
}
BENCHMARK(BM_HistoryLiveCommit)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// Bands on every parameter of type 2, the widest type, cut from the values of the history's
// first beacons: yellow within the 10th to 90th percentile, red within the 2nd to 98th.
std::shared_ptr<const kestrova::LimitSet> EveryType2Parameter(kestrova::HistoryStore& store) {
  using namespace kestrova;
  const ParameterRange g = ParameterRangeOf(2);
  // One list per type-2 parameter, indexed from g.first; beacon value k is taken to be parameter
  // g.first + k.
  std::vector<std::vector<double>> values(static_cast<std::size_t>(g.last - g.first + 1));
  HistoryQuery query;
  query.spacecraft = "LUME-1";
  query.types = {2};
  // The largest time makes the query reach the end of the history.
  query.toMs = std::numeric_limits<std::int64_t>::max();
  std::size_t seen = 0;
  store.ForEachBeacon(query, [&](const HistoryBeacon& b) {
    // Only the first 5000 beacons given are used; later calls return at once, though the walk goes
    // on.
    if (++seen > 5000) return;
    for (std::size_t k = 0; k < b.values.size(); ++k) {
      // Values that are absent are left out of the percentiles.
      if (b.values[k]) values[k].push_back(*b.values[k]);
    }
  });
  std::string yaml;
  for (int i = g.first; i <= g.last; ++i) {
    std::vector<double>& v = values[static_cast<std::size_t>(i - g.first)];
    std::sort(v.begin(), v.end());
    // Same truncating index as the latency quantiles; a parameter with no values gets 0 for every
    // bound.
    const auto at = [&](double q) {
      return v.empty() ? 0.0 : v[static_cast<std::size_t>(q * double(v.size() - 1))];
    };
    // std::to_string prints six decimal places, so bounds are rounded to that.
    yaml += std::string(Parameter(i).key) + ": {red: [" + std::to_string(at(0.02)) + ", " +
            std::to_string(at(0.98)) + "], yellow: [" + std::to_string(at(0.10)) + ", " +
            std::to_string(at(0.90)) + "], persistence: 2}\n";
  }
  // A set that fails to parse comes back empty and is caught by the check in Violations.
  return ParseLimits(yaml).limits;
}

void Violations(benchmark::State& st, bool everyParameter) {
  using namespace kestrova;
  Files& f = TheFiles();
  HistoryStore store;
  // Read-only, on the history the import wrote.
  if (store.Open(f.db, HistoryAccess::kReadOnly).status != HistoryOpenStatus::kOk) {
    st.SkipWithError("no history: run the import first");
    return;
  }
  ViolationsRequest request;
  request.limits =
      everyParameter
          ? EveryType2Parameter(store)
          : LoadLimitsFile(fs::path(KESTROVA_SOURCE_DIR) / "docs/limits.example.yaml").limits;
  // Three spacecraft names are asked for, "unknown" among them.
  request.spacecraft = {"AISTECHSAT-2", "LUME-1", "unknown"};
  if (!request.limits) {
    st.SkipWithError("no limits");
    return;
  }
  std::size_t periods = 0;
  for (auto _ : st) {
    std::string error;
    const auto found = FindViolations(store, request, error);
    if (!found) {
      st.SkipWithError(error.c_str());
      return;
    }
    // The periods of the last iteration are reported.
    periods = found->size();
  }
  st.counters["periods"] = double(periods);
  st.counters["limited"] = double(request.limits->LimitedCount());
}

void BM_HistoryViolationsExample(benchmark::State& st) { Violations(st, false); }
BENCHMARK(BM_HistoryViolationsExample)->Unit(benchmark::kMillisecond)->UseRealTime();
void BM_HistoryViolationsEveryType2Parameter(benchmark::State& st) { Violations(st, true); }
BENCHMARK(BM_HistoryViolationsEveryType2Parameter)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
