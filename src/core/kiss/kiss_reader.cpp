// SPDX-License-Identifier: GPL-3.0-or-later
#include "kiss/kiss_reader.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "text/date_time.h"
#include "text/text_encoding.h"

namespace kestrova {

namespace {

// Keeps every byte the log may show, and the frame's last byte after them.
constexpr std::size_t kKeptFrameBytes = kMaxLoggedFrameBytes + 1;
constexpr std::size_t kChunkSize = 256 * 1024;

struct HexTable {
  char digits[256][2];
  constexpr HexTable() : digits() {
    constexpr char kHex[] = "0123456789ABCDEF";
    for (int i = 0; i < 256; ++i) {
      digits[i][0] = kHex[i >> 4];
      digits[i][1] = kHex[i & 15];
    }
  }
};
constexpr HexTable kHexTable;

// The receive time as gr-satellites writes it (8 bytes of milliseconds since 1970) as the
// text of a receive time; false when the bytes are not that form or the date is beyond 9999.
bool GrSatellitesTime(const std::uint8_t* data, std::string& out) {
  const std::optional<std::int64_t> ms = ReadMillisecondTime(data);
  if (!ms) return false;
  const std::optional<DateTime> date = UnixTimeToDate(static_cast<double>(*ms / 1000));
  if (!date) return false;
  char text[kDateTimeTextLength];
  WriteDateTimeText(*date, text);
  out.assign(text, sizeof text);
  return true;
}

// The first FEND or FESC in [p, end), or end. One pass over a frame finds both its end
// and whether it needs unescaping.
const std::uint8_t* FindFendOrFesc(const std::uint8_t* p, const std::uint8_t* end) {
#if defined(__SSE2__)
  const __m128i fend = _mm_set1_epi8(static_cast<char>(kFend));
  const __m128i fesc = _mm_set1_epi8(static_cast<char>(kFesc));
  for (; end - p >= 16; p += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const int hits =
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, fend), _mm_cmpeq_epi8(v, fesc)));
    if (hits != 0) return p + __builtin_ctz(static_cast<unsigned>(hits));
  }
  while (p < end && *p != kFend && *p != kFesc) ++p;
  return p;
#else
  const auto* fend = static_cast<const std::uint8_t*>(std::memchr(p, kFend, end - p));
  const std::uint8_t* limit = fend ? fend : end;
  const auto* fesc = static_cast<const std::uint8_t*>(std::memchr(p, kFesc, limit - p));
  return fesc ? fesc : limit;
#endif
}

// Copies up to a frame buffer's worth of bytes. Compilers turn a memcpy of a bounded
// size into "rep movs", which is slow to start, and whose stores cannot be forwarded to
// the decoder's loads that follow at once; fixed 32-byte blocks avoid both.
void CopyToBuffer(std::uint8_t* dst, const std::uint8_t* src, std::size_t n) {
  if (n < 32) {
    for (std::size_t i = 0; i < n; ++i) dst[i] = src[i];
    return;
  }
  std::size_t i = 0;
  for (; i + 32 <= n; i += 32) std::memcpy(dst + i, src + i, 32);
  if (i < n) std::memcpy(dst + n - 32, src + n - 32, 32);  // the tail, overlapping
}

}  // namespace

void AppendHex(std::string& out, const std::uint8_t* data, std::size_t size) {
  const std::size_t at = out.size();
  out.resize(at + 2 * size);
  char* p = out.data() + at;
  for (std::size_t i = 0; i < size; ++i) {
    std::memcpy(p, kHexTable.digits[data[i]], 2);
    p += 2;
  }
}

KissReader::KissReader(DecoderState& state, ReaderSink* sink, BeaconTarget target,
                       StreamOptions options)
    : state_(state),
      sink_(sink),
      target_(target),
      wantsLog_(sink && sink->WantsLogLines()),
      wantsFrames_(sink && sink->WantsFrames()),
      wantsBeyondStores_(sink && sink->WantsBeaconsBeyondStores()),
      options_(std::move(options)),
      stamping_(static_cast<bool>(options_.arrivalClock)),
      skipping_(options_.skipLeadingRun) {
  frame_.reserve(1024);
}

void KissReader::Feed(const std::uint8_t* data, std::size_t size) {
  const std::uint8_t* p = data;
  const std::uint8_t* const end = data + size;
  if (skipping_) {
    // An FEND cannot stand escaped inside a frame, so the first one ends the tail.
    const auto* fend = static_cast<const std::uint8_t*>(std::memchr(p, kFend, size));
    if (!fend) return;
    p = fend + 1;
    skipping_ = false;
  }
  while (p < end) {
    if (frameTotal_ == 0 && !pendingFesc_) {
      const std::uint8_t* special = FindFendOrFesc(p, end);
      if (special < end && *special == kFend) {
        // The common case: a complete frame without escapes, read in place.
        if (special > p) ProcessFrame(p, special - p, special - p);
        p = special + 1;
        continue;
      }
    }
    const auto* fend = static_cast<const std::uint8_t*>(std::memchr(p, kFend, end - p));
    const std::uint8_t* runEnd = fend ? fend : end;
    AppendRaw(p, runEnd);
    if (fend) EndRun();
    p = fend ? fend + 1 : end;
  }
}

void KissReader::Finish() {
  frame_.clear();
  frameTotal_ = 0;
  pendingFesc_ = false;
  skipping_ = options_.skipLeadingRun;
  // A receive-time frame belongs to the data frame that followed it on the same connection.
  receiveTimeSinceData_ = false;
}

void KissReader::FeedReplayed(std::string_view receiveTime, std::span<const std::uint8_t> frame,
                              const ReceptionSource& source) {
  if (sink_) sink_->OnReceptionSource(source);
  std::uint8_t stamp[1 + kReceiveTimeLength] = {kReceiveTimeCommand};
  const std::size_t n = std::min<std::size_t>(receiveTime.size(), kReceiveTimeLength);
  std::memcpy(stamp + 1, receiveTime.data(), n);
  ProcessFrame(stamp, 1 + n, 1 + n);
  if (frame.empty()) return;
  if (wantsLog_ && !source.station.empty()) {
    if (source.station != station_) {
      // The log shows frame bytes as Windows-1252; the station is UTF-8 text.
      station_.assign(source.station);
      stationLog_ = Utf8ToCp1252(station_);
    }
    logStation_ = stationLog_;
  }
  ProcessFrame(frame.data(), frame.size(), frame.size());
  logStation_ = {};
}

void KissReader::AppendUnescaped(std::uint8_t b) {
  if (frame_.size() < kKeptFrameBytes) frame_.push_back(b);
  ++frameTotal_;
}

// Unescapes in one pass from left to right: FESC TFEND is 192, FESC TFESC is 219, and every
// other byte, an FESC before any other byte included, stands for itself.
void KissReader::AppendRaw(const std::uint8_t* p, const std::uint8_t* end) {
  while (p < end) {
    if (pendingFesc_) {
      pendingFesc_ = false;
      if (*p == kTfend || *p == kTfesc) {
        AppendUnescaped(*p == kTfend ? kFend : kFesc);
        ++p;
        continue;
      }
      AppendUnescaped(kFesc);
    }
    const auto* fesc = static_cast<const std::uint8_t*>(std::memchr(p, kFesc, end - p));
    const std::uint8_t* plainEnd = fesc ? fesc : end;
    const std::size_t plain = plainEnd - p;
    const std::size_t room = kKeptFrameBytes - std::min(frame_.size(), kKeptFrameBytes);
    frame_.insert(frame_.end(), p, p + std::min(plain, room));
    frameTotal_ += plain;
    p = plainEnd;
    if (fesc) {
      pendingFesc_ = true;
      ++p;
    }
  }
}

void KissReader::EndRun() {
  if (pendingFesc_) {
    pendingFesc_ = false;
    AppendUnescaped(kFesc);  // an FESC standing last is a data byte
  }
  if (frameTotal_ > 0) ProcessFrame(frame_.data(), frame_.size(), frameTotal_);
  frame_.clear();
  frameTotal_ = 0;
}

// Counts a frame, shows it to a sink that wants frames and copies it to the buffer: the
// command byte and the data bytes but the last (the frame's last byte is not copied).
// Returns its command byte; a frame of the command byte alone leaves the buffer's as it was.
// Inlined: it is on the path of every frame, and ProcessFrame is its caller there.
[[gnu::always_inline]] inline std::uint8_t KissReader::TakeFrame(const std::uint8_t* frame,
                                                                 std::size_t kept,
                                                                 std::uint64_t total) {
  ++counts_.frames;
  if (wantsFrames_) sink_->OnFrame({frame, kept}, total);
  const std::size_t toBuffer = std::min<std::uint64_t>(total - 1, kFrameBufferSize);
  FrameBuffer& buffer = state_.frameBuffer;
  CopyToBuffer(buffer.data(), frame, toBuffer);
  return toBuffer > 0 ? frame[0] : buffer[0];
}

void KissReader::ProcessFrame(const std::uint8_t* frame, std::size_t kept, std::uint64_t total) {
  if (stamping_) StampIfDue(frame, total);
  const std::uint8_t command = TakeFrame(frame, kept, total);
  // The tests below read the frame itself where the buffer holds a copy of it.
  if (command == kReceiveTimeCommand) {
    ReadTimestampFrame(frame, kept, total);
    return;
  }
  const auto frameLength = static_cast<std::int64_t>(total - 1);
  const FrameBuffer& buffer = state_.frameBuffer;
  if (wantsLog_) LogFrame(frame, kept, frameLength);

  // A frame that does not reach the type byte is no beacon: testing it would read the
  // header of an earlier frame left in the buffer.
  if (frameLength > kBeaconTypeOffset && frame[kSignatureOffset1] == 3 &&
      frame[kSignatureOffset2] == 25) {
    const int type = frame[kBeaconTypeOffset];
    if (type >= 1 && type <= kBeaconTypeCount) {
      ++counts_.beacons[type - 1];
      const TelemetryRecord* record = nullptr;
      if (target_ == BeaconTarget::kStores) {
        record = DecodeBeaconIntoStore(type, state_, frameLength);
      } else {
        DecodeBeacon(type, buffer, frameLength, state_.CurrentRxTimestamp, scratch_[type - 1]);
        record = &scratch_[type - 1];
      }
      if (sink_) sink_->OnBeacon(type, record, counts_.frames);
      if (!record && wantsBeyondStores_) {
        DecodeBeacon(type, buffer, frameLength, state_.CurrentRxTimestamp, scratch_[type - 1]);
        sink_->OnBeaconBeyondStore(type, scratch_[type - 1]);
      }
    }
  }

  if (frameLength == kPayloadFrameLength && frame[1] == 3 && frame[2] == 137 && frame[3] == 168) {
    ++counts_.payloadFrames;
    if (sink_) {
      payloadHex_.clear();
      AppendHex(payloadHex_, buffer.data(), kPayloadFrameLength);
      payloadText_.resize(kPayloadFrameLength);
      // Through plain pointers: a char store may alias the string's own pointer, which
      // would otherwise be loaded again for every byte.
      char* text = payloadText_.data();
      const std::uint8_t* bytes = buffer.data();
      for (int i = 0; i < kPayloadFrameLength; ++i) {
        text[i] = bytes[i] > 31 ? static_cast<char>(bytes[i]) : '.';
      }
      sink_->OnPayloadFrame(payloadHex_, payloadText_);
    }
  }
}

void KissReader::ReadTimestampFrame(const std::uint8_t* frame, std::size_t kept,
                                    std::uint64_t total) {
  ++counts_.receiveTimeFrames;
  // The text comes from the frame itself, its last byte included.
  std::string& rx = state_.CurrentRxTimestamp;
  constexpr std::size_t kMillisecondFrame = 1 + kMillisecondTimeLength;
  // The 8-byte form becomes a date text; any other frame's text is taken as it stands.
  const bool converted =
      total == kMillisecondFrame && kept == kMillisecondFrame && GrSatellitesTime(frame + 1, rx);
  if (!converted) {
    const std::size_t n = std::min<std::uint64_t>({total - 1, kept - 1, kReceiveTimeLength});
    rx.assign(reinterpret_cast<const char*>(frame + 1), n);
  }
  if (sink_) sink_->OnReceiveTime(rx);
}

// Before a frame: whether it is a data frame with no receive-time frame since the previous
// one, by the same test as ProcessFrame's, made before the frame reaches the buffer. A frame
// of the command byte alone carries no data and is not stamped: a stamp before it would
// turn it into a receive-time frame.
void KissReader::StampIfDue(const std::uint8_t* frame, std::uint64_t total) {
  const std::uint8_t command = total > 1 ? frame[0] : state_.frameBuffer[0];
  if (command == kReceiveTimeCommand) {
    receiveTimeSinceData_ = true;
    return;
  }
  if (total < 2) return;
  if (!receiveTimeSinceData_) StampArrival();
  receiveTimeSinceData_ = false;
}

// A receive-time frame in the 8-byte form, handled as a server's would be, so the log,
// the sink, the counts and a recording all see it.
void KissReader::StampArrival() {
  // Within the dates the text can show, whatever the clock says.
  std::uint8_t stamp[1 + kMillisecondTimeLength] = {kReceiveTimeCommand};
  WriteMillisecondTime(ClampToShownMilliseconds(options_.arrivalClock()), stamp + 1);
  ++counts_.stampedFrames;
  TakeFrame(stamp, sizeof stamp, sizeof stamp);
  ReadTimestampFrame(stamp, sizeof stamp, sizeof stamp);
}

void KissReader::LogFrame(const std::uint8_t* frame, std::size_t kept, std::int64_t frameLength) {
  line_.assign(state_.CurrentRxTimestamp);
  line_ += " | ";
  char digits[24];
  const auto r = std::to_chars(digits, digits + sizeof digits, frameLength);
  const std::size_t width = r.ptr - digits;
  if (frameLength >= 0 && width < 3) line_.append(3 - width, '0');
  line_.append(digits, r.ptr);
  line_ += " | ";
  const auto copied = static_cast<std::size_t>(frameLength);
  const std::size_t shown = std::min({copied, kept, kMaxLoggedFrameBytes});
  AppendHex(line_, frame, shown);
  if (shown < copied) line_ += " ...";
  if (!logStation_.empty()) {
    line_ += " | ";
    line_ += logStation_;
  }
  sink_->OnLogLine(line_);
}

LoadResult LoadKissFile(const std::filesystem::path& path, DecoderState& state, ReaderSink* sink,
                        BeaconTarget target) {
  LoadResult result;
  KissReader reader(state, sink, target);
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                       &std::fclose);
  if (!file) {
    result.ok = false;
    result.error = std::strerror(errno);
    return result;
  }
  std::vector<std::uint8_t> chunk(kChunkSize);
  for (;;) {
    const std::size_t n = std::fread(chunk.data(), 1, chunk.size(), file.get());
    if (n > 0) reader.Feed(chunk.data(), n);
    if (n < chunk.size()) {
      if (std::ferror(file.get())) {
        result.ok = false;
        result.error = std::strerror(errno);
      }
      break;
    }
  }
  reader.Finish();
  result.counts = reader.Counts();
  return result;
}

}  // namespace kestrova
