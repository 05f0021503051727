// SPDX-License-Identifier: GPL-3.0-or-later
// Arbitrary bytes through the KISS reader and every beacon decoder, as a file and as a
// live stream.
//
// Input: byte 0 holds flags, bytes 1-2 where the bytes are cut into two chunks; with flag
// bit 2, byte 3 is a count n of pieces and 2n bytes describe them (big-endian: bit 15 a
// disconnect after the piece, bits 0-14 its length). The rest is the data.
//  - As a file: read whole and in two chunks; both readings must report exactly the same,
//    so chunk boundaries cannot change what the reader finds.
//  - As a stream: fed in the pieces (without flag bit 2: cut once, with a disconnect),
//    Finish() at each disconnect, the rest as a last piece. It must report exactly what a
//    file reading of each connection reports, the bytes up to its first FEND removed: so
//    no frame cut by a disconnect is decoded, and no tail before a connection's first FEND.
//  - As a stream with arrival stamps, recorded: the recording read as a file must report
//    the same, and the same beacons as the stream without stamps.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "export/table_text.h"
#include "kiss/kiss_reader.h"
#include "kiss/kiss_recorder.h"
#include "telemetry/decoder_state.h"
#include "telemetry/parameter_catalogue.h"
#include "telemetry/value_text.h"
#include "text/number_text.h"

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
    logDigest_.Add(line);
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
    // The version field: 32 bytes, or 27 in AISTECHSAT-2's 157-byte beacon.
    Check(type == 1 ? record->SwVersion.size() == std::size_t(kestrova::kSwVersionLength) ||
                          record->SwVersion.size() == std::size_t(kestrova::kShortSwVersionLength)
                    : record->SwVersion.empty());
    digest_.Add(static_cast<std::uint64_t>(record->SpacecraftId));
    digest_.Add(record->RxTimestamp);
    digest_.Add(record->ObcTimestamp);
    if (type == 1) digest_.Add(record->SwVersion);
    // The texts every view and export makes of the values.
    const kestrova::ParameterRange g = kestrova::ParameterRangeOf(type);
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
  std::uint64_t LogValue() const { return logDigest_.Value(); }

 private:
  bool wantsLog_;
  std::string rx_;  // the receive time every log line starts with
  Digest digest_;
  Digest logDigest_;  // apart: a recording keeps at most 32 769 bytes of a frame
  std::string csv_;
};

kestrova::DecoderState& State() {
  static auto* state = new kestrova::DecoderState();
  return *state;
}

// A fresh start, but for the record slots, which only hold what earlier beacons left.
void Restart(kestrova::DecoderState& state, bool nearlyFull, bool rolling) {
  state.frameBuffer.fill(0);
  state.CurrentRxTimestamp.clear();
  state.ResetCounts();
  state.SetRolling(rolling);
  if (nearlyFull) {
    // Two beacons short of full, so an input reaches the full stores cheaply.
    for (kestrova::RecordStore& s : state.stores) {
      for (int i = 0; i < kestrova::RecordStore::kCapacity - 2; ++i) s.Append();
    }
  }
}

struct Options {
  bool nearlyFull;
  bool wantsLog;
  bool rolling;
};

struct Reading {
  std::uint64_t digest;
  std::uint64_t logDigest;
  std::uint64_t records;  // of the records this reading stored
  kestrova::ReadCounts counts;
  std::array<std::int64_t, kestrova::kBeaconTypeCount> storeCounts;
};

constexpr std::int64_t kStartCount = kestrova::RecordStore::kCapacity - 2;

// The records a reading added: the newest ones in a rolling store, else those after the
// ones Restart() counted. Other slots hold what earlier inputs left.
std::uint64_t RecordsDigest(const kestrova::DecoderState& state, bool nearlyFull) {
  Digest d;
  for (int t = 1; t <= kestrova::kBeaconTypeCount; ++t) {
    const kestrova::RecordStore& s = state.Store(t);
    const auto records = s.Records();
    const std::int64_t start = nearlyFull ? kStartCount : 0;
    const auto stored = static_cast<std::int64_t>(records.size());
    const std::int64_t added = s.Rolling() ? std::min(s.Count() - start, stored)
                                           : std::max<std::int64_t>(stored - start, 0);
    const std::int64_t first = s.Rolling() ? stored - added : start;
    Check(s.StoredCount() == stored && added >= 0);
    const kestrova::ParameterRange g = kestrova::ParameterRangeOf(t);
    for (std::int64_t i = first; i < first + added; ++i) {
      const TelemetryRecord& r = records[static_cast<std::size_t>(i)];
      Check(s.Slot(i + 1) == &r);
      d.Add(r.RxTimestamp);
      d.Add(r.ObcTimestamp);
      d.Add(static_cast<std::uint64_t>(r.SpacecraftId));
      for (int k = g.first; k <= g.last; ++k) {
        std::uint64_t bits;
        std::memcpy(&bits, &r.Values[static_cast<std::size_t>(k)], sizeof bits);
        d.Add(bits);
      }
    }
  }
  return d.Value();
}

// One input of a reading: bytes, then whether the input ends there (a disconnect).
struct Piece {
  const std::uint8_t* data;
  std::size_t size;
  bool ends;
};

Reading Read(const std::vector<Piece>& pieces, const Options& o,
             kestrova::StreamOptions stream = {}, kestrova::ReaderSink* extra = nullptr) {
  kestrova::DecoderState& state = State();
  Restart(state, o.nearlyFull, o.rolling);
  CheckingSink sink(o.wantsLog);
  kestrova::TeeSink tee(extra, &sink);
  kestrova::KissReader reader(state, &tee, kestrova::BeaconTarget::kStores, std::move(stream));
  for (const Piece& p : pieces) {
    reader.Feed(p.data, p.size);
    if (p.ends) reader.Finish();
  }
  reader.Finish();
  Reading r{sink.Value(), sink.LogValue(), RecordsDigest(state, o.nearlyFull), reader.Counts(), {}};
  for (int t = 1; t <= kestrova::kBeaconTypeCount; ++t) {
    r.storeCounts[static_cast<std::size_t>(t - 1)] = state.Store(t).Count();
  }
  return r;
}

void CheckSame(const Reading& a, const Reading& b, bool logs) {
  Check(a.digest == b.digest);
  Check(!logs || a.logDigest == b.logDigest);
  Check(a.records == b.records);
  Check(a.counts.frames == b.counts.frames);
  Check(a.counts.receiveTimeFrames == b.counts.receiveTimeFrames);
  Check(a.counts.payloadFrames == b.counts.payloadFrames);
  Check(a.counts.beacons == b.counts.beacons);
  Check(a.storeCounts == b.storeCounts);
}

// Each connection as a file: the bytes after its first FEND, Finish() after each.
std::vector<Piece> Connections(const std::vector<Piece>& pieces) {
  std::vector<Piece> files;
  bool skipping = true;
  for (const Piece& p : pieces) {
    const std::uint8_t* data = p.data;
    std::size_t size = p.size;
    if (skipping) {
      const auto* fend = static_cast<const std::uint8_t*>(std::memchr(data, 0xC0, size));
      size = fend ? size - static_cast<std::size_t>(fend + 1 - data) : 0;
      data = fend ? fend + 1 : data;
      skipping = fend == nullptr;
    }
    files.push_back({data, size, p.ends});
    if (p.ends) skipping = true;
  }
  return files;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const Options o{(data[0] & 1) != 0, (data[0] & 2) == 0, (data[0] & 8) != 0};
  const bool scheduled = (data[0] & 4) != 0;
  const bool farClock = (data[0] & 16) != 0;
  const std::size_t cutAt = static_cast<std::size_t>(data[1]) << 8 | data[2];
  std::vector<std::uint16_t> schedule;
  std::size_t header = 3;
  if (scheduled) {
    if (size < 4) return 0;
    const std::size_t n = data[3] % 33;
    header = 4 + 2 * n;
    if (size < header) return 0;
    for (std::size_t i = 0; i < n; ++i) {
      schedule.push_back(static_cast<std::uint16_t>(data[4 + 2 * i] << 8 | data[5 + 2 * i]));
    }
  }
  data += header;
  size -= header;
  const std::size_t cut = size == 0 ? 0 : cutAt % (size + 1);

  // As a file, whole and in two chunks.
  const Reading whole = Read({{data, size, false}}, o);
  const Reading split = Read({{data, cut, false}, {data + cut, size - cut, false}}, o);
  CheckSame(whole, split, true);
  for (int t = 1; t <= kestrova::kBeaconTypeCount; ++t) {
    const auto i = static_cast<std::size_t>(t - 1);
    Check(whole.storeCounts[i] ==
          static_cast<std::int64_t>(whole.counts.beacons[i]) + (o.nearlyFull ? kStartCount : 0));
  }

  // As a stream.
  std::vector<Piece> pieces;
  std::size_t at = 0;
  if (!scheduled) {
    pieces.push_back({data, cut, true});
    at = cut;
  }
  for (const std::uint16_t s : schedule) {
    const std::size_t n = std::min<std::size_t>(s & 0x7FFF, size - at);
    pieces.push_back({data + at, n, (s & 0x8000) != 0});
    at += n;
  }
  pieces.push_back({data + at, size - at, false});
  kestrova::StreamOptions live;
  live.skipLeadingRun = true;
  const Reading stream = Read(pieces, o, live);
  CheckSame(stream, Read(Connections(pieces), o), true);

  // With arrival stamps and a recording.
  char* recorded = nullptr;
  std::size_t recordedSize = 0;
  std::FILE* memory = open_memstream(&recorded, &recordedSize);
  Check(memory != nullptr);
  kestrova::KissRecorder recorder(memory);
  live.arrivalClock = [farClock, ms = std::int64_t{1616896980000}]() mutable {
    ms += 1000;
    return farClock ? INT64_MAX - ms : ms;
  };
  const Reading stamped = Read(pieces, o, live, &recorder);
  Check(recorder.Ok());
  Check(recorder.Frames() == stamped.counts.frames);
  Check(stamped.counts.stampedFrames <= stamped.counts.frames - stamped.counts.receiveTimeFrames);
  Check(stamped.counts.beacons == stream.counts.beacons);
  Check(stamped.counts.payloadFrames == stream.counts.payloadFrames);
  Check(std::fflush(memory) == 0);
  const Reading replay =
      Read({{reinterpret_cast<const std::uint8_t*>(recorded), recordedSize, false}}, o);
  CheckSame(replay, stamped, recorder.CutFrames() == 0);
  std::fclose(memory);
  std::free(recorded);
  return 0;
}
