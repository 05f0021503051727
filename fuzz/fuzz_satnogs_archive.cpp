// SPDX-License-Identifier: GPL-3.0-or-later
// Arbitrary text as a SatNOGS frames export and as a saved API response (JSON), and the
// recognition of input kinds.
//
// Input: bytes 0-1 say where the text is cut (and how large the JSON reads are), the rest
// is the text. Each form is read twice, whole and in pieces; both readings must give the
// same frames, with the same stations, in the same order. Every reading must keep its
// counts consistent, hand the reader each frame once behind a receive-time frame, oldest
// first, and accept exactly the lines that the line check accepts. The export cut at a line
// end into two files of one load must give the same distinct frames at the same times.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "archive/input_file.h"
#include "archive/satnogs_archive.h"
#include "kiss/kiss_reader.h"
#include "telemetry/decoder_state.h"

namespace {

using kestrova::ArchiveCounts;
using kestrova::ArchiveFrames;

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

// Every frame the reader is shown, and checks that the replay is well formed.
class ReplaySink : public kestrova::ReaderSink {
 public:
  bool WantsFrames() const override { return true; }
  void OnFrame(std::span<const std::uint8_t> frame, std::uint64_t length) override {
    Check(!frame.empty() && length >= frame.size());
    const std::string bytes(frame.begin(), frame.end());
    if (frame[0] == kestrova::kReceiveTimeCommand) {
      Check(expectTime_);
      Check(frame.size() == 1 + kestrova::kReceiveTimeLength);
      const std::string rx = bytes.substr(1);
      Check(kestrova::ParseArchiveTime(rx).has_value());
      Check(rx >= lastRx_);  // oldest first: the fixed form sorts like the times
      lastRx_ = rx;
    } else {
      Check(!expectTime_ && frame[0] == 0 && frame.size() >= 2);
      // Each frame once (the reader shows only the start of a very long one).
      const bool firstTime = seen_.insert(bytes.substr(1)).second;
      Check(firstTime || length > frame.size());
      frames.push_back(lastRx_ + '|' + bytes.substr(1) + '|' + station_);
    }
    expectTime_ = !expectTime_;
  }
  void OnReceptionSource(const kestrova::ReceptionSource& source) override {
    Check(expectTime_);
    Check(kestrova::StationText(source.station) == source.station);
    station_ = source.station;
  }
  void OnLogLine(std::string_view line) override { Check(line.starts_with(lastRx_)); }

  std::vector<std::string> frames;

 private:
  bool expectTime_ = true;
  std::string lastRx_;
  std::string station_;
  std::set<std::string> seen_;
};

struct Reading {
  ArchiveCounts counts;
  std::vector<std::string> frames;
  bool ok = true;
  std::string error;
};

// One state for every reading: with beacons streamed, its stores are never touched, and
// making a fresh one (five stores of 1000 records) would cost more than the reading.
kestrova::DecoderState& State() {
  static auto* state = new kestrova::DecoderState();
  return *state;
}

Reading Replay(ArchiveFrames& archive) {
  kestrova::DecoderState& state = State();
  ReplaySink sink;
  kestrova::KissReader reader(state, &sink, kestrova::BeaconTarget::kStream);
  archive.Replay(reader);
  reader.Finish();
  const ArchiveCounts& c = archive.Counts();
  Check(c.lines == c.frames + c.duplicates + c.rejected);
  Check(c.rejectedLines.size() ==
        std::min<std::uint64_t>(c.rejected, kestrova::kRejectedLinesKept));
  for (std::size_t i = 0; i < c.rejectedLines.size(); ++i) {
    Check(c.rejectedLines[i] >= 1 && c.rejectedLines[i] <= c.lines);
    Check(i == 0 || c.rejectedLines[i] > c.rejectedLines[i - 1]);
  }
  Check(sink.frames.size() == c.frames);
  Check(reader.Counts().receiveTimeFrames == c.frames && reader.Counts().frames == 2 * c.frames);
  Reading reading;
  reading.counts = c;
  reading.frames = std::move(sink.frames);
  return reading;
}

Reading ReadExport(std::string_view text, std::size_t cut) {
  ArchiveFrames archive;
  kestrova::SatnogsFramesParser parser(archive);
  parser.Feed(text.substr(0, cut));
  parser.Feed(text.substr(cut));
  parser.Finish();
  return Replay(archive);
}

// The export as two files of one load, cut after the line end at or after `cut`; the
// distinct frames and their times must be those of the whole, in any order.
void CheckTwoFiles(std::string_view text, std::size_t cut, const Reading& whole) {
  const std::size_t lf = text.find('\n', cut);
  if (lf == std::string_view::npos) return;
  const std::string_view first = text.substr(0, lf + 1);
  const std::string_view second = text.substr(lf + 1);
  if (second.starts_with('\xEF')) return;  // a BOM there would be skipped as a file's first
  ArchiveFrames archive;
  for (const std::string_view part : {first, second}) {
    archive.BeginFile(std::string(part.substr(0, 8)));
    kestrova::SatnogsFramesParser parser(archive);
    parser.Feed(part);
    parser.Finish();
  }
  kestrova::DecoderState& state = State();
  ReplaySink sink;
  kestrova::KissReader reader(state, &sink, kestrova::BeaconTarget::kStream);
  const ArchiveCounts totals = archive.Totals();
  archive.Replay(reader);
  Check(totals.lines == whole.counts.lines && totals.frames == whole.counts.frames &&
        totals.duplicates == whole.counts.duplicates);
  // At equal times the first line read holds in both readings: the stations agree too.
  std::vector<std::string> got = std::move(sink.frames);
  std::vector<std::string> expected = whole.frames;
  std::sort(got.begin(), got.end());
  std::sort(expected.begin(), expected.end());
  Check(got == expected);
}

Reading ReadJson(std::string_view text, std::size_t piece) {
  ArchiveFrames archive;
  const kestrova::ArchiveParseResult r = kestrova::ParseSatnogsJson(
      [&](char* buffer, std::size_t size) {
        const std::size_t n = std::min({size, piece, text.size()});
        std::copy_n(text.data(), n, buffer);
        text.remove_prefix(n);
        return n;
      },
      archive);
  Reading reading = Replay(archive);
  reading.ok = r.ok;
  reading.error = r.error;
  Check(r.ok == r.error.empty());
  return reading;
}

void CheckSame(const Reading& a, const Reading& b) {
  Check(a.frames == b.frames);
  Check(a.counts.lines == b.counts.lines && a.counts.duplicates == b.counts.duplicates);
  Check(a.counts.rejectedLines == b.counts.rejectedLines);
  Check(a.ok == b.ok && a.error == b.error);
}

// The lines of an export as its parser numbers them: after a BOM, split at LF, an empty
// text after the last LF being no line.
std::uint64_t CountGoodLines(std::string_view text, std::uint64_t& lines) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::uint64_t good = 0;
  lines = 0;
  while (!text.empty()) {
    const std::size_t lf = text.find('\n');
    ++lines;
    if (kestrova::IsFramesExportLine(text.substr(0, lf))) ++good;
    text.remove_prefix(lf == std::string_view::npos ? text.size() : lf + 1);
  }
  return good;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t cutAt = static_cast<std::size_t>(data[0]) << 8 | data[1];
  const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);
  const std::size_t cut = cutAt % (text.size() + 1);

  const kestrova::InputKind kind = kestrova::DetectInputKind(text);
  Check(kind == kestrova::InputKind::kKiss || kind == kestrova::InputKind::kSatnogsFrames ||
        kind == kestrova::InputKind::kSatnogsJson || kind == kestrova::InputKind::kKestrovaCsv);

  const Reading whole = ReadExport(text, text.size());
  CheckSame(whole, ReadExport(text, cut));
  std::uint64_t lines = 0;
  const std::uint64_t good = CountGoodLines(text, lines);
  Check(whole.counts.lines == lines);
  Check(whole.counts.frames + whole.counts.duplicates == good);
  CheckTwoFiles(text, cut, whole);

  CheckSame(ReadJson(text, text.size() + 1), ReadJson(text, cut % 61 + 1));

  // A time read back from its text is the same time without its fraction.
  const std::string_view head = text.substr(0, 48);
  for (std::size_t n = 19; n <= head.size(); ++n) {
    const auto t = kestrova::ParseArchiveTime(head.substr(0, n));
    if (!t) continue;
    constexpr std::int64_t kMicros = 1'000'000;
    const std::int64_t second = *t / kMicros - (*t % kMicros < 0 ? 1 : 0);
    Check(kestrova::ParseArchiveTime(kestrova::ArchiveTimeText(*t)) == second * kMicros);
  }
  return 0;
}
