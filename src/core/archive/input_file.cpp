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

// A line that `head` may have cut: a timestamp, '|' and hex digits as far as it goes.
bool IsFramesExportLineStart(std::string_view line) {
  if (line.ends_with('\r')) line.remove_suffix(1);
  const std::size_t bar = line.find('|');
  if (bar == std::string_view::npos || !ParseArchiveTime(line.substr(0, bar))) return false;
  return line.find_first_not_of("0123456789ABCDEFabcdef", bar + 1) == std::string_view::npos;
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

void ReadArchive(std::FILE* file, std::string_view head, InputKind kind, ArchiveFrames& frames,
                 InputLoadResult& result, std::vector<char>& chunk) {
  if (kind == InputKind::kSatnogsFrames) {
    SatnogsFramesParser parser(frames);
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
        frames);
    result.ok = parsed.ok;
    result.error = parsed.error;
  }
  if (std::ferror(file)) {
    // A failed read cuts the text short; say so rather than what the cut text looks like.
    result.ok = false;
    result.error = std::strerror(errno);
  }
}

}  // namespace

InputKind DetectInputKind(std::string_view head) {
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

InputLoadResult LoadInputFile(const std::filesystem::path& path, DecoderState& state,
                              ReaderSink* sink, BeaconTarget target) {
  InputLoadResult result;
  File file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    result.ok = false;
    result.error = std::strerror(errno);
    return result;
  }
  try {
    std::vector<char> chunk(kChunkSize);
    std::vector<char> headBytes(kInputHeadSize);
    const std::size_t headSize = ReadFull(file.get(), headBytes.data(), headBytes.size());
    if (std::ferror(file.get())) {
      result.ok = false;
      result.error = std::strerror(errno);
      return result;
    }
    const std::string_view head(headBytes.data(), headSize);
    result.kind = DetectInputKind(head);
    switch (result.kind) {
      case InputKind::kKiss: {
        file.reset();
        const LoadResult r = LoadKissFile(path, state, sink, target);
        result.ok = r.ok;
        result.error = r.error;
        result.counts = r.counts;
        return result;
      }
      case InputKind::kKestrovaCsv:
        result.ok = false;
        result.error = "is a table written by Kestrova (';'-separated values), not received frames";
        return result;
      case InputKind::kSatnogsFrames:
      case InputKind::kSatnogsJson:
        break;
    }
    ArchiveFrames frames;
    ReadArchive(file.get(), head, result.kind, frames, result, chunk);
    file.reset();
    std::vector<char>().swap(chunk);
    std::vector<char>().swap(headBytes);
    KissReader reader(state, sink, target);
    frames.Replay(reader);
    reader.Finish();
    result.counts = reader.Counts();
    result.archive = frames.Counts();
  } catch (const std::bad_alloc&) {
    result.ok = false;
    result.error = "not enough memory for the frames it holds";
  }
  return result;
}

}  // namespace kestrova
