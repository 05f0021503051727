// SPDX-License-Identifier: GPL-3.0-or-later
// Reads KISS files: cuts them at FEND, unescapes each frame into the frame buffer, keeps
// the receive time, logs every other frame, decodes housekeeping beacons and reports
// payload frames.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "telemetry/decoder_state.h"

namespace kestrova {

inline constexpr std::uint8_t kFend = 0xC0;
inline constexpr std::uint8_t kFesc = 0xDB;
inline constexpr std::uint8_t kTfend = 0xDC;
inline constexpr std::uint8_t kTfesc = 0xDD;
inline constexpr std::uint8_t kReceiveTimeCommand = 9;
inline constexpr int kReceiveTimeLength = 19;
inline constexpr std::int64_t kPayloadFrameLength = 203;
/// The log shows the hex of at most this many bytes of a frame, then " ...".
inline constexpr std::size_t kMaxLoggedFrameBytes = 32768;

/// Where a frame replayed from an archive was received: the file it was read from (as the
/// load named it) and the station text of its line (UTF-8; empty when the line has none).
struct ReceptionSource {
  std::string_view file;
  std::string_view station;
};

/// What the reader reports besides filling the stores. Texts are frame bytes
/// (Windows-1252) unless said otherwise.
class ReaderSink {
 public:
  virtual ~ReaderSink() = default;
  /// Whether OnLogLine is wanted: without it no hex is built for ordinary frames.
  virtual bool WantsLogLines() const { return true; }
  /// Whether OnFrame is wanted.
  virtual bool WantsFrames() const { return false; }
  /// Every frame, receive-time frames included, before it is handled: its unescaped bytes,
  /// command byte first (at most the first 32 769 of them), and its full length.
  virtual void OnFrame(std::span<const std::uint8_t> /*frame*/, std::uint64_t /*length*/) {}
  /// "receive time | NNN | HEX" for every frame that is not a receive-time frame; no line end.
  virtual void OnLogLine(std::string_view /*line*/) {}
  /// A payload frame: its hex (as logged) and its 203 characters of text.
  virtual void OnPayloadFrame(std::string_view /*hex*/, std::string_view /*text*/) {}
  /// A decoded beacon; `record` is nullptr when its store was already full.
  virtual void OnBeacon(int /*type*/, const TelemetryRecord* /*record*/,
                        std::uint64_t /*frameNumber*/) {}
  /// Whether a beacon that finds its store full is still decoded, for OnBeaconBeyondStore.
  virtual bool WantsBeaconsBeyondStores() const { return false; }
  /// Right after OnBeacon with nullptr, when wanted: the beacon decoded as a store would
  /// have held it, in a record of the reader's that the next such beacon overwrites.
  virtual void OnBeaconBeyondStore(int /*type*/, const TelemetryRecord& /*record*/) {}
  /// A receive-time frame has set the receive time.
  virtual void OnReceiveTime(std::string_view /*rxTimestamp*/) {}
  /// A frame replayed from an archive follows (its receive-time frame, then its data
  /// frame), received as `source` says. Frames of KISS files and live streams have none.
  virtual void OnReceptionSource(const ReceptionSource& /*source*/) {}
};

/// A sink that hands everything on to `next` (when there is one) and asks for what `next`
/// asks for: the base of sinks that look at some of what passes and change none of it.
class ForwardingSink : public ReaderSink {
 public:
  explicit ForwardingSink(ReaderSink* next = nullptr) : next_(next) {}

  bool WantsLogLines() const override { return next_ && next_->WantsLogLines(); }
  bool WantsFrames() const override { return next_ && next_->WantsFrames(); }
  void OnFrame(std::span<const std::uint8_t> frame, std::uint64_t length) override {
    if (next_ && next_->WantsFrames()) next_->OnFrame(frame, length);
  }
  void OnLogLine(std::string_view line) override {
    if (next_) next_->OnLogLine(line);
  }
  void OnPayloadFrame(std::string_view hex, std::string_view text) override {
    if (next_) next_->OnPayloadFrame(hex, text);
  }
  void OnBeacon(int type, const TelemetryRecord* record, std::uint64_t frameNumber) override {
    if (next_) next_->OnBeacon(type, record, frameNumber);
  }
  bool WantsBeaconsBeyondStores() const override {
    return next_ && next_->WantsBeaconsBeyondStores();
  }
  void OnBeaconBeyondStore(int type, const TelemetryRecord& record) override {
    if (next_) next_->OnBeaconBeyondStore(type, record);
  }
  void OnReceiveTime(std::string_view rxTimestamp) override {
    if (next_) next_->OnReceiveTime(rxTimestamp);
  }
  void OnReceptionSource(const ReceptionSource& source) override {
    if (next_) next_->OnReceptionSource(source);
  }

 protected:
  ReaderSink* Next() const { return next_; }
  void SetNext(ReaderSink* next) { next_ = next; }

 private:
  ReaderSink* next_;
};

/// Where decoded beacons go: the stores (capped at 1000 each), or a scratch record
/// per type that is handed to the sink, for callers that want every beacon.
enum class BeaconTarget { kStores, kStream };

struct ReadCounts {
  std::uint64_t frames = 0;             // every non-empty run closed by FEND, and every stamp
  std::uint64_t receiveTimeFrames = 0;  // stamps included
  std::uint64_t stampedFrames = 0;      // receive-time frames made from the arrival clock
  std::uint64_t payloadFrames = 0;
  std::array<std::uint64_t, kBeaconTypeCount> beacons{};
};

/// What reading a live stream (a server's connection) changes; the defaults read files.
struct StreamOptions {
  /// Drops the bytes before the first FEND of each input: a connection joined while the
  /// server was sending a frame starts with that frame's tail, which is no frame.
  bool skipLeadingRun = false;
  /// When set, a data frame with no receive-time frame since the previous data frame gets
  /// one made from this clock (milliseconds since 1970, UTC), handled just before it.
  std::function<std::int64_t()> arrivalClock;
};

/// The streaming frame splitter: feed it a file in chunks of any size; memory stays
/// bounded whatever the size of the file or of a frame.
class KissReader {
 public:
  KissReader(DecoderState& state, ReaderSink* sink, BeaconTarget target = BeaconTarget::kStores,
             StreamOptions options = {});

  void Feed(const std::uint8_t* data, std::size_t size);
  /// Ends the input: the bytes after the last FEND are no frame and are dropped. Feeding
  /// on starts a new input (a new connection) with the same counts and stores.
  void Finish();

  /// One frame replayed from an archive, between inputs (before any Feed or after Finish):
  /// tells the sink its source, then handles a receive-time frame holding `receiveTime` and
  /// `frame` (unescaped, command byte first) as if each had stood between two FENDs. The
  /// frame's log line ends with " | " and the station, when there is one.
  void FeedReplayed(std::string_view receiveTime, std::span<const std::uint8_t> frame,
                    const ReceptionSource& source);

  const ReadCounts& Counts() const { return counts_; }

 private:
  void AppendRaw(const std::uint8_t* p, const std::uint8_t* end);
  void AppendUnescaped(std::uint8_t b);
  void EndRun();
  void ProcessFrame(const std::uint8_t* frame, std::size_t kept, std::uint64_t total);
  std::uint8_t TakeFrame(const std::uint8_t* frame, std::size_t kept, std::uint64_t total);
  void StampIfDue(const std::uint8_t* frame, std::uint64_t total);
  void ReadTimestampFrame(const std::uint8_t* frame, std::size_t kept, std::uint64_t total);
  void LogFrame(const std::uint8_t* frame, std::size_t kept, std::int64_t frameLength);
  void StampArrival();

  DecoderState& state_;
  ReaderSink* sink_;
  BeaconTarget target_;
  bool wantsLog_;
  bool wantsFrames_;
  bool wantsBeyondStores_;
  ReadCounts counts_;
  std::vector<std::uint8_t> frame_;  // unescaped bytes of the frame being collected, capped
  std::uint64_t frameTotal_ = 0;     // its full unescaped length
  bool pendingFesc_ = false;         // the last raw byte was an FESC not yet resolved
  StreamOptions options_;
  bool stamping_;
  bool skipping_;  // before the first FEND of an input that skips it
  bool receiveTimeSinceData_ = false;
  std::string line_;
  std::string_view logStation_;  // the station a replayed frame's log line ends with
  std::string station_;          // the last station seen, and its log text
  std::string stationLog_;
  std::string payloadHex_;
  std::string payloadText_;
  std::array<TelemetryRecord, kBeaconTypeCount> scratch_;
};

/// The outcome of reading one file: whether it could be read, why not, what it held.
struct LoadResult {
  bool ok = true;
  std::string error;
  ReadCounts counts;
};

/// Reads one KISS file in chunks through a KissReader. A file that cannot be opened or
/// read yields the frames read so far and ok = false with the reason.
LoadResult LoadKissFile(const std::filesystem::path& path, DecoderState& state, ReaderSink* sink,
                        BeaconTarget target = BeaconTarget::kStores);

/// Two upper-case hex digits per byte, appended to `out`.
void AppendHex(std::string& out, const std::uint8_t* data, std::size_t size);

}  // namespace kestrova
