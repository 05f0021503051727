// SPDX-License-Identifier: GPL-3.0-or-later
// Replays a fuzz target's corpus once: every file named, and every file in every folder
// named, goes through LLVMFuzzerTestOneInput. Under ctest this keeps the corpus (and the
// inputs that once found faults) passing in every build, with or without clang.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  std::vector<fs::path> inputs;
  for (int i = 1; i < argc; ++i) {
    const fs::path arg = fs::absolute(argv[i]);
    if (fs::is_directory(arg)) {
      for (const fs::directory_entry& e : fs::directory_iterator(arg)) {
        if (e.is_regular_file()) inputs.push_back(e.path());
      }
    } else {
      inputs.push_back(arg);
    }
  }
  std::sort(inputs.begin(), inputs.end());
  if (inputs.empty()) {
    std::cerr << "no inputs to replay\n";
    return 1;
  }
  std::vector<std::vector<std::uint8_t>> contents;
  for (const fs::path& p : inputs) {
    std::ifstream in(p, std::ios::binary);
    if (!in) {
      std::cerr << p << ": cannot be read\n";
      return 1;
    }
    contents.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    std::cout << "replaying " << inputs[i].filename().string() << '\n' << std::flush;
    LLVMFuzzerTestOneInput(contents[i].data(), contents[i].size());
  }
  std::cout << inputs.size() << " inputs replayed\n";
  return 0;
}
