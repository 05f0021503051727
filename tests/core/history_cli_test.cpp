// SPDX-License-Identifier: GPL-3.0-or-later
// kestrova-cli history: importing the demo twice adds nothing, exports give the values that
// kestrova-cli json gives, ranges are half open, refused options and unusable files have
// their exit statuses, and the history file is found where the user said.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "cli.h"
#include "cli_test_support.h"
#include "history/history_schema.h"
#include "history_test_support.h"
#include "text/date_time.h"
#include "text/number_text.h"

namespace kestrova {
namespace {

using nlohmann::json;
using test::Outcome;
using test::QueryInt;
using test::RunCommand;

// Sets an environment variable for as long as it lives, and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    value ? ::setenv(name, value->c_str(), 1) : ::unsetenv(name);
  }
  ~ScopedEnv() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

class HistoryCli : public ::testing::Test {
 protected:
  void SetUp() override {
    std::setlocale(LC_ALL, "C");
    demo_ = dir_.Write("demo pass.kss", test::DemoRecording(300)).string();
  }
  std::vector<std::string> History(std::vector<std::string> args) const {
    args.insert(args.begin() + 1, {"--history", db_});
    args.insert(args.begin(), "history");
    return args;
  }
  test::ScratchDir dir_;
  std::string demo_;
  std::string db_ = (dir_.path() / "my history.sqlite").string();
};

TEST_F(HistoryCli, ImportingTwiceAddsNothingAndStatsCountOnce) {
  const Outcome first = RunCommand(History({"import", demo_}));
  ASSERT_EQ(first.code, 0) << first.err;
  const Outcome second = RunCommand(History({"import", demo_}));
  ASSERT_EQ(second.code, 0) << second.err;
  EXPECT_NE(second.out.find("(0 new), 300 beacons (0 new), 0 new receptions"), std::string::npos)
      << second.out;

  const Outcome stats = RunCommand(History({"stats", "--json"}));
  ASSERT_EQ(stats.code, 0) << stats.err;
  const json s = json::parse(stats.out);
  EXPECT_EQ(s["beacons"], 300);
  EXPECT_EQ(s["undated_beacons"], 0);
  EXPECT_EQ(s["imports"], 2);
  EXPECT_EQ(s["receptions"], s["frames"]);
  EXPECT_EQ(s["decoder_version"], kDecoderVersion);
  EXPECT_EQ(s["schema_version"], kHistorySchemaVersion);
  int byType = 0;
  for (const auto& [type, spacecraft] : s["beacons_by_type"].items()) {
    for (const auto& [name, counts] : spacecraft.items()) byType += counts["beacons"].get<int>();
  }
  EXPECT_EQ(byType, 300);
  EXPECT_GT(s["file_bytes"].get<int>(), 0);

  const Outcome text = RunCommand(History({"stats"}));
  ASSERT_EQ(text.code, 0);
  EXPECT_NE(text.out.find("beacons: 300 (0 undated)\n"), std::string::npos) << text.out;
}

// The export writes the values kestrova-cli json reads from the file itself.
TEST_F(HistoryCli, ExportGivesTheValuesOfTheFile) {
  ASSERT_EQ(RunCommand(History({"import", demo_})).code, 0);
  const Outcome decoded = RunCommand({"json", demo_});
  ASSERT_EQ(decoded.code, 0);
  std::map<std::string, json> fromFile;  // by type, receive and on-board time
  for (const std::string& line : Lines(decoded.out)) {
    const json j = json::parse(line);
    if (j["spacecraft"] != "LUME-1") continue;
    const std::string key =
        j["type"].dump() + j["rx_time"].get<std::string>() + j["obc_time_utc"].get<std::string>();
    fromFile[key] = j["values"];
  }
  ASSERT_FALSE(fromFile.empty());

  const Outcome exported =
      RunCommand(History({"export", "--spacecraft", "LUME-1", "--format", "json"}));
  ASSERT_EQ(exported.code, 0) << exported.err;
  std::size_t rows = 0;
  std::string previous;
  for (const std::string& line : Lines(exported.out)) {
    const json j = json::parse(line);
    EXPECT_EQ(j["spacecraft"], "LUME-1");
    const std::string rx = j["rx_time_utc"];
    EXPECT_LE(previous, rx);  // ordered by receive time
    previous = rx;
    const std::string key =
        j["type"].dump() + j["rx_time"].get<std::string>() + j["obc_time_utc"].get<std::string>();
    ASSERT_TRUE(fromFile.count(key)) << key;
    EXPECT_EQ(j["values"], fromFile[key]) << key;
    ++rows;
  }
  EXPECT_EQ(rows, fromFile.size());

  // CSV: one type, the keys asked for in the order asked.
  const Outcome csv = RunCommand(
      History({"export", "--spacecraft", "lume-1", "--keys", "eps_temp_1,eps_battery_voltage"}));
  ASSERT_EQ(csv.code, 0) << csv.err;
  const std::vector<std::string> lines = Lines(csv.out);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "rx_time,rx_time_utc,obc_time_utc,spacecraft,eps_temp_1,eps_battery_voltage");
  std::size_t type2 = 0;
  for (const auto& [key, values] : fromFile) type2 += key[0] == '2' ? 1 : 0;
  EXPECT_EQ(lines.size(), type2 + 1);
}

TEST_F(HistoryCli, RangesAreHalfOpen) {
  ASSERT_EQ(RunCommand(History({"import", demo_})).code, 0);
  const Outcome all = RunCommand(History({"export", "--spacecraft", "LUME-1", "--type", "3"}));
  ASSERT_EQ(all.code, 0);
  const std::vector<std::string> lines = Lines(all.out);
  ASSERT_GE(lines.size(), 6u);
  const std::string second = lines[2].substr(0, lines[2].find(','));       // "YYYY-MM-DD HH:MM:SS"
  const std::string fourth = lines[4].substr(lines[4].find(',') + 1, 24);  // ISO 8601
  const Outcome part = RunCommand(History(
      {"export", "--spacecraft", "LUME-1", "--type", "3", "--from", second, "--to", fourth}));
  ASSERT_EQ(part.code, 0) << part.err;
  EXPECT_EQ(Lines(part.out), (std::vector<std::string>{lines[0], lines[2], lines[3]}));

  const Outcome empty = RunCommand(History({"export", "--spacecraft", "LUME-1", "--type", "3",
                                            "--from", "1999-01-01", "--to", "1999-01-02"}));
  EXPECT_EQ(empty.code, 0);
  EXPECT_EQ(Lines(empty.out), std::vector<std::string>{lines[0]});
  const Outcome emptyJson = RunCommand(History(
      {"export", "--spacecraft", "AISTECHSAT-2", "--format", "json", "--from", "2100-01-01"}));
  EXPECT_EQ(emptyJson.code, 0);
  EXPECT_EQ(emptyJson.out, "");
}

TEST_F(HistoryCli, RefusedOptionsAreUsageErrorsAndTouchNothing) {
  ASSERT_EQ(RunCommand(History({"import", demo_})).code, 0);
  const std::string before = test::ReadFileBytes(db_);
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"export", "--spacecraft", "LUME-1", "--keys", "eps_battery_voltage FROM frames; --"},
       "no parameter has the key"},
      {{"export", "--spacecraft", "LUME-1", "--keys", "eps_battery_voltage,nothing"}, "'nothing'"},
      {{"export", "--spacecraft", "LUME-1", "--type", "3", "--keys", "eps_battery_voltage"},
       "is of beacon type 2, not 3"},
      {{"export", "--spacecraft", "LUME-1' OR '1'='1", "--type", "2"}, "--spacecraft takes one of"},
      {{"export", "--type", "2"}, "needs --spacecraft"},
      {{"export", "--spacecraft", "LUME-1"}, "CSV holds one beacon type"},
      {{"export", "--spacecraft", "LUME-1", "--keys", "obc_boot_count,eps_battery_voltage"},
       "CSV holds one beacon type"},
      {{"export", "--spacecraft", "LUME-1", "--type", "2", "--from", "yesterday"}, "--from takes"},
      {{"export", "--spacecraft", "LUME-1", "--type", "6"}, "--type takes"},
      {{"export", "--spacecraft", "LUME-1", "--format", "xml", "--type", "2"}, "--format takes"},
      {{"stats", "--spacecraft", "LUME-1"}, "unknown option"},
      {{"stats", demo_}, "takes no SOURCE"},
      {{"import"}, "needs a FILE"},
      {{"import", demo_, "tcp://localhost:8100"}, "read alone"},
      {{"import", "--no-reconnect", demo_}, "goes with a tcp:// source"},
      {{"vacuum"}, "unknown history subcommand"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += a + " ";
    SCOPED_TRACE(shown);
    const Outcome r = RunCommand(History(c.args));
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
  EXPECT_EQ(RunCommand({"history"}).code, 2);
  EXPECT_EQ(test::ReadFileBytes(db_), before);
}

TEST_F(HistoryCli, UnusableFilesAreErrors) {
  struct Case {
    const char* name;
    std::function<void(const std::string&)> make;
    std::vector<std::string> args;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"a text file",
       [](const std::string& p) { std::ofstream(p) << "notes\n"; },
       {"import"},
       "is not an SQLite database"},
      {"a damaged file",
       [](const std::string& p) {
         std::ofstream(p, std::ios::binary)
             << std::string("SQLite format 3\0", 16) << std::string(5000, 'x');
       },
       {"stats"},
       "damaged"},
      {"another program's database",
       [](const std::string& p) { test::ExecSql(p, "CREATE TABLE t (x)"); },
       {"export", "--spacecraft", "LUME-1", "--type", "1"},
       "another program"},
      {"a newer Kestrova's history",
       [&](const std::string& p) {
         ASSERT_EQ(RunCommand({"history", "import", "--history", p, demo_}).code, 0);
         test::ExecSql(p, "PRAGMA user_version = 9");
       },
       {"import"},
       "cannot record: it was written by a newer Kestrova (history schema 9; this Kestrova "
       "writes schema " +
           std::to_string(kHistorySchemaVersion) + ")"},
      {"nothing there", [](const std::string&) {}, {"stats"}, "does not exist"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::ScratchDir here;
    const std::string p = (here.path() / "h.sqlite").string();
    c.make(p);
    const bool existed = std::filesystem::exists(p);
    const std::string before = existed ? test::ReadFileBytes(p) : "";
    std::vector<std::string> args = {"history", c.args[0], "--history", p};
    args.insert(args.end(), c.args.begin() + 1, c.args.end());
    if (c.args[0] == "import") args.push_back(demo_);
    const Outcome r = RunCommand(args);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(p), std::string::npos) << r.err;
    EXPECT_EQ(std::filesystem::exists(p), existed);
    if (existed) {
      EXPECT_EQ(test::ReadFileBytes(p), before);
    }
  }
}

TEST_F(HistoryCli, CheckFindsValuesThatDifferFromTheFrames) {
  ASSERT_EQ(RunCommand(History({"import", demo_})).code, 0);
  const Outcome sound = RunCommand(History({"check"}));
  EXPECT_EQ(sound.code, 0) << sound.out;
  EXPECT_NE(sound.out.find("history is sound"), std::string::npos);
  test::ExecSql(db_, "UPDATE beacon_type4 SET adcs_gyro_x = adcs_gyro_x + 1");
  const Outcome broken = RunCommand(History({"check"}));
  EXPECT_EQ(broken.code, 1);
  EXPECT_NE(broken.out.find("adcs_gyro_x"), std::string::npos) << broken.out;
  const Outcome rebuilt = RunCommand(History({"rebuild"}));
  EXPECT_EQ(rebuilt.code, 0) << rebuilt.err;
  EXPECT_EQ(RunCommand(History({"check"})).code, 0);
}

TEST_F(HistoryCli, AnOlderDecodersValuesAreDecodedAgainOnOpening) {
  ASSERT_EQ(RunCommand(History({"import", demo_})).code, 0);
  test::ExecSql(db_,
                "UPDATE meta SET value = '1' WHERE key = 'decoder_version';"
                "UPDATE beacon_type2 SET eps_battery_voltage = NULL;");
  const Outcome r = RunCommand(History({"stats"}));
  EXPECT_EQ(r.code, 0);
  EXPECT_NE(r.err.find("decoded by decoder version 1"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("decoding every frame again"), std::string::npos) << r.err;
  EXPECT_EQ(QueryInt(db_, "SELECT CAST(value AS INTEGER) FROM meta WHERE key = 'decoder_version'"),
            kDecoderVersion);
  EXPECT_EQ(QueryInt(db_, "SELECT count(*) FROM beacon_type2 WHERE eps_battery_voltage IS NULL"),
            0);
}

TEST_F(HistoryCli, TheHistoryIsWhereTheUserSaysAndNowhereElse) {
  const std::filesystem::path data = dir_.path() / "data";
  const std::filesystem::path home = dir_.path() / "home";
  const std::filesystem::path fromEnv = dir_.path() / "env.sqlite";
  const std::filesystem::path fromOption = dir_.path() / "option.sqlite";
  ScopedEnv xdg("XDG_DATA_HOME", data.string());
  ScopedEnv homeEnv("HOME", home.string());
  {
    ScopedEnv unset("KESTROVA_HISTORY", std::nullopt);
    // The decoding commands never record.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"summary", demo_},
                                                 {"json", demo_},
                                                 {"csv", "--plain", demo_},
                                                 {"log", demo_},
                                                 {"tlm", demo_}}) {
      EXPECT_EQ(RunCommand(args).code, 0) << args[0];
    }
    EXPECT_FALSE(std::filesystem::exists(data));
    EXPECT_FALSE(std::filesystem::exists(home));

    ASSERT_EQ(RunCommand({"history", "import", demo_}).code, 0);
    EXPECT_TRUE(std::filesystem::exists(data / "kestrova" / "history.sqlite"));
    {
      ScopedEnv noXdg("XDG_DATA_HOME", std::nullopt);
      ASSERT_EQ(RunCommand({"history", "import", demo_}).code, 0);
      EXPECT_TRUE(
          std::filesystem::exists(home / ".local" / "share" / "kestrova" / "history.sqlite"));
    }
  }
  ScopedEnv env("KESTROVA_HISTORY", fromEnv.string());
  ASSERT_EQ(RunCommand({"history", "import", demo_}).code, 0);
  EXPECT_TRUE(std::filesystem::exists(fromEnv));
  ASSERT_EQ(RunCommand({"history", "import", "--history", fromOption.string(), demo_}).code, 0);
  EXPECT_TRUE(std::filesystem::exists(fromOption));
  EXPECT_EQ(QueryInt(fromEnv, "SELECT count(*) FROM imports"), 1);
}

TEST_F(HistoryCli, AMissingSourceIsNamedAndTheOthersAreRecorded) {
  const std::string missing = (dir_.path() / "missing.kss").string();
  const Outcome r = RunCommand(History({"import", missing, demo_}));
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find(missing), std::string::npos) << r.err;
  EXPECT_EQ(QueryInt(db_, "SELECT count(*) FROM beacon_type1").value_or(0) +
                QueryInt(db_, "SELECT count(*) FROM beacon_type2").value_or(0) +
                QueryInt(db_, "SELECT count(*) FROM beacon_type3").value_or(0) +
                QueryInt(db_, "SELECT count(*) FROM beacon_type4").value_or(0) +
                QueryInt(db_, "SELECT count(*) FROM beacon_type5").value_or(0),
            300);
}

}  // namespace
}  // namespace kestrova
