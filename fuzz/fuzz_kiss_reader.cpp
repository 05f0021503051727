// SPDX-License-Identifier: GPL-3.0-or-later
// Arbitrary bytes through the KISS reader and every beacon decoder.
//
// Input: byte 0 holds flags, bytes 1-2 where the bytes are cut into two chunks, the rest
// is the file. The file is read twice, whole and in two chunks; both readings must report
// exactly the same, so chunk boundaries cannot change what the reader finds.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "export/table_text.h"
#include "kiss/kiss_reader.h"
#include "telemetry/decoder_state.h"
#include "text/number_text.h"
#include "telemetry/parameter_catalogue.h"

namespace {

using kestrova::TelemetryRecord;

// FNV-1a over everything the reader reports.
class Digest {
 public:
  void Add(std::string_view s) {
    Add(s.size());
    for (const char c : s) Byte(static_cast<unsigned char>(c));
  }
  void Add(std::uint64_t v) {
    for (int i = 0; i < 8; ++i) Byte(static_cast<unsigned char>(v >> (8 * i)));
  }
  std::uint64_t Value() const { return h_; }

 private:
  void Byte(unsigned char b) { h_ = (h_ ^ b) * 0x100000001B3ULL; }
  std::uint64_t h_ = 0xCBF29CE484222325ULL;
};

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

class CheckingSink : public kestrova::ReaderSink {
 public:
  explicit CheckingSink(bool wantsLog) : wantsLog_(wantsLog) {}
  bool WantsLogLines() const override { return wantsLog_; }

  void OnLogLine(std::string_view line) override {
    Check(wantsLog_);
    // "receive time | NNN | HEX": the length with at least three digits, then upper-case
    // hex, cut with " ..." when the frame is too long to show.
    Check(line.starts_with(rx_) && line.substr(rx_.size()).starts_with(" | "));
    std::string_view rest = line.substr(rx_.size() + 3);
    const std::size_t digits = rest.find_first_not_of("0123456789");
    Check(digits != std::string_view::npos && digits >= 3);
    rest.remove_prefix(digits);
    Check(rest.starts_with(" | "));
    rest.remove_prefix(3);
    if (rest.ends_with(" ...")) rest.remove_suffix(4);
    Check(rest.size() % 2 == 0 && rest.find_first_not_of("0123456789ABCDEF") == rest.npos);
    digest_.Add(line);
  }

  void OnPayloadFrame(std::string_view hex, std::string_view text) override {
    Check(hex.size() == 2 * kestrova::kPayloadFrameLength);
    Check(text.size() == static_cast<std::size_t>(kestrova::kPayloadFrameLength));
    for (const char c : text) Check(static_cast<unsigned char>(c) > 31 || c == '.');
    digest_.Add(hex);
    digest_.Add(text);
  }

  void OnBeacon(int type, const TelemetryRecord* record, std::uint64_t frameNumber) override {
    Check(type >= 1 && type <= kestrova::kBeaconTypeCount);
    digest_.Add(static_cast<std::uint64_t>(type));
    digest_.Add(frameNumber);
    if (!record) return;
    Check(record->SpacecraftId >= 0 && record->SpacecraftId <= 1023);
    Check(type == 1 ? record->SwVersion.size() == 32 : true);
    digest_.Add(static_cast<std::uint64_t>(record->SpacecraftId));
    digest_.Add(record->RxTimestamp);
    digest_.Add(record->ObcTimestamp);
    if (type == 1) digest_.Add(record->SwVersion);
    // The texts every view and export makes of the values.
    const kestrova::GroupRange g = kestrova::GroupRangeOf(type);
    for (int k = g.first; k <= g.last; ++k) {
      const double v = record->Values[static_cast<std::size_t>(k)];
      digest_.Add(kestrova::FormatValue(k, v, ','));
      digest_.Add(kestrova::FormatJsonNumber(v));
    }
    csv_.clear();
    kestrova::AppendCsvRecordLine(csv_, *record, '.');
    Check(csv_.size() >= 2 && csv_.compare(csv_.size() - 2, 2, "\r\n") == 0);
  }

  void OnReceiveTime(std::string_view rx) override {
    Check(rx.size() <= static_cast<std::size_t>(kestrova::kReceiveTimeLength));
    rx_.assign(rx);
    digest_.Add(rx);
  }

  std::uint64_t Value() const { return digest_.Value(); }

 private:
  bool wantsLog_;
  std::string rx_;  // the receive time every log line starts with
  Digest digest_;
  std::string csv_;
};

kestrova::DecoderState& State() {
  static auto* state = new kestrova::DecoderState();
  return *state;
}

// A fresh start, but for the record slots, which only hold what earlier beacons left.
void Restart(kestrova::DecoderState& state, bool nearlyFull) {
  state.frameBuffer.fill(0);
  state.CurrentRxTimestamp.clear();
  state.ResetCounts();
  if (nearlyFull) {
    // Two beacons short of full, so an input reaches the full stores cheaply.
    for (kestrova::RecordStore& s : state.stores) {
      for (int i = 0; i < kestrova::RecordStore::kCapacity - 2; ++i) s.Append();
    }
  }
}

struct Reading {
  std::uint64_t digest;
  kestrova::ReadCounts counts;
  std::array<std::int64_t, kestrova::kBeaconTypeCount> storeCounts;
};

Reading Read(const std::uint8_t* data, std::size_t size, std::size_t cut, bool wantsLog,
             bool nearlyFull) {
  kestrova::DecoderState& state = State();
  Restart(state, nearlyFull);
  CheckingSink sink(wantsLog);
  kestrova::KissReader reader(state, &sink, kestrova::BeaconTarget::kStores);
  reader.Feed(data, cut);
  reader.Feed(data + cut, size - cut);
  reader.Finish();
  Reading r{sink.Value(), reader.Counts(), {}};
  for (int t = 1; t <= kestrova::kBeaconTypeCount; ++t) {
    r.storeCounts[static_cast<std::size_t>(t - 1)] = state.Store(t).Count();
  }
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const bool nearlyFull = (data[0] & 1) != 0;
  const bool wantsLog = (data[0] & 2) == 0;
  const std::size_t cutAt = static_cast<std::size_t>(data[1]) << 8 | data[2];
  data += 3;
  size -= 3;
  const std::size_t cut = size == 0 ? 0 : cutAt % (size + 1);

  const Reading whole = Read(data, size, size, wantsLog, nearlyFull);
  const Reading split = Read(data, size, cut, wantsLog, nearlyFull);
  Check(whole.digest == split.digest);
  Check(whole.counts.frames == split.counts.frames);
  Check(whole.counts.receiveTimeFrames == split.counts.receiveTimeFrames);
  Check(whole.counts.payloadFrames == split.counts.payloadFrames);
  Check(whole.counts.beacons == split.counts.beacons);
  Check(whole.storeCounts == split.storeCounts);
  for (int t = 1; t <= kestrova::kBeaconTypeCount; ++t) {
    const auto i = static_cast<std::size_t>(t - 1);
    Check(whole.storeCounts[i] == static_cast<std::int64_t>(whole.counts.beacons[i]) +
                                      (nearlyFull ? kestrova::RecordStore::kCapacity - 2 : 0));
  }
  return 0;
}
