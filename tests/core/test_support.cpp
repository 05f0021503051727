// SPDX-License-Identifier: GPL-3.0-or-later
#include "test_support.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace kestrova::test {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

Bytes Hex(std::string_view hex) {
  Bytes out;
  int high = -1;
  for (char c : hex) {
    if (c == ' ') continue;
    const int d = HexDigit(c);
    if (d < 0) std::abort();
    if (high < 0) {
      high = d;
    } else {
      out.push_back(static_cast<std::uint8_t>(high * 16 + d));
      high = -1;
    }
  }
  if (high >= 0) std::abort();
  return out;
}

Bytes Text(std::string_view text) { return Bytes(text.begin(), text.end()); }

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

FrameBuffer BufferWith(const Bytes& frame) {
  FrameBuffer b{};
  std::copy_n(frame.begin(), std::min<std::size_t>(frame.size(), b.size()), b.begin());
  return b;
}

std::string HeaderHex(int type, std::string_view word, std::string_view day,
                      std::string_view milliseconds) {
  std::string h = "00";             // 0: command byte
  h += "82F39D00";                  // 1-4
  h += word;                        // 5-6
  h += "D3000E0801FFFF008C10";      // 7-16
  h += "0319";                      // 17-18: signature 3, 25
  h += "896703E8";                  // 19-22
  h += day;                         // 23-24
  h += milliseconds;                // 25-28
  h += "00";                        // 29
  h += "0" + std::to_string(type);  // 30
  return h;
}

Bytes Kiss(const std::vector<Bytes>& frames) {
  Bytes out{0xC0};
  for (const Bytes& f : frames) {
    for (std::uint8_t b : f) {
      if (b == 0xC0) {
        out.push_back(0xDB);
        out.push_back(0xDC);
      } else if (b == 0xDB) {
        out.push_back(0xDB);
        out.push_back(0xDD);
      } else {
        out.push_back(b);
      }
    }
    out.push_back(0xC0);
  }
  return out;
}

Bytes RxFrame(std::string_view text) { return Cat({Bytes{9}, Text(text)}); }

ReadCounts FeedInChunks(const Bytes& image, std::size_t chunk, DecoderState& state,
                        ReaderSink* sink, BeaconTarget target) {
  KissReader reader(state, sink, target);
  for (std::size_t at = 0; at < image.size(); at += chunk) {
    reader.Feed(image.data() + at, std::min(chunk, image.size() - at));
  }
  reader.Finish();
  return reader.Counts();
}

void ExpectSameStores(const DecoderState& got, const DecoderState& expected) {
  for (int t = 1; t <= kBeaconTypeCount; ++t) {
    SCOPED_TRACE("type " + std::to_string(t));
    const RecordStore& a = got.Store(t);
    const RecordStore& b = expected.Store(t);
    ASSERT_EQ(a.Count(), b.Count());
    for (int n = 1; n <= a.StoredCount(); ++n) {
      const TelemetryRecord& x = *a.Slot(n);
      const TelemetryRecord& y = *b.Slot(n);
      EXPECT_EQ(x.RxTimestamp, y.RxTimestamp) << "record " << n;
      EXPECT_EQ(x.ObcTimestamp, y.ObcTimestamp) << "record " << n;
      EXPECT_EQ(x.SpacecraftId, y.SpacecraftId) << "record " << n;
      EXPECT_EQ(x.SwVersion, y.SwVersion) << "record " << n;
      EXPECT_EQ(x.Values, y.Values) << "record " << n;
    }
  }
}

ScratchDir::ScratchDir() {
  static int serial = 0;
  path_ = std::filesystem::temp_directory_path() /
          ("kestrova-core-tests-" + std::to_string(::getpid()) + "-" + std::to_string(++serial));
  std::filesystem::remove_all(path_);
  std::filesystem::create_directories(path_);
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::filesystem::path ScratchDir::Write(const std::string& name, const Bytes& bytes) const {
  const std::filesystem::path p = path_ / name;
  std::ofstream f(p, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return p;
}

std::string ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

std::vector<std::string> SplitCrLf(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = text.find("\r\n", start);
    if (at == std::string::npos) break;
    out.push_back(text.substr(start, at - start));
    start = at + 2;
  }
  out.push_back(text.substr(start));
  return out;
}

std::vector<std::string> SplitLf(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = text.find('\n', start);
    if (at == std::string::npos) break;
    out.push_back(text.substr(start, at - start));
    start = at + 1;
  }
  out.push_back(text.substr(start));
  return out;
}

nlohmann::json ReadJsonFile(const std::filesystem::path& path) {
  std::ifstream in(path);
  if (!in) std::abort();
  return nlohmann::json::parse(in);
}

std::optional<std::filesystem::path> FixturesDir() {
  const char* env = std::getenv("KESTROVA_FIXTURES");
  if (!env || !*env) return std::nullopt;
  std::filesystem::path p(env);
  std::error_code ec;
  if (!std::filesystem::is_directory(p / "real", ec)) return std::nullopt;
  return p;
}

bool InCi() {
  const char* ci = std::getenv("CI");
  return ci && *ci;
}

}  // namespace kestrova::test
