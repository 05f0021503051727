// SPDX-License-Identifier: GPL-3.0-or-later
// Arbitrary command lines for kestrova-cli: the input split at NUL bytes into arguments.
//
// Each run works in an empty temporary folder that holds two small KISS files, a.kss and
// b.kss. Arguments that hold a "/" are refused, so no run reads or writes a file outside
// that folder, and so is "-", standard input, which is the fuzzer's; files that a run writes
// (-o, a history) are removed before the next one. The default history is a file in that
// folder too. The working folder is changed only for the run, so the fuzzer's own files stay
// where they were.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cli.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMaxArgs = 16;

// A receive-time frame, a type-3 beacon (signature bytes 3 and 25 at offsets 17 and 18,
// type 3 at offset 30), and a short frame with an escape.
std::string SmallRecording(char spacecraftHigh, char spacecraftLow) {
  std::string frame(40, '\x11');
  frame[0] = '\0';
  frame[5] = spacecraftHigh;
  frame[6] = spacecraftLow;
  frame[17] = 3;
  frame[18] = 25;
  frame[30] = 3;
  using namespace std::string_literals;
  return "\xC0\x09"s + "2020-11-14 09:12:05" + "\xC0\xC0" + frame +
         "\xC0\xC0\x00\x41\xDB\xDC\x42\xC0"s;
}

struct Sandbox {
  fs::path dir;
  Sandbox() {
    std::string pattern = (fs::temp_directory_path() / "kestrova-fuzz-cli-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    dir = pattern;
    setenv("KESTROVA_HISTORY", (dir / "history.sqlite").c_str(), 1);
  }
  ~Sandbox() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  // Leaves exactly the two recordings in the folder.
  void Reset() {
    for (const fs::directory_entry& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
    std::ofstream(dir / "a.kss", std::ios::binary) << SmallRecording('\x00', '\x10');
    std::ofstream(dir / "b.kss", std::ios::binary) << SmallRecording('\x04', '\x10');
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Sandbox sandbox;
  std::vector<std::string> args;
  std::string current;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      args.push_back(current);
      current.clear();
    } else {
      current.push_back(static_cast<char>(data[i]));
    }
  }
  if (size > 0) args.push_back(current);
  if (args.size() > kMaxArgs) return 0;
  for (const std::string& a : args) {
    if (a.find('/') != std::string::npos || a == "-") return 0;
  }
  sandbox.Reset();
  std::ostringstream out;
  std::ostringstream err;
  const fs::path previous = fs::current_path();
  fs::current_path(sandbox.dir);
  const int code = kestrova::RunCli(args, out, err);
  fs::current_path(previous);
  if (code < 0 || code > 2) __builtin_trap();
  // A usage error is explained on stderr.
  if (code == 2 && err.str().empty()) __builtin_trap();
  return 0;
}
