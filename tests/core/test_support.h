// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers shared by the core tests: hex frames, KISS images, a recording reader sink,
// scratch folders and the reference data.
#pragma once

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kiss/kiss_reader.h"
#include "telemetry/field_decoders.h"
#include "telemetry/telemetry_record.h"

namespace kestrova::test {

using Bytes = std::vector<std::uint8_t>;

/// Bytes from hex digits; blanks are ignored, anything else aborts the test program.
Bytes Hex(std::string_view hex);

/// Bytes of a text, one per character.
Bytes Text(std::string_view text);

/// Concatenation.
Bytes Cat(std::initializer_list<Bytes> parts);

/// A frame buffer whose leading bytes are `frame` (index 0 the command byte), zeros after.
FrameBuffer BufferWith(const Bytes& frame);

/// Hex of the beacon header, frame offsets 0 to 30: command byte 0, spacecraft word `word`
/// at 5-6, the signature 3, 25 at 17-18, on-board day and milliseconds at 23-24 and 25-28,
/// and the type byte at 30.
std::string HeaderHex(int type, std::string_view word = "0411", std::string_view day = "0007",
                      std::string_view milliseconds = "00000032");

/// A KISS image: every frame escaped (C0 -> DB DC, DB -> DB DD) and closed by C0, with a
/// C0 in front of the first.
Bytes Kiss(const std::vector<Bytes>& frames);

/// A receive-time frame (command 9) holding `text`.
Bytes RxFrame(std::string_view text);

/// What a reader reported, in order.
struct Recorded {
  std::vector<std::string> logLines;
  std::vector<std::string> payloadHex;
  std::string payloadText;
  std::vector<std::string> receiveTimes;
  struct Beacon {
    int type;
    bool stored;
    std::uint64_t frameNumber;
    TelemetryRecord record;
  };
  std::vector<Beacon> beacons;
};

class RecordingSink : public ReaderSink {
 public:
  explicit RecordingSink(bool wantsLog = true) : wantsLog_(wantsLog) {}
  bool WantsLogLines() const override { return wantsLog_; }
  void OnLogLine(std::string_view line) override { got.logLines.emplace_back(line); }
  void OnPayloadFrame(std::string_view hex, std::string_view text) override {
    got.payloadHex.emplace_back(hex);
    got.payloadText.append(text);
  }
  void OnBeacon(int type, const TelemetryRecord* record, std::uint64_t frameNumber) override {
    got.beacons.push_back(
        {type, record != nullptr, frameNumber, record ? *record : TelemetryRecord{}});
  }
  void OnReceiveTime(std::string_view rx) override { got.receiveTimes.emplace_back(rx); }
  Recorded got;

 private:
  bool wantsLog_;
};

/// Feeds `image` to a fresh reader in chunks of `chunk` bytes and finishes it.
ReadCounts FeedInChunks(const Bytes& image, std::size_t chunk, DecoderState& state,
                        ReaderSink* sink, BeaconTarget target = BeaconTarget::kStores);

/// Expects the same counts and the same stored records, field by field, in all five stores.
void ExpectSameStores(const DecoderState& got, const DecoderState& expected);

/// A folder of its own under the system's temporary folder, removed with the object.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path Write(const std::string& name, const Bytes& bytes) const;

 private:
  std::filesystem::path path_;
};

std::string ReadFileBytes(const std::filesystem::path& path);

/// Splits at CR LF; the text after the last CR LF is the last element (empty when the text
/// ends with CR LF).
std::vector<std::string> SplitCrLf(const std::string& text);

/// Splits at LF.
std::vector<std::string> SplitLf(const std::string& text);

/// A JSON file parsed; aborts the test program when it cannot be read or parsed.
nlohmann::json ReadJsonFile(const std::filesystem::path& path);

/// The folder of third-party reference data, from KESTROVA_FIXTURES; nullopt when unset or
/// missing.
std::optional<std::filesystem::path> FixturesDir();

/// Whether the tests run in continuous integration (CI set), where missing fixtures are a
/// failure rather than a reason to skip.
bool InCi();

}  // namespace kestrova::test
