// SPDX-License-Identifier: GPL-3.0-or-later
#include "archive_export.h"

#include <algorithm>
#include <span>

#include "archive/satnogs_archive.h"
#include "demo_recording.h"
#include "kiss/kiss_reader.h"
#include "kiss/kiss_writer.h"

namespace kestrova::bench {

namespace {

// 2021-01-01 00:00:00 UTC; the frames come 10 s apart, the second copy 3 s after the first.
constexpr std::int64_t kStart = 1609459200;
// Frame k is first received at kStart + 10·k seconds; with kSecondStation its copy comes at kStart
// + 10·k + 3, so frame 2 gives kStart + 20 and kStart + 23.
constexpr std::int64_t kSpacing = 10;
constexpr std::int64_t kSecondStation = 3;
// The times are summed in seconds and multiplied by this before they reach ArchiveTimeText.
constexpr std::int64_t kMicros = 1'000'000;

// Keeps the payloads of frames whose first byte is 0 and that have at least one byte after it,
// without that byte, and stops keeping them once `wanted_` are held.
class FrameCollector : public ReaderSink {
 public:
  explicit FrameCollector(std::size_t wanted) : wanted_(wanted) {}
  bool WantsLogLines() const override { return false; }
  bool WantsFrames() const override { return true; }
  void OnFrame(std::span<const std::uint8_t> frame, std::uint64_t) override {
    if (frames.size() < wanted_ && frame.size() > 1 && frame[0] == 0) {
      frames.emplace_back(frame.begin() + 1, frame.end());
    }
  }
  std::vector<std::vector<std::uint8_t>> frames;

 private:
  std::size_t wanted_;
};

// For frame 2 with copy set, the argument is (kStart + 20 + 3) · 1 000 000.
std::string TimeOf(std::uint64_t frame, bool copy) {
  return ArchiveTimeText(
      (kStart + static_cast<std::int64_t>(frame) * kSpacing + (copy ? kSecondStation : 0)) *
      kMicros);
}

}  // namespace

ExportImage MakeExport(std::uint64_t lines) {
  ExportImage image;
  // An odd count is rounded down: 7 lines ask for 3 frames and write 6 lines, since `lines` counts
  // only what the loop below writes.
  const std::uint64_t distinct = lines / 2;
  // The generator's beacons of all five types and its payload frames, which differ in their
  // times, counters and simulated values.
  demo::RecordingOptions options;
  options.beacons = distinct;
  options.receiveTimes = false;
  const std::vector<std::uint8_t> kiss = demo::MakeRecording(options);
  DecoderState state;
  FrameCollector collector(distinct);
  KissReader reader(state, &collector, BeaconTarget::kStream);
  reader.Feed(kiss.data(), kiss.size());
  reader.Finish();
  image.frames = std::move(collector.frames);
  // Payload bytes only; the 0 byte dropped by the collector is not counted.
  for (const auto& f : image.frames) image.frameBytes += f.size();

  // Newest first: the copy of frame k (k*10 + 3 s) comes before its first reception (k*10 s).
  for (std::uint64_t k = image.frames.size(); k-- > 0;) {
    std::string hex;
    AppendHex(hex, image.frames[k].data(), image.frames[k].size());
    // The copy goes first because its time is 3 s later, which keeps each pair newest first.
    for (const bool copy : {true, false}) {
      image.text += TimeOf(k, copy);
      image.text += '|';
      image.text += hex;
      image.text += '\n';
      ++image.lines;
    }
  }
  return image;
}

std::vector<std::uint8_t> KissOf(const ExportImage& image) {
  std::string kiss;
  std::vector<std::uint8_t> frame;
  for (std::uint64_t k = 0; k < image.frames.size(); ++k) {
    AppendReceiveTimeFrame(kiss, TimeOf(k, false));
    // The 0 byte the collector stripped is put back before the payload.
    frame.assign(1, 0);
    frame.insert(frame.end(), image.frames[k].begin(), image.frames[k].end());
    AppendKissFrame(kiss, frame);
  }
  return {kiss.begin(), kiss.end()};
}

std::string JsonOf(const ExportImage& image) {
  std::string json = "[";
  std::size_t at = 0;
  const std::string_view text = image.text;
  while (at < text.size()) {
    const std::size_t lf = text.find('\n', at);
    // Reads the export's layout: 19 characters of time, the '|' at index 19, then the hex from
    // index 20.
    const std::string_view line = text.substr(at, lf - at);
    at = lf + 1;
    std::string iso(line.substr(0, 19));
    // Index 10 separates date from time in the export's time text; the API form wants a 'T' there.
    iso[10] = 'T';
    // "[" alone is one character, so a comma goes before every object but the first.
    if (json.size() > 1) json += ',';
    json += R"({"sat_id":"XCWP-8022-1738-3014-6393","norad_cat_id":43908,"frame":")";
    json += line.substr(20);
    json += R"(","timestamp":")" + iso + R"(Z","observer":"station-1234"})";
  }
  return json + "]";
}

}  // namespace kestrova::bench
