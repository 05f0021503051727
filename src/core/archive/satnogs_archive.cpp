// SPDX-License-Identifier: GPL-3.0-or-later
#include "archive/satnogs_archive.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>
#include <nlohmann/json.hpp>

#include "text/date_time.h"
#include "text/text_encoding.h"

namespace kestrova {

namespace {

constexpr std::int64_t kMicrosPerSecond = 1'000'000;
constexpr std::size_t kJsonChunk = 64 * 1024;
constexpr char kBom[3] = {'\xEF', '\xBB', '\xBF'};

struct HexValues {
  std::uint8_t value[256];
  constexpr HexValues() : value() {
    for (int i = 0; i < 256; ++i) value[i] = 0xFF;
    for (int i = 0; i < 10; ++i) value['0' + i] = static_cast<std::uint8_t>(i);
    for (int i = 0; i < 6; ++i) {
      value['a' + i] = static_cast<std::uint8_t>(10 + i);
      value['A' + i] = static_cast<std::uint8_t>(10 + i);
    }
  }
};
constexpr HexValues kHex;

// Reads exactly `n` decimal digits at `at`; -1 when one is missing.
int Digits(std::string_view s, std::size_t at, std::size_t n) {
  if (at + n > s.size()) return -1;
  int v = 0;
  for (std::size_t i = at; i < at + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return -1;
    v = v * 10 + (s[i] - '0');
  }
  return v;
}

// The 19 characters of "YYYY-MM-DD HH:MM:SS" for a time within the years 1 to 9999 (which
// ParseArchiveTime guarantees), written in place: this runs once per frame replayed.
void TimeText(std::int64_t microseconds, char* out) {
  std::int64_t seconds = microseconds / kMicrosPerSecond;
  if (microseconds % kMicrosPerSecond < 0) --seconds;
  WriteDateTimeText(UnixTimeToDate(static_cast<double>(seconds)).value_or(DateTime{}), out);
}

// Hex digits to bytes; false when a digit is not hex or the count is odd.
bool DecodeHexText(std::string_view hex, std::vector<std::uint8_t>& out) {
  if (hex.size() % 2 != 0) return false;
  out.resize(hex.size() / 2);
  const auto* s = reinterpret_cast<const unsigned char*>(hex.data());
  for (std::size_t i = 0; i < out.size(); ++i) {
    const unsigned a = kHex.value[s[2 * i]];
    const unsigned b = kHex.value[s[2 * i + 1]];
    if ((a | b) > 15) return false;
    out[i] = static_cast<std::uint8_t>(a << 4 | b);
  }
  return true;
}

}  // namespace

std::optional<std::int64_t> ParseArchiveTime(std::string_view s) {
  // The date and time as the receive-time text has them; ISO's "T" is read as the blank.
  constexpr std::size_t kDateTime = 19;
  if (s.size() < kDateTime || s.size() > kMaxArchiveTimeLength) return {};
  char dateTime[kDateTime];
  std::copy_n(s.data(), kDateTime, dateTime);
  if (dateTime[10] == 'T' || dateTime[10] == 't') dateTime[10] = ' ';
  const std::optional<std::int64_t> whole = ParseDateTimeText({dateTime, kDateTime});
  if (!whole) return {};
  std::size_t at = kDateTime;
  std::int64_t micros = 0;
  if (at < s.size() && (s[at] == '.' || s[at] == ',')) {
    ++at;
    const std::size_t first = at;
    std::int64_t scale = 100'000;
    while (at < s.size() && s[at] >= '0' && s[at] <= '9') {
      micros += (s[at] - '0') * scale;
      scale /= 10;  // digits past the microseconds add nothing
      ++at;
    }
    if (at == first) return {};
  }
  std::int64_t offset = 0;  // seconds east of UTC
  if (at < s.size()) {
    const char c = s[at];
    if ((c == 'Z' || c == 'z') && at + 1 == s.size()) {
      at = s.size();
    } else if (c == '+' || c == '-') {
      const int oh = Digits(s, at + 1, 2);
      int om = 0;
      std::size_t end = at + 3;
      if (end < s.size()) {
        if (s[end] == ':') ++end;
        om = Digits(s, end, 2);
        end += 2;
      }
      if (oh < 0 || oh > 23 || om < 0 || om > 59 || end != s.size()) return {};
      offset = (c == '+' ? 1 : -1) * (oh * 3600 + om * 60);
      at = s.size();
    }
  }
  if (at != s.size()) return {};
  const std::int64_t seconds = *whole - offset;
  if (!InShownYears(seconds)) return {};
  return seconds * kMicrosPerSecond + micros;
}

std::string ArchiveTimeText(std::int64_t microseconds) {
  std::string text(kDateTimeTextLength, ' ');
  TimeText(microseconds, text.data());
  return text;
}

bool IsFramesExportLine(std::string_view line) {
  if (line.ends_with('\r')) line.remove_suffix(1);
  const std::size_t bar = line.find('|');
  if (bar == std::string_view::npos || !ParseArchiveTime(line.substr(0, bar))) return false;
  std::string_view hex = line.substr(bar + 1);
  hex = hex.substr(0, hex.find('|'));  // the fields after it are the station's
  if (hex.empty() || hex.size() % 2 != 0) return false;
  return std::all_of(hex.begin(), hex.end(),
                     [](char c) { return kHex.value[static_cast<unsigned char>(c)] <= 15; });
}

std::string StationText(std::string_view raw) {
  std::string text;
  std::size_t fits = 0;  // the length of the text up to its last character within the limit
  for (std::size_t at = 0; at < raw.size() && text.size() <= kMaxStationLength;) {
    const Utf8Char c = DecodeUtf8(raw, at);
    if (!c.codePoint) {
      text += '?';  // not UTF-8: no text of ours passes such bytes on
    } else if (*c.codePoint < 0x20 || *c.codePoint == 0x7F || *c.codePoint == ' ' ||
               *c.codePoint == '|') {
      if (!text.empty()) text += *c.codePoint == '|' ? '|' : ' ';
    } else {
      text.append(raw, at, c.length);
    }
    at += c.length;
    if (text.size() <= kMaxStationLength) fits = text.size();
  }
  text.resize(fits);
  while (!text.empty() && (text.back() == ' ' || text.back() == '|')) text.pop_back();
  return text;
}

// ---- ArchiveFrames ----

struct ArchiveFrames::Entry {
  std::int64_t time;
  std::uint64_t order;  // file and line of the reception kept
  std::uint8_t* frame;  // command byte 0, then the bytes; the id of the source before it
  std::uint32_t size;   // with the command byte
  std::uint32_t hash;
};

struct ArchiveFrames::FileInfo {
  std::string name;
  ArchiveCounts counts;
  std::int64_t lastTime = 0;  // of the previous line with a frame
  bool hasLastTime = false;
  std::uint64_t forward = 0;  // successive lines with frames going forward in time
  std::uint64_t back = 0;     // and back
};

struct ArchiveFrames::Source {
  std::uint32_t file;
  std::string station;
};

namespace {

// Equal times are ordered by file, then by line: the file's index in the top bits of
// `order`, the line's number in the others.
constexpr int kLineBits = 40;
constexpr std::uint64_t kLineMask = (std::uint64_t{1} << kLineBits) - 1;
constexpr std::uint64_t kLastFile = (std::uint64_t{1} << (64 - kLineBits)) - 1;

// Each frame is stored behind the id of the source of its reception kept, which changes
// when an earlier copy comes; the entry stays at 32 bytes.
constexpr std::size_t kSourceBytes = sizeof(std::uint32_t);

std::uint32_t SourceBefore(const std::uint8_t* frame) {
  std::uint32_t id;
  std::memcpy(&id, frame - kSourceBytes, kSourceBytes);
  return id;
}

void SetSourceBefore(std::uint8_t* frame, std::uint32_t id) {
  std::memcpy(frame - kSourceBytes, &id, kSourceBytes);
}

}  // namespace

// Frames side by side in blocks that never move, so a frame costs its bytes and no more.
// Blocks grow from small, for the many small files, to a size where their count stays low.
class ArchiveFrames::Arena {
 public:
  std::uint8_t* Allocate(std::size_t size) {
    if (size > kLargestBlock / 16) {
      // A large frame gets a block of its own; the shared block stays in use.
      blocks_.push_back(std::make_unique_for_overwrite<std::uint8_t[]>(size));
      return blocks_.back().get();
    }
    if (size > left_) {
      blockSize_ = std::min(blockSize_ * 2, kLargestBlock);
      blocks_.push_back(std::make_unique_for_overwrite<std::uint8_t[]>(blockSize_));
      next_ = blocks_.back().get();
      left_ = blockSize_;
    }
    std::uint8_t* p = next_;
    next_ += size;
    left_ -= size;
    return p;
  }

 private:
  static constexpr std::size_t kLargestBlock = 1 << 20;
  std::vector<std::unique_ptr<std::uint8_t[]>> blocks_;
  std::size_t blockSize_ = 4096;
  std::uint8_t* next_ = nullptr;
  std::size_t left_ = 0;
};

ArchiveFrames::ArchiveFrames() : table_(1024, 0), arena_(std::make_unique<Arena>()) {}
ArchiveFrames::~ArchiveFrames() = default;

void ArchiveFrames::BeginFile(std::string name) {
  files_.emplace_back().name = std::move(name);
  fileSources_.clear();
  hasLastSource_ = false;
}

ArchiveFrames::FileInfo& ArchiveFrames::File() {
  if (files_.empty()) BeginFile({});
  return files_.back();
}

const ArchiveCounts& ArchiveFrames::Counts() const {
  static const ArchiveCounts kNone;
  return files_.empty() ? kNone : files_.back().counts;
}

std::size_t ArchiveFrames::Files() const { return files_.size(); }

std::uint64_t ArchiveFrames::NextLine() { return ++File().counts.lines; }

ArchiveCounts ArchiveFrames::Totals() const {
  ArchiveCounts sum;
  for (const FileInfo& f : files_) {
    sum.lines += f.counts.lines;
    sum.frames += f.counts.frames;
    sum.duplicates += f.counts.duplicates;
    sum.rejected += f.counts.rejected;
    for (const auto& [station, n] : f.counts.stations) sum.stations[station] += n;
  }
  return sum;
}

void ArchiveFrames::Reject(std::uint64_t number) {
  ArchiveCounts& counts = File().counts;
  ++counts.rejected;
  if (counts.rejectedLines.size() < kRejectedLinesKept) counts.rejectedLines.push_back(number);
}

// The source of the current file with this station; most lines have the previous line's.
std::uint32_t ArchiveFrames::SourceOf(std::string_view station) {
  if (hasLastSource_ && sources_[lastSource_].station == station) return lastSource_;
  auto found = fileSources_.find(station);
  if (found == fileSources_.end()) {
    const auto id = static_cast<std::uint32_t>(sources_.size());
    sources_.push_back({static_cast<std::uint32_t>(files_.size() - 1), std::string(station)});
    found = fileSources_.emplace(std::string(station), id).first;
  }
  lastSource_ = found->second;
  hasLastSource_ = true;
  return lastSource_;
}

std::uint8_t* ArchiveFrames::Store(std::span<const std::uint8_t> bytes, std::uint32_t source) {
  std::uint8_t* p = arena_->Allocate(kSourceBytes + bytes.size() + 1) + kSourceBytes;
  SetSourceBefore(p, source);
  p[0] = 0;
  std::memcpy(p + 1, bytes.data(), bytes.size());
  return p;
}

void ArchiveFrames::Add(std::int64_t time, std::span<const std::uint8_t> bytes,
                        std::string_view station, std::uint64_t number) {
  // An empty frame is no frame. Sizes are kept in 32 bits; no real frame comes near that.
  if (bytes.empty() || bytes.size() >= std::numeric_limits<std::uint32_t>::max()) {
    Reject(number);
    return;
  }
  FileInfo& file = File();
  if (auto heard = file.counts.stations.find(station); heard != file.counts.stations.end()) {
    ++heard->second;
  } else {
    file.counts.stations.emplace(station, 1);
  }
  if (file.hasLastTime && time != file.lastTime) {
    ++(time > file.lastTime ? file.forward : file.back);
  }
  file.lastTime = time;
  file.hasLastTime = true;

  const std::uint64_t order = std::min<std::uint64_t>(files_.size() - 1, kLastFile) << kLineBits |
                              std::min(number, kLineMask);
  const std::string_view key(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  const auto hash = static_cast<std::uint32_t>(std::hash<std::string_view>{}(key));
  const std::size_t mask = table_.size() - 1;
  std::size_t slot = hash & mask;
  for (; table_[slot] != 0; slot = (slot + 1) & mask) {
    Entry& e = entries_[table_[slot] - 1];
    if (e.hash == hash && e.size == bytes.size() + 1 &&
        std::memcmp(e.frame + 1, bytes.data(), bytes.size()) == 0) {
      ++file.counts.duplicates;
      if (time < e.time) {
        e.time = time;
        e.order = order;
        SetSourceBefore(e.frame, SourceOf(station));
      }
      return;
    }
  }
  entries_.push_back({time, order, Store(bytes, SourceOf(station)),
                      static_cast<std::uint32_t>(bytes.size() + 1), hash});
  table_[slot] = static_cast<std::uint32_t>(entries_.size());
  ++file.counts.frames;
  if (entries_.size() * 2 > table_.size()) GrowTable();
}

void ArchiveFrames::GrowTable() {
  std::vector<std::uint32_t> bigger(table_.size() * 2, 0);
  const std::size_t mask = bigger.size() - 1;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    std::size_t slot = entries_[i].hash & mask;
    while (bigger[slot] != 0) slot = (slot + 1) & mask;
    bigger[slot] = static_cast<std::uint32_t>(i + 1);
  }
  table_.swap(bigger);
}

void ArchiveFrames::Replay(KissReader& reader) {
  std::vector<bool> newestFirst(files_.size());
  bool anyNewestFirst = false;
  for (std::size_t i = 0; i < files_.size(); ++i) {
    newestFirst[i] = files_[i].back > files_[i].forward;
    anyNewestFirst = anyNewestFirst || newestFirst[i];
  }
  if (anyNewestFirst) {
    // Lines that run newest first were sent in their reverse order.
    for (Entry& e : entries_) {
      const std::uint64_t file = e.order >> kLineBits;
      if (newestFirst[std::min<std::uint64_t>(file, files_.size() - 1)]) {
        e.order = file << kLineBits | (kLineMask - (e.order & kLineMask));
      }
    }
  }
  std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
    return a.time != b.time ? a.time < b.time : a.order < b.order;
  });
  char text[kDateTimeTextLength];
  for (const Entry& e : entries_) {
    TimeText(e.time, text);
    const Source& source = sources_[SourceBefore(e.frame)];
    reader.FeedReplayed({text, sizeof text}, {e.frame, e.size},
                        {files_[source.file].name, source.station});
  }
}

// ---- frames export ----

void SatnogsFramesParser::Feed(std::string_view chunk) {
  const char* p = chunk.data();
  const char* const end = p + chunk.size();
  while (!bomDone_ && p < end) {
    if (*p == kBom[bomMatched_]) {
      ++p;
      bomDone_ = ++bomMatched_ == 3;
    } else {
      bomDone_ = true;
      FeedText(kBom, kBom + bomMatched_);  // the bytes that looked like a BOM were text
    }
  }
  FeedText(p, end);
}

void SatnogsFramesParser::Finish() {
  if (!bomDone_) {
    bomDone_ = true;
    FeedText(kBom, kBom + bomMatched_);
  }
  switch (phase_) {
    case Phase::kStamp:
      sink_.Reject(line_);
      break;
    case Phase::kHex:
    case Phase::kStation:
      EndFrameLine();
      break;
    case Phase::kLineStart:
    case Phase::kSkip:
      break;
  }
  phase_ = Phase::kLineStart;
}

void SatnogsFramesParser::RejectLine() {
  sink_.Reject(line_);
  phase_ = Phase::kSkip;
}

void SatnogsFramesParser::EndFrameLine() {
  if (high_ >= 0 || frame_.empty()) {
    sink_.Reject(line_);
    return;
  }
  if (phase_ == Phase::kStation) {
    // StationText drops the CR of a CR LF line end with the other blanks at the ends. Lines
    // mostly name the station of the line before.
    if (station_ != lastRawStation_) {
      lastRawStation_ = station_;
      lastStation_ = StationText(station_);
    }
    sink_.Add(time_, frame_, lastStation_, line_);
  } else {
    sink_.Add(time_, frame_, {}, line_);
  }
}

// Decodes the hex digits from `p` on into the frame, a digit left over waiting in high_;
// returns where the digits end (at `end` or at the first other byte).
const char* SatnogsFramesParser::DecodeHex(const char* p, const char* end) {
  if (p == end) return end;
  const std::size_t at = frame_.size();
  frame_.resize(at + static_cast<std::size_t>(end - p) / 2 + 1);
  std::uint8_t* out = frame_.data() + at;
  const auto* s = reinterpret_cast<const unsigned char*>(p);
  const auto* const e = reinterpret_cast<const unsigned char*>(end);
  const auto done = [&](const unsigned char* stop) {
    frame_.resize(static_cast<std::size_t>(out - frame_.data()));
    return reinterpret_cast<const char*>(stop);
  };
  if (high_ >= 0) {
    const unsigned d = kHex.value[*s];
    if (d > 15) return done(s);
    *out++ = static_cast<std::uint8_t>(static_cast<unsigned>(high_) << 4 | d);
    high_ = -1;
    ++s;
  }
  for (; e - s >= 2; s += 2) {
    const unsigned a = kHex.value[s[0]];
    const unsigned b = kHex.value[s[1]];
    if ((a | b) > 15) {
      if (a > 15) return done(s);
      high_ = static_cast<int>(a);
      return done(s + 1);
    }
    *out++ = static_cast<std::uint8_t>(a << 4 | b);
  }
  if (s < e) {
    const unsigned d = kHex.value[*s];
    if (d > 15) return done(s);
    high_ = static_cast<int>(d);
    ++s;
  }
  return done(s);
}

void SatnogsFramesParser::FeedText(const char* p, const char* const end) {
  while (p < end) {
    switch (phase_) {
      case Phase::kLineStart:
        line_ = sink_.NextLine();
        stamp_.clear();
        frame_.clear();
        station_.clear();
        high_ = -1;
        crPending_ = false;
        phase_ = Phase::kStamp;
        [[fallthrough]];
      case Phase::kStamp: {
        const char* q = p;
        while (q < end && *q != '|' && *q != '\n') ++q;
        if (stamp_.size() + static_cast<std::size_t>(q - p) > kMaxArchiveTimeLength) {
          RejectLine();  // too long for a time: ParseArchiveTime would refuse it
          p = q;
          break;
        }
        stamp_.append(p, q);
        p = q;
        if (p == end) break;
        if (*p == '\n') {
          sink_.Reject(line_);
          phase_ = Phase::kLineStart;
          ++p;
          break;
        }
        ++p;  // the '|'
        const std::optional<std::int64_t> time = ParseArchiveTime(stamp_);
        if (!time) {
          RejectLine();
          break;
        }
        time_ = *time;
        phase_ = Phase::kHex;
        break;
      }
      case Phase::kHex: {
        if (crPending_) {  // a CR ended the previous chunk: only the line's LF may follow
          if (*p != '\n') {
            RejectLine();
            break;
          }
          EndFrameLine();
          phase_ = Phase::kLineStart;
          ++p;
          break;
        }
        const auto* lf = static_cast<const char*>(std::memchr(p, '\n', end - p));
        const char* const segmentEnd = lf ? lf : end;
        const char* const stop = DecodeHex(p, segmentEnd);
        if (stop == segmentEnd) {
          p = segmentEnd;
          if (lf) {
            EndFrameLine();
            phase_ = Phase::kLineStart;
            ++p;
          }
        } else if (*stop == '|') {
          if (high_ >= 0 || frame_.empty()) {
            RejectLine();
          } else {
            phase_ = Phase::kStation;
          }
          p = stop + 1;
        } else if (*stop == '\r' && stop + 1 == segmentEnd) {
          p = segmentEnd;
          if (lf) {
            EndFrameLine();
            phase_ = Phase::kLineStart;
            ++p;
          } else {
            crPending_ = true;
          }
        } else {
          RejectLine();
          p = segmentEnd;
        }
        break;
      }
      case Phase::kStation: {
        const auto* lf = static_cast<const char*>(std::memchr(p, '\n', end - p));
        const char* const segmentEnd = lf ? lf : end;
        // Enough to find the text within any blanks and bars around it.
        constexpr std::size_t kKept = 2 * kMaxStationLength;
        const std::size_t room = kKept - std::min(station_.size(), kKept);
        station_.append(p, std::min(room, static_cast<std::size_t>(segmentEnd - p)));
        p = segmentEnd;
        if (lf) {
          EndFrameLine();
          phase_ = Phase::kLineStart;
          ++p;
        }
        break;
      }
      case Phase::kSkip: {
        const auto* lf = static_cast<const char*>(std::memchr(p, '\n', end - p));
        if (lf) {
          phase_ = Phase::kLineStart;
          p = lf + 1;
        } else {
          p = end;
        }
        break;
      }
    }
  }
}

// ---- JSON ----

namespace {

using Json = nlohmann::json;

// The text of an ArchiveReadFn, one chunk at a time.
class ChunkSource {
 public:
  explicit ChunkSource(const ArchiveReadFn& read)
      : read_(read), buffer_(std::make_unique_for_overwrite<char[]>(kJsonChunk)) {}

  bool AtEnd() {
    if (pos_ < size_) return false;
    if (done_) return true;
    size_ = read_(buffer_.get(), kJsonChunk);
    pos_ = 0;
    done_ = size_ == 0;
    return done_;
  }
  char Current() const { return buffer_[pos_]; }
  void Advance() { ++pos_; }

 private:
  const ArchiveReadFn& read_;
  std::unique_ptr<char[]> buffer_;
  std::size_t pos_ = 0;
  std::size_t size_ = 0;
  bool done_ = false;
};

// An input iterator over a ChunkSource, the form in which nlohmann's parser takes any
// input that is not in memory. Two iterators are equal when both are at the end or neither.
class ChunkIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = char;

  explicit ChunkIterator(ChunkSource* source = nullptr) : source_(source) {}
  char operator*() const { return source_->Current(); }
  ChunkIterator& operator++() {
    source_->Advance();
    return *this;
  }
  ChunkIterator operator++(int) {
    ChunkIterator before = *this;
    source_->Advance();
    return before;
  }
  bool operator==(const ChunkIterator& other) const { return AtEnd() == other.AtEnd(); }

 private:
  bool AtEnd() const { return source_ == nullptr || source_->AtEnd(); }
  ChunkSource* source_;
};

// Picks the frames array out of the event stream and turns each element into a line of
// the archive, keeping only the element being read.
class TelemetrySax : public nlohmann::json_sax<Json> {
 public:
  explicit TelemetrySax(ArchiveLineSink& frames) : frames_(frames) {}

  bool null() override { return Scalar(nullptr); }
  bool boolean(bool) override { return Scalar(nullptr); }
  bool number_integer(number_integer_t) override { return Scalar(nullptr); }
  bool number_unsigned(number_unsigned_t) override { return Scalar(nullptr); }
  bool number_float(number_float_t, const string_t&) override { return Scalar(nullptr); }
  bool string(string_t& value) override { return Scalar(&value); }
  bool binary(binary_t&) override { return Scalar(nullptr); }

  bool start_object(std::size_t) override {
    Value(false, false, nullptr);
    if (depth_ == 0) topObject_ = true;
    ++depth_;
    return true;
  }
  bool key(string_t& name) override {
    if (inElement_ && depth_ == arrayDepth_ + 1) {
      field_ = name == "frame"       ? Field::kFrame
               : name == "timestamp" ? Field::kTime
               : name == "observer"  ? Field::kObserver
                                     : Field::kOther;
    } else if (topObject_ && depth_ == 1) {
      resultsNext_ = name == "results";
    }
    return true;
  }
  bool end_object() override {
    --depth_;
    if (inElement_ && depth_ == arrayDepth_) {
      inElement_ = false;
      EndElement();
    }
    return true;
  }
  bool start_array(std::size_t) override {
    Value(false, true, nullptr);
    ++depth_;
    return true;
  }
  bool end_array() override {
    --depth_;
    if (arrayDepth_ > 0 && depth_ == arrayDepth_ - 1) arrayDepth_ = 0;
    return true;
  }

  bool parse_error(std::size_t, const std::string&,
                   const nlohmann::detail::exception& failure) override {
    // The parser's own words, without its tag and without the text it last read, which
    // may be long and hold any bytes.
    std::string_view what = failure.what();
    if (const std::size_t tag = what.find("] "); tag != std::string_view::npos) {
      what.remove_prefix(tag + 2);
    }
    what = what.substr(0, what.find("; last read"));
    error_ = "not valid JSON: " + std::string(what.substr(0, 200));
    if (inElement_) {
      inElement_ = false;
      frames_.Reject(element_);
    }
    return false;
  }

  bool FoundFrames() const { return foundFrames_; }
  const std::string& Error() const { return error_; }

 private:
  enum class Field { kOther, kFrame, kTime, kObserver };

  bool Scalar(string_t* text) {
    Value(true, false, text);
    return true;
  }

  // Every value, before the depth changes for a container.
  void Value(bool scalar, bool array, string_t* text) {
    if (depth_ == 0) {
      if (array) {
        arrayDepth_ = 1;
        foundFrames_ = true;
      }
    } else if (resultsNext_ && depth_ == 1) {
      resultsNext_ = false;
      if (array && !foundFrames_) {
        arrayDepth_ = 2;
        foundFrames_ = true;
      }
    } else if (arrayDepth_ > 0 && depth_ == arrayDepth_) {
      element_ = frames_.NextLine();
      if (scalar || array) {
        frames_.Reject(element_);
      } else {
        inElement_ = true;
        badElement_ = false;
        hasFrame_ = false;
        hasTime_ = false;
        observer_.clear();
        field_ = Field::kOther;
      }
    } else if (inElement_ && depth_ == arrayDepth_ + 1 && field_ == Field::kObserver) {
      // Only a text names a station; any other value is as good as none.
      if (text) observer_.swap(*text);
    } else if (inElement_ && depth_ == arrayDepth_ + 1 && field_ != Field::kOther) {
      if (!text) {
        badElement_ = true;
      } else if (field_ == Field::kFrame) {
        frameHex_.swap(*text);
        hasFrame_ = true;
      } else {
        time_.swap(*text);
        hasTime_ = true;
      }
    }
  }

  void EndElement() {
    std::optional<std::int64_t> time;
    if (!badElement_ && hasFrame_ && hasTime_) time = ParseArchiveTime(time_);
    if (!time || frameHex_.empty() || !DecodeHexText(frameHex_, bytes_)) {
      frames_.Reject(element_);
      return;
    }
    frames_.Add(*time, bytes_, StationText(observer_), element_);
  }

  ArchiveLineSink& frames_;
  int depth_ = 0;       // containers open
  int arrayDepth_ = 0;  // the depth inside the frames array; 0 outside it
  bool topObject_ = false;
  bool resultsNext_ = false;  // the next value at depth 1 is that of "results"
  bool foundFrames_ = false;
  bool inElement_ = false;
  bool badElement_ = false;
  bool hasFrame_ = false;
  bool hasTime_ = false;
  Field field_ = Field::kOther;
  std::uint64_t element_ = 0;
  std::string frameHex_;
  std::string time_;
  std::string observer_;
  std::vector<std::uint8_t> bytes_;
  std::string error_;
};

}  // namespace

ArchiveParseResult ParseSatnogsJson(const ArchiveReadFn& read, ArchiveLineSink& frames) {
  ArchiveParseResult result;
  ChunkSource source(read);
  TelemetrySax sax(frames);
  const bool parsed = Json::sax_parse(ChunkIterator(&source), ChunkIterator(), &sax);
  if (!parsed) {
    result.ok = false;
    result.error = sax.Error();
  } else if (!sax.FoundFrames()) {
    result.ok = false;
    result.error =
        "is JSON but holds no SatNOGS telemetry (an array of frames, or an object with "
        "\"results\")";
  }
  return result;
}

ArchiveParseResult ParseSatnogsJson(std::string_view text, ArchiveLineSink& frames) {
  return ParseSatnogsJson(
      [&](char* buffer, std::size_t size) {
        const std::size_t n = std::min(size, text.size());
        if (n > 0) std::memcpy(buffer, text.data(), n);
        text.remove_prefix(n);
        return n;
      },
      frames);
}

}  // namespace kestrova
