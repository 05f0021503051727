// SPDX-License-Identifier: GPL-3.0-or-later
// The history under the faults it must survive: an importer killed with SIGKILL, two
// importers and a reader at once, a disk that fills up mid-import, and a file or folder that
// cannot be written. Importers run as child processes, as separate programs would.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <sstream>
#include <thread>

#include "cli.h"
#include "history/history_import.h"
#include "history/history_store.h"
#include "history_test_support.h"

namespace kestrova {
namespace {

using test::QueryInt;

// Runs `work` in a child process, as another program would; returns its pid. The child's
// exit status is what `work` returns.
pid_t Spawn(const std::function<int()>& work) {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(work());
  return pid;
}

// An importer of its own: `files` into the history at `db`, committing every `batch`
// frames. Exit status 0 when every frame was recorded, else 1 with the reason on stderr.
pid_t SpawnImporter(const std::filesystem::path& db, std::vector<std::filesystem::path> files,
                    std::size_t batch = 500) {
  return Spawn([=] {
    HistoryStore store;
    const HistoryOpenResult r = store.Open(db);
    if (r.status != HistoryOpenStatus::kOk) {
      std::fprintf(stderr, "%s\n", r.reason.c_str());
      return 1;
    }
    for (const std::filesystem::path& f : files) {
      const HistoryImportResult imported = ImportFileIntoHistory(f, store, batch);
      if (!imported.readOk || !imported.recordOk) {
        std::fprintf(stderr, "%s%s\n", imported.readError.c_str(), imported.recordError.c_str());
        return 1;
      }
    }
    return 0;
  });
}

// The child's exit status, or -1 when it did not exit by itself.
int Wait(pid_t pid) {
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// Whether the child still runs; a child that has ended is left to Wait.
bool Running(pid_t pid) {
  siginfo_t info{};
  return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == 0;
}

// Frames committed so far; 0 while the file or its tables are still being made.
std::int64_t CommittedFrames(const std::filesystem::path& db) {
  sql::Database d;
  if (d.Open(db.string(), SQLITE_OPEN_READONLY) != SQLITE_OK) return 0;
  d.SetBusyTimeout(10000);
  sql::Statement s(d, "SELECT count(*) FROM frames", false);
  return s.Step() == SQLITE_ROW ? s.Int(0) : 0;
}

std::int64_t Count(const std::filesystem::path& db, const std::string& table) {
  return QueryInt(db, "SELECT count(*) FROM " + table).value_or(-1);
}

// What a committed state must show: every count the imports noted is in the tables.
void ExpectConsistent(const std::filesystem::path& db) {
  HistoryStore store;
  const HistoryOpenResult r = store.Open(db, HistoryAccess::kReadOnly);
  ASSERT_EQ(r.status, HistoryOpenStatus::kOk) << r.reason;
  const HistoryCheckResult check = store.Check(2000);
  EXPECT_TRUE(check.ok) << (check.problems.empty() ? "" : check.problems[0]);
  EXPECT_EQ(QueryInt(db, "SELECT sum(new_frames) FROM imports").value_or(0), Count(db, "frames"));
  EXPECT_EQ(QueryInt(db, "SELECT sum(new_receptions) FROM imports").value_or(0),
            Count(db, "receptions"));
}

void ExpectNoDuplicateFrame(const std::filesystem::path& db) {
  EXPECT_EQ(QueryInt(db,
                     "SELECT count(*) FROM (SELECT 1 FROM frames GROUP BY bytes HAVING "
                     "count(*) > 1)"),
            0);
}

class HistoryFaults : public ::testing::Test {
 protected:
  test::ScratchDir dir;
  std::filesystem::path db = dir.path() / "history.sqlite";
};

TEST_F(HistoryFaults, AKilledImportKeepsEveryCommittedBatchAndIsCompletedByImportingAgain) {
  // Many batches, so the kill falls in the middle of the import.
  const auto kss = dir.Write("long pass.kss", test::DemoRecording(8000));
  const pid_t child = SpawnImporter(db, {kss});
  ASSERT_GT(child, 0);
  // Until the first batch is committed, then at once.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (std::chrono::steady_clock::now() < deadline && Running(child) &&
         CommittedFrames(db) == 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_TRUE(Running(child)) << "the import ended before it could be killed";
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);

  const std::int64_t committed = Count(db, "frames");
  ExpectConsistent(db);
  ASSERT_GT(committed, 0);

  ASSERT_EQ(Wait(SpawnImporter(db, {kss})), 0);
  ExpectConsistent(db);
  ExpectNoDuplicateFrame(db);
  EXPECT_GT(Count(db, "frames"), committed);
  // The whole file, once: as much as a history made from it in one go holds.
  const std::filesystem::path reference = dir.path() / "reference.sqlite";
  ASSERT_EQ(Wait(SpawnImporter(reference, {kss}, kHistoryFileBatch)), 0);
  for (const char* table : {"frames", "receptions", "beacon_type1", "beacon_type5"}) {
    EXPECT_EQ(Count(db, table), Count(reference, table)) << table;
  }
}

TEST_F(HistoryFaults, TwoImportersAndAReaderAtOnceNeitherFails) {
  const auto a = dir.Write("a.kss", test::DemoRecording(6000, 1));
  const auto b = dir.Write("b.kss", test::DemoRecording(6000, 2));
  // The file exists before both start, as a history usually does.
  ASSERT_EQ(Wait(SpawnImporter(db, {})), 0);
  const pid_t first = SpawnImporter(db, {a});
  const pid_t second = SpawnImporter(db, {b});

  // A reader all along, as the window would be.
  HistoryStore reader;
  ASSERT_EQ(reader.Open(db, HistoryAccess::kReadOnly).status, HistoryOpenStatus::kOk);
  int reads = 0;
  while (Running(first) || Running(second)) {
    ASSERT_TRUE(reader.Stats()) << reader.Error();
    ASSERT_TRUE(reader.ParameterSeries("LUME-1", IndexOfKey("eps_battery_voltage")))
        << reader.Error();
    ++reads;
  }
  EXPECT_EQ(Wait(first), 0);
  EXPECT_EQ(Wait(second), 0);
  EXPECT_GT(reads, 0);

  const std::filesystem::path reference = dir.path() / "reference.sqlite";
  ASSERT_EQ(Wait(SpawnImporter(reference, {a, b}, kHistoryFileBatch)), 0);
  ExpectConsistent(db);
  ExpectNoDuplicateFrame(db);
  for (const char* table : {"frames", "receptions", "beacon_type2"}) {
    EXPECT_EQ(Count(db, table), Count(reference, table)) << table;
  }
  EXPECT_EQ(reader.Stats()->frames, Count(reference, "frames"));
}

// A folder of its own as a small file system, unmounted with the object; only root can
// mount, elsewhere the tests that need it are skipped.
class SmallDisk {
 public:
  SmallDisk(const std::filesystem::path& at, const std::string& size) : at_(at) {
    std::filesystem::create_directories(at);
    mounted_ = ::mount("tmpfs", at.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  bool Mounted() const { return mounted_; }
  bool MakeReadOnly() {
    return ::mount("tmpfs", at_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  }

 private:
  std::filesystem::path at_;
  bool mounted_ = false;
};

TEST_F(HistoryFaults, AFullDiskStopsTheImportWithAClearErrorAndLeavesTheFileUsable) {
  SmallDisk disk(dir.path() / "disk", "3m");
  if (!disk.Mounted()) GTEST_SKIP() << "cannot mount a small tmpfs here (root only)";
  const std::filesystem::path full = dir.path() / "disk" / "history.sqlite";
  const auto kss = dir.Write("long pass.kss", test::DemoRecording(12000));

  // Small batches: some are committed before the disk fills.
  EXPECT_EQ(Wait(SpawnImporter(full, {kss})), 1);
  ExpectConsistent(full);
  EXPECT_GT(Count(full, "frames"), 0);

  std::ostringstream out;
  std::ostringstream err;
  const int code =
      RunCli({"history", "import", "--history", full.string(), kss.string()}, out, err);
  EXPECT_EQ(code, 1);
  EXPECT_NE(err.str().find("the disk is full"), std::string::npos) << err.str();

  ExpectConsistent(full);
  HistoryStore store;
  const HistoryOpenResult reopened = store.Open(full);
  EXPECT_NE(reopened.status, HistoryOpenStatus::kRefused) << reopened.reason;
  const auto stats = store.Stats();
  ASSERT_TRUE(stats) << store.Error();
  EXPECT_EQ(stats->frames, Count(full, "frames"));
}

TEST_F(HistoryFaults, AHistoryThatCannotBeWrittenIsRead) {
  const auto kss = dir.Write("pass.kss", test::DemoRecording(100));
  const std::filesystem::path folder = dir.path() / "ro";
  std::optional<SmallDisk> disk;
  if (::geteuid() == 0) {
    disk.emplace(folder, "8m");  // root writes any file: only a read-only mount says no
    if (!disk->Mounted()) GTEST_SKIP() << "cannot mount a tmpfs to make read-only";
  } else {
    std::filesystem::create_directories(folder);
  }
  const std::filesystem::path file = folder / "history.sqlite";
  std::ostringstream ignore;
  ASSERT_EQ(RunCli({"history", "import", "--history", file.string(), kss.string()}, ignore, ignore),
            0);
  if (disk) {
    ASSERT_TRUE(disk->MakeReadOnly());
  } else {
    ::chmod(file.c_str(), 0444);
    ::chmod(folder.c_str(), 0555);
  }
  const std::string before = test::ReadFileBytes(file);

  HistoryStore store;
  const HistoryOpenResult r = store.Open(file);
  EXPECT_EQ(r.status, HistoryOpenStatus::kReadOnly);
  EXPECT_NE(r.reason.find("read-only"), std::string::npos) << r.reason;
  ASSERT_TRUE(store.Stats());
  EXPECT_EQ(store.Stats()->beacons.empty(), false);
  store.Close();

  std::ostringstream out;
  std::ostringstream err;
  EXPECT_EQ(RunCli({"history", "stats", "--history", file.string()}, out, err), 0);
  EXPECT_NE(out.str().find("beacons: 100"), std::string::npos) << out.str();
  EXPECT_NE(err.str().find("read-only"), std::string::npos) << err.str();
  std::ostringstream err2;
  EXPECT_EQ(RunCli({"history", "import", "--history", file.string(), kss.string()}, ignore, err2),
            1);
  EXPECT_NE(err2.str().find("cannot record"), std::string::npos) << err2.str();
  EXPECT_EQ(test::ReadFileBytes(file), before);
  if (!disk) {
    ::chmod(folder.c_str(), 0755);
    ::chmod(file.c_str(), 0644);
  }
}

}  // namespace
}  // namespace kestrova
