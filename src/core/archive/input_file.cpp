// SPDX-License-Identifier: GPL-3.0-or-later
#include "archive/input_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace kestrova {

namespace {

constexpr std::size_t kChunkSize = 256 * 1024;
constexpr int kLinesLookedAt = 16;
constexpr std::string_view kBom = "\xEF\xBB\xBF";

// Printable text as Kestrova writes it (Windows-1252): no control bytes but the tab.
bool IsTextLine(std::string_view line) {
  return std::none_of(line.begin(), line.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return (b < 0x20 && b != '\t') || b == 0x7F;
  });
}

bool IsKestrovaTableHeader(std::string_view line) {
  if (!IsTextLine(line)) return false;
  if (line.starts_with("time;")) return true;
  return std::count(line.begin(), line.end(), ';') >= 3 && line.find('|') == std::string_view::npos;
}

// A line that `head` may have cut: a timestamp, '|' and hex digits as far as it goes, or
// the hex and the start of the fields after it.
bool IsFramesExportLineStart(std::string_view line) {
  if (line.ends_with('\r')) line.remove_suffix(1);
  const std::size_t bar = line.find('|');
  if (bar == std::string_view::npos || !ParseArchiveTime(line.substr(0, bar))) return false;
  const std::string_view rest = line.substr(bar + 1);
  const std::size_t hexEnd = rest.find_first_not_of("0123456789ABCDEFabcdef");
  if (hexEnd == std::string_view::npos) return true;
  return rest[hexEnd] == '|' && hexEnd > 0 && hexEnd % 2 == 0;
}

bool LooksLikeFramesExport(std::string_view text) {
  int good = 0;
  int bad = 0;
  int looked = 0;
  bool completeLines = false;
  while (!text.empty() && looked < kLinesLookedAt) {
    const std::size_t lf = text.find('\n');
    std::string_view line = text.substr(0, lf);
    text.remove_prefix(lf == std::string_view::npos ? text.size() : lf + 1);
    const std::string_view bare = line.ends_with('\r') ? line.substr(0, line.size() - 1) : line;
    if (bare.empty()) continue;
    ++looked;
    if (lf != std::string_view::npos) {
      completeLines = true;
      IsFramesExportLine(line) ? ++good : ++bad;
    } else if (IsFramesExportLineStart(line)) {
      ++good;
    } else if (!completeLines) {
      ++bad;  // the only line there is; otherwise a cut line tells nothing
    }
  }
  return good > 0 && good >= bad;
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Reads until `size` bytes or the end of the file.
std::size_t ReadFull(std::FILE* f, char* buffer, std::size_t size) {
  std::size_t got = 0;
  while (got < size) {
    const std::size_t n = std::fread(buffer + got, 1, size - got, f);
    if (n == 0) break;
    got += n;
  }
  return got;
}

void ReadArchive(std::FILE* file, std::string_view head, InputKind kind, ArchiveLineSink& sink,
                 InputLoadResult& result) {
  std::vector<char> chunk(kChunkSize);
  if (kind == InputKind::kSatnogsFrames) {
    SatnogsFramesParser parser(sink);
    parser.Feed(head);
    if (!std::ferror(file)) {
      for (;;) {
        const std::size_t n = std::fread(chunk.data(), 1, chunk.size(), file);
        if (n == 0) break;
        parser.Feed({chunk.data(), n});
      }
    }
    parser.Finish();
  } else {
    const ArchiveParseResult parsed = ParseSatnogsJson(
        [&](char* buffer, std::size_t size) -> std::size_t {
          if (!head.empty()) {
            const std::size_t n = std::min(size, head.size());
            std::memcpy(buffer, head.data(), n);
            head.remove_prefix(n);
            return n;
          }
          return std::ferror(file) ? 0 : std::fread(buffer, 1, size, file);
        },
        sink);
    result.ok = parsed.ok;
    result.error = parsed.error;
  }
  if (std::ferror(file)) {
    // A failed read cuts the text short; say so rather than what the cut text looks like.
    result.ok = false;
    result.error = std::strerror(errno);
  }
}

// The lines of an archive go to the distinct frames of the load and, each of them, to an
// observer.
class ObservedLines : public ArchiveLineSink {
 public:
  ObservedLines(ArchiveFrames& frames, ArchiveLineObserver& observer)
      : frames_(frames), observer_(observer) {}
  std::uint64_t NextLine() override { return frames_.NextLine(); }
  void Reject(std::uint64_t number) override { frames_.Reject(number); }
  void Add(std::int64_t time, std::span<const std::uint8_t> bytes, std::string_view station,
           std::uint64_t number) override {
    frames_.Add(time, bytes, station, number);
    observer_.OnArchiveLine(time, bytes, station);
  }

 private:
  ArchiveFrames& frames_;
  ArchiveLineObserver& observer_;
};

// A KISS file from its head on, the rest read from where the head ended.
void ReadKiss(std::FILE* file, std::string_view head, DecoderState& state, ReaderSink* sink,
              BeaconTarget target, InputLoadResult& result) {
  KissReader reader(state, sink, target);
  reader.Feed(reinterpret_cast<const std::uint8_t*>(head.data()), head.size());
  if (head.size() == kInputHeadSize) {
    std::vector<std::uint8_t> chunk(kChunkSize);
    for (;;) {
      const std::size_t n = std::fread(chunk.data(), 1, chunk.size(), file);
      if (n > 0) reader.Feed(chunk.data(), n);
      if (n < chunk.size()) break;
    }
  }
  if (std::ferror(file)) {
    result.ok = false;
    result.error = std::strerror(errno);
  }
  reader.Finish();
  result.counts = reader.Counts();
  if (result.ok && result.counts.frames == 0) {
    result.note = head.empty()         ? "is empty: nothing read"
                  : IsBinaryHead(head) ? "holds no KISS frame: nothing read"
                                       : "is text, but neither a SatNOGS export nor KISS "
                                         "frames: nothing read";
  }
}

}  // namespace

bool IsBinaryHead(std::string_view head) {
  return head.find_first_of(std::string_view("\xC0\0", 2)) != std::string_view::npos;
}

InputKind DetectInputKind(std::string_view head) {
  if (IsBinaryHead(head)) return InputKind::kKiss;
  if (head.starts_with(kBom)) head.remove_prefix(kBom.size());
  const std::size_t first = head.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return InputKind::kKiss;
  if (head[first] == '[' || head[first] == '{') return InputKind::kSatnogsJson;

  const std::size_t lineStart = head.find_first_not_of("\r\n");
  std::string_view firstLine = head.substr(lineStart, head.find('\n', lineStart) - lineStart);
  if (firstLine.ends_with('\r')) firstLine.remove_suffix(1);
  if (IsKestrovaTableHeader(firstLine)) return InputKind::kKestrovaCsv;

  if (LooksLikeFramesExport(head)) return InputKind::kSatnogsFrames;
  return InputKind::kKiss;
}

std::vector<std::string> RejectedLineNotes(InputKind kind, const ArchiveCounts& counts) {
  // An API response holds an array of objects, not lines: each is an element of it.
  const bool json = kind == InputKind::kSatnogsJson;
  const std::string_view what = json ? "element " : "line ";
  const std::string_view why =
      json ? " skipped: no valid \"frame\" and \"timestamp\"" : " skipped: not TIMESTAMP|HEX";
  std::vector<std::string> notes;
  for (const std::uint64_t line : counts.rejectedLines) {
    notes.push_back(std::string(what) + std::to_string(line) + std::string(why));
  }
  if (counts.rejected > counts.rejectedLines.size()) {
    notes.push_back(std::to_string(counts.rejected - counts.rejectedLines.size()) +
                    (json ? " more elements skipped" : " more lines skipped"));
  }
  return notes;
}

std::string_view InputKindName(InputKind kind) {
  switch (kind) {
    case InputKind::kKiss:
      return "KISS";
    case InputKind::kSatnogsFrames:
      return "SatNOGS frames export";
    case InputKind::kSatnogsJson:
      return "SatNOGS telemetry JSON";
    case InputKind::kKestrovaCsv:
      return "Kestrova CSV table";
  }
  return "KISS";
}

InputLoad::InputLoad(DecoderState& state, ReaderSink* sink, BeaconTarget target)
    : state_(state), sink_(sink), target_(target) {}

InputLoad::~InputLoad() = default;

InputLoadResult InputLoad::Read(const std::filesystem::path& path, std::string name) {
  File file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    InputLoadResult result;
    result.ok = false;
    result.error = std::strerror(errno);
    return result;
  }
  return ReadOpen(file.get(), name.empty() ? path.string() : std::move(name));
}

InputLoadResult InputLoad::Read(std::FILE* file, std::string name) {
  return ReadOpen(file, std::move(name));
}

InputLoadResult InputLoad::ReadOpen(std::FILE* file, std::string name) {
  InputLoadResult result;
  try {
    std::vector<char> headBytes(kInputHeadSize);
    const std::size_t headSize = ReadFull(file, headBytes.data(), headBytes.size());
    if (std::ferror(file)) {
      result.ok = false;
      result.error = std::strerror(errno);
      return result;
    }
    const std::string_view head(headBytes.data(), headSize);
    result.kind = DetectInputKind(head);
    switch (result.kind) {
      case InputKind::kKiss:
        ReadKiss(file, head, state_, sink_, target_, result);
        return result;
      case InputKind::kKestrovaCsv:
        result.ok = false;
        result.error = "is a table written by Kestrova (';'-separated values), not received frames";
        return result;
      case InputKind::kSatnogsFrames:
      case InputKind::kSatnogsJson:
        break;
    }
    if (!frames_) frames_ = std::make_unique<ArchiveFrames>();
    frames_->BeginFile(std::move(name));
    if (observer_) {
      ObservedLines lines(*frames_, *observer_);
      ReadArchive(file, head, result.kind, lines, result);
    } else {
      ReadArchive(file, head, result.kind, *frames_, result);
    }
    result.archive = frames_->Counts();
  } catch (const std::bad_alloc&) {
    result.ok = false;
    result.error = "not enough memory for the frames it holds";
  }
  return result;
}

std::optional<ArchiveReplay> InputLoad::Finish() {
  if (!frames_) return std::nullopt;
  ArchiveReplay replay;
  replay.files = frames_->Files();
  replay.totals = frames_->Totals();
  KissReader reader(state_, sink_, target_);
  frames_->Replay(reader);
  reader.Finish();
  replay.counts = reader.Counts();
  frames_.reset();
  return replay;
}

InputLoadResult LoadInputFile(const std::filesystem::path& path, DecoderState& state,
                              ReaderSink* sink, BeaconTarget target) {
  InputLoad load(state, sink, target);
  InputLoadResult result = load.Read(path);
  if (const std::optional<ArchiveReplay> replay = load.Finish()) result.counts = replay->counts;
  return result;
}

}  // namespace kestrova
