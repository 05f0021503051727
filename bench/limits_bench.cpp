// SPDX-License-Identifier: GPL-3.0-or-later
// The limit checks: a limits file with a red and a yellow band on every one of the 187
// parameters (bands cut from the values of the demo recording, so a few percent of the
// samples are yellow or red and states do change), persistence 2.
//
//  - BM_LimitsParse: reading that file (YAML, validated whole).
//  - BM_LimitsCheckBeacons: 10^6 decoded beacons through the checker, changes collected, as
//    kestrova-cli check does after decoding.
//  - BM_LimitsDecodeAndCheck / BM_LimitsDecodeOnly: a 10^6-beacon KISS image decoded with
//    and without the check, the two side by side for the ratio.
//  - BM_LimitsLiveBeacon: one beacon as a live window takes it: fed to the checker, then the
//    display state of every parameter of its spacecraft asked for.
//  - BM_LimitsPeriods: the samples of 10^6 beacons, value by value with their times, through
//    the period builder, as a stored history would be.
//  - BM_LimitsMonitorLiveBeacon: one beacon as the window's monitor takes it in a live
//    session: the checker, the state of each parameter kept for the record, the alarms, the
//    new reds and ended acknowledgements taken.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "demo_recording.h"
#include "kiss/kiss_reader.h"
#include "limits/limit_machine.h"
#include "limits/limit_monitor.h"
#include "limits/limit_set.h"
#include "telemetry/decoder_state.h"

namespace {

using namespace kestrova;

constexpr std::int64_t kBeacons = 1'000'000;

struct Beacon {
  int type;
  TelemetryRecord record;
};

class Collector : public ReaderSink {
 public:
  bool WantsLogLines() const override { return false; }
  void OnBeacon(int type, const TelemetryRecord* record, std::uint64_t) override {
    beacons.push_back({type, *record});
  }
  std::vector<Beacon> beacons;
};

// Decoded beacons of a demo recording, reused round and round.
const std::vector<Beacon>& Pool() {
  static const std::vector<Beacon> pool = [] {
    demo::RecordingOptions options;
    options.beacons = 5000;
    const std::vector<std::uint8_t> image = demo::MakeRecording(options);
    DecoderState state;
    Collector sink;
    KissReader reader(state, &sink, BeaconTarget::kStream);
    reader.Feed(image.data(), image.size());
    reader.Finish();
    return sink.beacons;
  }();
  return pool;
}

std::string Number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", v);
  return text;
}

// Yellow between the 10th and 90th percentiles of each parameter's values, red between the
// 2nd and 98th.
const std::string& LimitsYaml() {
  static const std::string yaml = [] {
    std::string out;
    for (int i = 0; i < kParameterCount; ++i) {
      std::vector<double> values;
      for (const Beacon& b : Pool()) {
        const double v = b.record.Values[i];
        if (b.type == BeaconTypeOf(i) && std::isfinite(v)) values.push_back(v);
      }
      std::sort(values.begin(), values.end());
      auto at = [&](double q) {
        return values.empty() ? 0.0 : values[std::size_t(q * double(values.size() - 1))];
      };
      out += std::string(Parameter(i).key) + ":\n  red: [" + Number(at(0.02)) + ", " +
             Number(at(0.98)) + "]\n  yellow: [" + Number(at(0.10)) + ", " + Number(at(0.90)) +
             "]\n  persistence: 2\n";
    }
    return out;
  }();
  return yaml;
}

std::shared_ptr<const LimitSet> FullLimits() {
  static const std::shared_ptr<const LimitSet> limits = ParseLimits(LimitsYaml()).limits;
  return limits;
}

void BM_LimitsParse(benchmark::State& st) {
  for (auto _ : st) {
    const LimitsLoadResult r = ParseLimits(LimitsYaml());
    if (!r.ok()) {
      st.SkipWithError(r.issues.front().message.c_str());
      break;
    }
    benchmark::DoNotOptimize(r.limits.get());
  }
  st.counters["KB"] = double(LimitsYaml().size()) / 1e3;
}

void BM_LimitsCheckBeacons(benchmark::State& st) {
  const std::vector<Beacon>& pool = Pool();
  const auto limits = FullLimits();
  if (!limits || limits->LimitedCount() != kParameterCount) {
    st.SkipWithError("the limits do not cover every parameter");
    return;
  }
  std::vector<LimitChange> changes;
  std::uint64_t changed = 0;
  for (auto _ : st) {
    LimitChecker checker(limits);
    changed = 0;
    std::size_t next = 0;
    for (std::int64_t n = 0; n < st.range(0); ++n) {
      const Beacon& b = pool[next];
      if (++next == pool.size()) next = 0;
      changed += checker.FeedBeacon(b.type, b.record, &changes);
      changes.clear();
    }
    benchmark::DoNotOptimize(changed);
  }
  st.counters["beacons/s"] = benchmark::Counter(double(st.iterations()) * double(st.range(0)),
                                                benchmark::Counter::kIsRate);
  st.counters["changes"] = double(changed);
}

// Decodes a 10^6-beacon image into a sink that checks every beacon, or (check false) only
// touches it.
class CheckingSink : public ReaderSink {
 public:
  CheckingSink(std::shared_ptr<const LimitSet> limits, bool check)
      : checker(std::move(limits)), check_(check) {}
  bool WantsLogLines() const override { return false; }
  void OnBeacon(int type, const TelemetryRecord* record, std::uint64_t) override {
    ++beacons;
    if (check_) {
      checker.FeedBeacon(type, *record, &changes);
      changes.clear();
    } else {
      touched += record->Values[ParameterRangeOf(type).first];
    }
  }
  LimitChecker checker;
  std::vector<LimitChange> changes;
  std::uint64_t beacons = 0;
  double touched = 0;

 private:
  bool check_;
};

void DecodeImage(benchmark::State& st, bool check) {
  static const std::vector<std::uint8_t> image = [] {
    demo::RecordingOptions options;
    options.beacons = kBeacons;
    return demo::MakeRecording(options);
  }();
  const auto limits = FullLimits();
  DecoderState state;
  for (auto _ : st) {
    CheckingSink sink(limits, check);
    KissReader reader(state, &sink, BeaconTarget::kStream);
    reader.Feed(image.data(), image.size());
    reader.Finish();
    benchmark::DoNotOptimize(sink.touched);
    if (sink.beacons != std::uint64_t(kBeacons)) {
      st.SkipWithError("not every beacon was decoded");
      break;
    }
  }
  st.SetBytesProcessed(std::int64_t(st.iterations()) * std::int64_t(image.size()));
}

void BM_LimitsDecodeAndCheck(benchmark::State& st) { DecodeImage(st, true); }
void BM_LimitsDecodeOnly(benchmark::State& st) { DecodeImage(st, false); }

void BM_LimitsLiveBeacon(benchmark::State& st) {
  const std::vector<Beacon>& pool = Pool();
  LimitChecker checker(FullLimits());
  std::vector<LimitChange> changes;
  std::size_t next = 0;
  // The window shows the states of one spacecraft's 187 parameters after each beacon.
  const std::int64_t now = ReceiveTimeMs(pool.back().record) + 1000;
  int shown = 0;
  for (auto _ : st) {
    const Beacon& b = pool[next];
    if (++next == pool.size()) next = 0;
    checker.FeedBeacon(b.type, b.record, &changes);
    changes.clear();
    for (int i = 0; i < kParameterCount; ++i) {
      shown += static_cast<int>(checker.DisplayState(b.record.SpacecraftId, i, now));
    }
    benchmark::DoNotOptimize(shown);
  }
}

void BM_LimitsPeriods(benchmark::State& st) {
  const std::vector<Beacon>& pool = Pool();
  std::vector<std::int64_t> times;
  for (const Beacon& b : pool) times.push_back(ReceiveTimeMs(b.record));
  std::size_t periods = 0;
  std::int64_t samples = 0;
  for (auto _ : st) {
    LimitPeriodBuilder builder(FullLimits(), 0, std::numeric_limits<std::int64_t>::max());
    samples = 0;
    std::size_t next = 0;
    std::int64_t shift = 0;  // each round of the pool later than the one before
    for (std::int64_t n = 0; n < st.range(0); ++n) {
      const Beacon& b = pool[next];
      const std::int64_t t = times[next] + shift;
      if (++next == pool.size()) {
        next = 0;
        shift += times.back() - times.front() + 1000;
      }
      const ParameterRange g = ParameterRangeOf(b.type);
      for (int i = g.first; i <= g.last; ++i)
        builder.Feed(b.record.SpacecraftId, i, b.record.Values[i], t);
      samples += g.last - g.first + 1;
    }
    periods = builder.Finish().size();
    benchmark::DoNotOptimize(periods);
  }
  st.counters["samples"] = double(samples);
  st.counters["periods"] = double(periods);
}

void BM_LimitsMonitorLiveBeacon(benchmark::State& st) {
  const std::vector<Beacon>& pool = Pool();
  LimitMonitor monitor(FullLimits());
  std::size_t next = 0;
  std::size_t alarms = 0;
  for (auto _ : st) {
    const Beacon& b = pool[next];
    if (++next == pool.size()) next = 0;
    monitor.Feed(b.type, b.record, true);
    alarms += monitor.TakeNewReds().size() + monitor.TakeEndedAcks().size();
    benchmark::DoNotOptimize(alarms);
  }
  st.counters["alarms"] = double(monitor.AlarmCount());
}

BENCHMARK(BM_LimitsParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LimitsCheckBeacons)->Arg(kBeacons)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LimitsDecodeOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LimitsDecodeAndCheck)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LimitsLiveBeacon)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LimitsMonitorLiveBeacon)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LimitsPeriods)->Arg(kBeacons)->Unit(benchmark::kMillisecond);

}  // namespace
