// SPDX-License-Identifier: GPL-3.0-or-later
// Files written whole or not at all: an earlier file survives every failure.
#include "export/whole_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "test_support.h"

namespace kestrova {
namespace {

namespace fs = std::filesystem;

void Put(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Only the files the test made itself: no temporary file is ever left behind.
std::vector<std::string> Listing(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(WholeFile, ReplacesKeepingModeAndLinks) {
  test::ScratchDir dir;
  const fs::path target = dir.path() / "out put é.csv";
  Put(target, "old");
  ::chmod(target.c_str(), 0640);
  fs::create_symlink(target.filename(), dir.path() / "link.csv");

  ASSERT_TRUE(WriteWholeFile(dir.path() / "link.csv", "new through the link").ok);
  EXPECT_TRUE(fs::is_symlink(dir.path() / "link.csv"));
  EXPECT_EQ(test::ReadFileBytes(target), "new through the link");
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  ASSERT_TRUE(WriteWholeFile(dir.path() / "fresh", "").ok);  // no extension, empty
  EXPECT_EQ(test::ReadFileBytes(dir.path() / "fresh"), "");
  EXPECT_EQ(Listing(dir.path()), (std::vector<std::string>{"fresh", "link.csv", "out put é.csv"}));
}

TEST(WholeFile, FailuresKeepTheEarlierFile) {
  test::ScratchDir dir;
  const fs::path kept = dir.path() / "kept.tlm";
  Put(kept, "old");
  Put(dir.path() / "plain", "a file, not a folder");
  struct Case {
    fs::path path;
    std::string reason;
  };
  const Case cases[] = {
      {dir.path() / "missing" / "x.csv", "No such file or directory"},
      {dir.path() / "plain" / "x.csv", "Not a directory"},
      {dir.path(), "Is a directory"},
      {"/dev/full", "No space left on device"},  // written in place, as a device must be
  };
  for (const Case& c : cases) {
    const WholeFileResult r = WriteWholeFile(c.path, std::string(200000, 'x'));
    EXPECT_FALSE(r.ok) << c.path;
    EXPECT_EQ(r.error, c.reason) << c.path;
  }
  // All or none: the second file cannot be written, so the first is not replaced either.
  const WholeFileResult both =
      WriteWholeFiles({{kept, "new"}, {dir.path() / "missing" / "second.tlm", "new"}});
  EXPECT_FALSE(both.ok);
  EXPECT_EQ(both.path, dir.path() / "missing" / "second.tlm");
  EXPECT_EQ(test::ReadFileBytes(kept), "old");

  // A writer dropped before its commit leaves nothing of its own.
  {
    WholeFileWriter writer(kept);
    ASSERT_TRUE(writer.Open());
    writer.Stream() << "half";
  }
  EXPECT_EQ(test::ReadFileBytes(kept), "old");
  EXPECT_EQ(Listing(dir.path()), (std::vector<std::string>{"kept.tlm", "plain"}));
}

TEST(WholeFile, DevicesAreWrittenInPlace) {
  WholeFileWriter writer("/dev/null");
  ASSERT_TRUE(writer.Open());
  EXPECT_TRUE(writer.Direct());
  writer.Stream() << "gone";
  EXPECT_TRUE(writer.Commit());
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

}  // namespace
}  // namespace kestrova
