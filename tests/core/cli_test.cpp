// SPDX-License-Identifier: GPL-3.0-or-later
// kestrova-cli end to end on a small recording written from hand-made frames.
#include "cli.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "cli_test_support.h"
#include "export/table_text.h"
#include "kiss/kiss_reader.h"
#include "telemetry/parameter_catalogue.h"
#include "test_support.h"
#include "version.h"

namespace kestrova {
namespace {

using nlohmann::json;
using test::Bytes;
using test::Cat;
using test::Hex;
using test::Outcome;
using test::RunCommand;
using test::Text;

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// A beacon frame: the header, `bodySize` body bytes from offset 31 with `puts` laid over
// them, and one closing byte that the reader does not copy.
Bytes Beacon(int type, std::string_view word, std::string_view day, std::string_view ms,
             std::size_t bodySize, const std::vector<std::pair<int, const char*>>& puts) {
  Bytes frame = Hex(test::HeaderHex(type, word, day, ms));
  frame.resize(31 + bodySize, 0);
  for (const auto& [offset, hex] : puts) {
    const Bytes b = Hex(hex);
    std::copy(b.begin(), b.end(), frame.begin() + offset);
  }
  frame.push_back(0xEE);
  return frame;
}

Bytes PayloadFrame() {
  Bytes f = Hex("00 03 89 A8 41 1F 7F FF 20 00");
  f.resize(203, 'Z');
  f.push_back(0x99);
  return f;
}

// Receive time, a type-1 beacon of LUME-1, a second receive time, two type-3 beacons (LUME-1
// and AISTECHSAT-2), a type-5 beacon with a NaN and an infinity, a payload frame and a frame
// of no kind.
Bytes SmallRecording() {
  return test::Kiss({
      test::RxFrame("2019-02-12 10:19:46"),
      Beacon(1, "0411", "0000", "00000000", 124,
             {{31, "00000100"},     // Boot Cause 256
              {35, "0003"},         // Boot Count 3
              {37, "5C629DC1"},     // OBC Clock 1549966785: 2019-02-12 10:19:45
              {43, "01"},           // Filesystem Mounted
              {44, "000092"},       // RAM Image 0, Temperature A 0x0092 x 0.1
              {47, "0096"},         // Temperature B 0x0096 x 0.1
              {53, "41BB3333"},     // Magnetic Field X 23.4 as a single
              {57, "3FC00000"},     // Magnetic Field Y 1.5
              {61, "C1200000"},     // Magnetic Field Z -10
              {121, "76312E31"}}),  // version "v1.1" and 28 NULs
      test::RxFrame("2019-02-12 10:19:47"),
      Beacon(3, "0411", "0007", "00000032", 74,
             {{31, "01"},         // GSSB NX ReBoot Count 1
              {51, "FF9C"},       // TTC TEMBRD -100 x 0.1
              {57, "0009A850"},   // TTC Total RX Bytes 632912
              {89, "00DA"},       // TTC TEMP A 218 x 0.1
              {100, "B9FD6523"},  // TTC Last Contact 3120391459
              {104, "06"}}),      // TTC TX Duty 6
      Beacon(3, "0010", "0001", "00000002", 74, {{31, "02"}}),
      Beacon(5, "0411", "0002", "00000003", 92, {{31, "7FC00000"}, {35, "7F800000"}}),
      PayloadFrame(),
      Hex("00 41 42"),
  });
}

class Cli : public ::testing::Test {
 protected:
  void SetUp() override {
    std::setlocale(LC_ALL, "C");
    small_ = dir_.Write("small pass.kss", SmallRecording()).string();
  }
  test::ScratchDir dir_;
  std::string small_;
};

TEST_F(Cli, Summary) {
  const Outcome r = RunCommand({"summary", small_});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "files read: 1 of 1\n"
            "frames: 8\n"
            "receive-time frames: 2\n"
            "beacons: 4\n"
            "  type 1: 1 (LUME-1: 1)\n"
            "  type 2: 0\n"
            "  type 3: 2 (AISTECHSAT-2: 1, LUME-1: 1)\n"
            "  type 4: 0\n"
            "  type 5: 1 (LUME-1: 1)\n"
            "payload frames: 1\n"
            "receive times: 2019-02-12 10:19:46 -> 2019-02-12 10:19:47\n");
}

TEST_F(Cli, MissingFileIsNamedAndTheOthersAreRead) {
  const std::string missing = (dir_.path() / "missing.kss").string();
  const Outcome r = RunCommand({"summary", small_, missing, small_});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find(missing), std::string::npos) << r.err;
  EXPECT_EQ(r.out.find("files read: 2 of 3\nframes: 16\n"), 0u) << r.out;
  EXPECT_NE(r.out.find("  type 3: 4 (AISTECHSAT-2: 2, LUME-1: 2)\n"), std::string::npos);

  for (const char* command : {"csv", "tlm", "json", "log"}) {
    const Outcome c = RunCommand({command, missing, small_});
    EXPECT_EQ(c.code, 1) << command;
    EXPECT_NE(c.err.find(missing), std::string::npos) << command;
    EXPECT_FALSE(c.out.empty()) << command;
  }
}

std::string CsvHeader() { return CsvHeaderLine(); }

TEST_F(Cli, Csv) {
  const std::string type3 =
      CsvHeader() +
      // LUME-1: parameters 0-92 and 127-186 are 0.
      "2019-02-12 10:19:47;" + Repeat("0;", 93) + "1;" + Repeat("0;", 15) + "-10;0;0;632912;" +
      Repeat("0;", 7) + "21.8;" + Repeat("0;", 4) + "3120391459;6;" + Repeat("0;", 60) + "\r\n" +
      // AISTECHSAT-2
      "2019-02-12 10:19:47;" + Repeat("0;", 93) + "2;" + Repeat("0;", 93) + "\r\n";
  const Outcome r = RunCommand({"csv", small_});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, type3);

  const Outcome t1 = RunCommand({"csv", "--type", "1", small_});
  EXPECT_EQ(t1.out, CsvHeader() + "2019-02-12 10:19:46;256;3;1549966785;0;1;0;14.6;15;0;" +
                        "23.3999996185303;1.5;-10;" + Repeat("0;", 16 + 159) + "\r\n");
  const Outcome t5 = RunCommand({"csv", "--type=5", small_});
  EXPECT_EQ(t5.out, CsvHeader() + "2019-02-12 10:19:47;" + Repeat("0;", 158) + "NaN;Infinity;" +
                        Repeat("0;", 27) + "\r\n");
  EXPECT_EQ(RunCommand({"csv", "--type", "2", small_}).out, CsvHeader());

  // To a file: the same bytes, nothing on standard output.
  const std::string path = (dir_.path() / "out.csv").string();
  const Outcome f = RunCommand({"csv", "-o", path, small_});
  EXPECT_EQ(f.code, 0);
  EXPECT_EQ(f.out, "");
  EXPECT_EQ(test::ReadFileBytes(path), type3);

  // The same bytes as the table built from the stores after loading the file.
  DecoderState state;
  ASSERT_TRUE(LoadKissFile(small_, state, nullptr).ok);
  EXPECT_EQ(BuildCsv(state.Store(3).Records(), '.'), type3);
}

TEST_F(Cli, CsvIsNotCappedAtTheStoreSize) {
  std::vector<Bytes> frames;
  for (int i = 0; i < 1001; ++i) {
    frames.push_back(Beacon(3, "0411", "0001", "00000001", 74, {}));
    frames.back()[31] = static_cast<std::uint8_t>(i % 251);
  }
  const std::string many = dir_.Write("many.kss", test::Kiss(frames)).string();
  const Outcome r = RunCommand({"csv", many});
  EXPECT_EQ(r.code, 0);
  const std::vector<std::string> lines = test::SplitCrLf(r.out);
  ASSERT_EQ(lines.size(), 1003u);  // header, 1001 records, and nothing after the last CR LF
  EXPECT_EQ(lines[1001].substr(0, 1 + 93 * 2 + 4), ";" + Repeat("0;", 93) + "247;");
  EXPECT_EQ(lines[1002], "");

  const Outcome s = RunCommand({"summary", many});
  EXPECT_NE(s.out.find("  type 3: 1001 (LUME-1: 1001)\n"), std::string::npos) << s.out;
  const Outcome t = RunCommand({"tlm", "--record", "1000", many});
  EXPECT_NE(t.out.find("\r\nGSSB NX ReBoot Count: 246 \r\n"), std::string::npos);
}

TEST_F(Cli, Tlm) {
  const Outcome r = RunCommand({"tlm", small_});
  EXPECT_EQ(r.code, 0);
  const std::vector<std::string> lines = test::SplitCrLf(r.out);
  ASSERT_EQ(lines.size(), 191u);
  EXPECT_NE(lines[0].find("Kestrova"), std::string::npos);
  EXPECT_EQ(lines[1], std::string(67, '='));
  EXPECT_EQ(lines[2], "");
  struct Case {
    int index;
    const char* record1;
    const char* record2;
  };
  const Case cases[] = {
      {0, "Boot Cause        : 256 ", "Boot Cause        : 0 "},
      {2, "OBC Clock         : 1549966785 s", "OBC Clock         : 0 s"},
      {5, "RAM Image         : 0 ", "RAM Image         : 0 "},
      {6, "Temperature A     : 14.60 C", "Temperature A     : 0.00 C"},
      {7, "Temperature B     : 15.00 C", "Temperature B     : 0.00 C"},
      {9, "Magnetic Field X  : 23.40 ", "Magnetic Field X  : 0.00 "},
      {11, "Magnetic Field Z  : -10.00 ", "Magnetic Field Z  : 0.00 "},
      {15, "Gyro X            : 0.00 deg/s", "Gyro X            : 0.00 deg/s"},
      {28, "Output OFF delta #0: 0 ms", "Output OFF delta #0: 0 ms"},  // no type-2 beacon
      {93, "GSSB NX ReBoot Count: 1 ", "GSSB NX ReBoot Count: 2 "},
      {109, "TTC TEMBRD        : -10 C", "TTC TEMBRD        : 0 C"},
      {120, "TTC TEMP A        : 21.8 C", "TTC TEMP A        : 0 C"},
      {125, "TTC Last Contact  : 3120391459 ", "TTC Last Contact  : 0 "},
      {158, "Sun Sensor Temp X+: NaN C", "Sun Sensor Temp X+: 0 C"},
      {159, "Sun Sensor Temp X-: Infinity C", "Sun Sensor Temp X-: 0 C"},
      {186, "TTC Temp PA       : 0 C", "TTC Temp PA       : 0 C"},
  };
  const Outcome r2 = RunCommand({"tlm", "--record", "2", small_});
  const std::vector<std::string> lines2 = test::SplitCrLf(r2.out);
  ASSERT_EQ(lines2.size(), 191u);
  for (const Case& c : cases) {
    EXPECT_EQ(lines[static_cast<std::size_t>(c.index) + 3], c.record1);
    EXPECT_EQ(lines2[static_cast<std::size_t>(c.index) + 3], c.record2);
  }

  const std::string path = (dir_.path() / "snap.tlm").string();
  const Outcome f = RunCommand({"tlm", "--output", path, small_});
  EXPECT_EQ(f.code, 0);
  EXPECT_EQ(f.out, "");
  EXPECT_EQ(test::ReadFileBytes(path), r.out);
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

std::vector<json> JsonLines(const std::string& out) {
  std::vector<std::string> lines = test::SplitLf(out);
  EXPECT_EQ(lines.back(), "");  // every line ends in a line feed
  lines.pop_back();
  std::vector<json> objects;
  for (const std::string& line : lines) objects.push_back(json::parse(line));
  return objects;
}

// The keys of a type's parameters, in index order.
std::vector<std::string> KeysOfType(int type) {
  std::vector<std::string> keys;
  for (const ParameterInfo& p : kParameterCatalogue) {
    if (p.type == type) keys.emplace_back(p.key);
  }
  return keys;
}

TEST_F(Cli, Json) {
  const Outcome r = RunCommand({"json", small_});
  EXPECT_EQ(r.code, 0);
  const std::vector<json> objects = JsonLines(r.out);
  ASSERT_EQ(objects.size(), 4u);

  struct Case {
    int frame, type, id;
    const char* name;
    const char* rx;
    const char* obc;
    const char* obcUtc;
  };
  const Case cases[] = {
      {2, 1, 65, "LUME-1", "2019-02-12 10:19:46", "02/12/19 10:19:45", "2019-02-12T10:19:45Z"},
      {4, 3, 65, "LUME-1", "2019-02-12 10:19:47", "7.50", "1970-01-08T00:00:00.050Z"},
      {5, 3, 1, "AISTECHSAT-2", "2019-02-12 10:19:47", "1.2", "1970-01-02T00:00:00.002Z"},
      {6, 5, 65, "LUME-1", "2019-02-12 10:19:47", "2.3", "1970-01-03T00:00:00.003Z"},
  };
  for (std::size_t i = 0; i < 4; ++i) {
    const json& o = objects[i];
    const Case& c = cases[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(o.at("file"), small_);
    EXPECT_EQ(o.at("frame"), c.frame);
    EXPECT_EQ(o.at("type"), c.type);
    EXPECT_EQ(o.at("spacecraft_id"), c.id);
    EXPECT_EQ(o.at("spacecraft"), c.name);
    EXPECT_EQ(o.at("rx_time"), c.rx);
    EXPECT_EQ(o.at("rx_time_utc"), std::string(c.rx).replace(10, 1, "T") + "Z");
    EXPECT_EQ(o.at("obc_time"), c.obc);
    EXPECT_EQ(o.at("obc_time_utc"), c.obcUtc);
    EXPECT_EQ(o.contains("sw_version"), c.type == 1);
    std::vector<std::string> keys;
    for (const auto& [key, value] : o.at("values").items()) keys.push_back(key);
    std::vector<std::string> expectedKeys = KeysOfType(c.type);
    std::sort(expectedKeys.begin(), expectedKeys.end());  // nlohmann lists keys sorted
    EXPECT_EQ(keys, expectedKeys);
  }

  EXPECT_EQ(objects[0].at("sw_version"), "v1.1");  // the NULs after the text are not part of it
  const json& v1 = objects[0].at("values");
  EXPECT_EQ(v1.at("obc_boot_cause"), 256);
  // As sent: a count of tenths and a single, not the digits of their doubles.
  EXPECT_EQ(v1.at("obc_temp_a").get<double>(), 14.6);
  EXPECT_EQ(v1.at("obc_mag_x").get<double>(), 23.4);
  EXPECT_NE(r.out.find("\"obc_temp_a\":14.6,"), std::string::npos);
  EXPECT_NE(r.out.find("\"obc_mag_x\":23.4,"), std::string::npos);
  const json& v3 = objects[1].at("values");
  EXPECT_EQ(v3.at("gssb_nx_reboot_count"), 1);
  EXPECT_EQ(v3.at("ttc_temp_board").get<double>(), -100 * 0.1);
  EXPECT_EQ(v3.at("ttc_last_contact").get<double>(), 3120391459.0);
  const json& v5 = objects[3].at("values");
  EXPECT_TRUE(v5.at("temp_sun_sensor_xp").is_null());  // NaN
  EXPECT_TRUE(v5.at("temp_sun_sensor_xm").is_null());  // infinity
  EXPECT_EQ(v5.at("temp_ttc_pa"), 0);

  // Values follow the key order of the catalogue in the text itself.
  const std::string first = test::SplitLf(r.out)[0];
  EXPECT_LT(first.find("\"obc_boot_cause\""), first.find("\"obc_boot_count\""));
  EXPECT_LT(first.find("\"obc_gyro_temp\""), first.find("\"obc_flash_total\""));
}

TEST_F(Cli, JsonTextsAndTimes) {
  const std::string odd =
      dir_.Write("odd.kss",
                 test::Kiss({test::RxFrame("caf\xE9 \x01\"\\"),
                             Beacon(2, "0411", "0001", "05265C05", 129, {}),  // 86 400 005 ms
                             test::RxFrame("2019-02-30 10:00:00"),            // no such day
                             Beacon(2, "0411", "0000", "00000000", 129, {})}))
          .string();
  const Outcome r = RunCommand({"json", odd});
  EXPECT_EQ(r.code, 0);
  EXPECT_NE(r.out.find("\"rx_time\":\"caf\xC3\xA9 \\u0001\\\"\\\\\""), std::string::npos) << r.out;
  const std::vector<json> objects = JsonLines(r.out);
  ASSERT_EQ(objects.size(), 2u);
  EXPECT_EQ(objects[0].at("rx_time"), "caf\xC3\xA9 \x01\"\\");
  EXPECT_FALSE(objects[0].contains("rx_time_utc"));  // not a date-time
  EXPECT_FALSE(objects[1].contains("rx_time_utc"));
  // Milliseconds beyond one day carry into the following days.
  EXPECT_EQ(objects[0].at("obc_time_utc"), "1970-01-03T00:00:00.005Z");
  EXPECT_EQ(objects[1].at("obc_time_utc"), "1970-01-01T00:00:00.000Z");
}

// The plain CSV as a data tool reads it: RFC 4180 fields, unique column names, the receive
// time as written and as ISO 8601, values as sent.
TEST_F(Cli, PlainCsv) {
  const Outcome r = RunCommand({"csv", "--plain", small_});
  EXPECT_EQ(r.code, 0);
  const std::vector<std::string> lines = test::SplitCrLf(r.out);
  ASSERT_EQ(lines.size(), 4u);  // header, two type-3 beacons, nothing after the last CR LF
  EXPECT_EQ(lines[3], "");
  std::string header = "rx_time,rx_time_utc,obc_time_utc,spacecraft";
  for (const std::string& key : KeysOfType(3)) header += "," + key;
  EXPECT_EQ(lines[0], header);
  EXPECT_TRUE(StartsWith(lines[1],
                         "2019-02-12 10:19:47,2019-02-12T10:19:47Z,1970-01-08T00:00:00.050Z,"
                         "LUME-1,1,0,0,"))
      << lines[1];
  EXPECT_NE(lines[1].find(",-10,0,0,632912,"), std::string::npos) << lines[1];
  EXPECT_EQ(lines[1].substr(lines[1].size() - 13), ",3120391459,6");
  EXPECT_TRUE(StartsWith(lines[2],
                         "2019-02-12 10:19:47,2019-02-12T10:19:47Z,1970-01-02T00:00:00.002Z,"
                         "AISTECHSAT-2,2,"))
      << lines[2];

  const std::vector<std::string> t1 =
      test::SplitCrLf(RunCommand({"csv", "--plain", "--type=1", small_}).out);
  ASSERT_EQ(t1.size(), 3u);
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (std::size_t at; (at = t1[1].find(',', start)) != std::string::npos; start = at + 1) {
    fields.push_back(t1[1].substr(start, at - start));
  }
  fields.push_back(t1[1].substr(start));
  ASSERT_EQ(fields.size(), 4u + 28u);
  EXPECT_EQ(fields[4 + 6], "14.6");  // obc_temp_a, 146 tenths
  EXPECT_EQ(fields[4 + 9], "23.4");  // obc_mag_x, the single nearest 23.4
  EXPECT_EQ(fields[4 + 11], "-10");

  // A float whose bits spell NaN or an infinity is an empty field, as in a chart's data.
  const std::vector<std::string> t5 =
      test::SplitCrLf(RunCommand({"csv", "--plain", "--type", "5", small_}).out);
  EXPECT_TRUE(StartsWith(
      t5[1], "2019-02-12 10:19:47,2019-02-12T10:19:47Z,1970-01-03T00:00:00.003Z,LUME-1,,,0,"))
      << t5[1];

  // A receive time that holds the separator or a quote is quoted, quotes doubled, and is no
  // date, so rx_time_utc is empty; an unknown spacecraft goes by its number.
  const std::string odd =
      dir_.Write("odd.kss", test::Kiss({test::RxFrame("a,\"b\""),
                                        Beacon(3, "0200", "0000", "00000000", 74, {})}))
          .string();
  const std::vector<std::string> q = test::SplitCrLf(RunCommand({"csv", "--plain", odd}).out);
  EXPECT_TRUE(StartsWith(q[1], "\"a,\"\"b\"\"\",,1970-01-01T00:00:00.000Z,32,0,")) << q[1];
}

TEST_F(Cli, Parameters) {
  const Outcome table = RunCommand({"parameters"});
  EXPECT_EQ(table.code, 0);
  const std::vector<std::string> rows = test::SplitLf(table.out);
  ASSERT_EQ(rows.size(), 1u + 187u + 2u);  // and a note on the fields that move
  EXPECT_TRUE(StartsWith(rows[1], "0     obc_boot_cause ")) << rows[1];
  EXPECT_NE(rows[1 + 6].find("obc_temp_a"), std::string::npos);
  for (std::size_t i = 0; i < 187; ++i) {
    EXPECT_EQ(rows[1 + i].find('*') != std::string::npos, i == 26 || i == 27) << rows[1 + i];
  }
  EXPECT_NE(rows[1 + 26].find(" 153*  "), std::string::npos) << rows[1 + 26];
  EXPECT_NE(rows[1 + 27].find(" 154*  "), std::string::npos) << rows[1 + 27];
  EXPECT_EQ(rows[188],
            "* 5 bytes earlier in AISTECHSAT-2's 157-byte type-1 beacon, whose version field is "
            "27 bytes");

  const Outcome lines = RunCommand({"parameters", "--json"});
  EXPECT_EQ(lines.code, 0);
  const std::vector<json> objects = JsonLines(lines.out);
  ASSERT_EQ(objects.size(), 187u);
  struct Case {
    int index;
    const char* key;
    const char* unit;
    int type, offset;
    const char* decoder;
    double scale;
  };
  const Case cases[] = {
      {0, "obc_boot_cause", "", 1, 31, "u32", 1},
      {6, "obc_temp_a", "C", 1, 45, "s16", 0.1},
      {9, "obc_mag_x", "", 1, 53, "f32", 1},
      {19, "obc_flash_total", "B", 1, 93, "s64", 1},
      {43, "eps_output_on_delta_7", "ms", 2, 61, "u16", 1},
      {134, "adcs_gps_pos_x", "", 4, 56, "f32", 1},
      {146, "adcs_status_run", "", 4, 95, "s8", 1},
      {163, "temp_unused_1", "", 5, 51, "f32", 1},
      {174, "temp_aocs_a", "C", 5, 95, "s16", 0.1},
      {176, "temp_eps_0", "C", 5, 99, "s16", 1},
      {186, "temp_ttc_pa", "C", 5, 121, "s16", 0.1},
      {58, "eps_temp_0", "", 2, 88, "s16", 1},
      {26, "obc_op_tr_connection", "", 1, 153, "u8", 1},
      {27, "obc_op_tr_connection_active", "", 1, 154, "u8", 1},
  };
  for (const Case& c : cases) {
    const json& o = objects[static_cast<std::size_t>(c.index)];
    EXPECT_EQ(o.at("index"), c.index);
    EXPECT_EQ(o.at("key"), c.key);
    EXPECT_EQ(o.at("caption"), std::string(Parameter(c.index).caption));
    EXPECT_EQ(o.at("unit"), c.unit);
    EXPECT_EQ(o.at("type"), c.type);
    EXPECT_EQ(o.at("offset"), c.offset);
    EXPECT_EQ(o.at("decoder"), c.decoder);
    EXPECT_EQ(o.at("scale").get<double>(), c.scale);
  }
  // Only the two fields after the version text name another offset, for 157 bytes.
  for (const json& o : objects) {
    const int index = o.at("index").get<int>();
    if (index == 26 || index == 27) {
      EXPECT_EQ(o.at("offset_by_length"), json({{"157", 122 + index}})) << index;
    } else {
      EXPECT_FALSE(o.contains("offset_by_length")) << index;
    }
  }
}

// Every command fails with exit status 1 and a message when its output cannot be written.
TEST_F(Cli, UnwritableStandardOutput) {
  struct Full : std::streambuf {
    int overflow(int) override { return traits_type::eof(); }
    std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
  } full;
  const std::vector<std::vector<std::string>> cases = {
      {"summary", small_}, {"csv", small_},  {"csv", "--plain", small_},
      {"tlm", small_},     {"json", small_}, {"log", small_},
      {"parameters"},
  };
  for (const auto& args : cases) {
    std::ostream out(&full);
    std::ostringstream err;
    EXPECT_EQ(RunCli(args, out, err), 1) << args[0];
    EXPECT_NE(err.str().find("cannot write standard output"), std::string::npos) << args[0];
  }
}

// SatNOGS frames export lines of KISS frames: the bytes after the command byte, as hex.
std::string ExportOf(const std::vector<std::pair<const char*, Bytes>>& lines) {
  std::string text;
  for (const auto& [time, frame] : lines) {
    text += time;
    text += '|';
    for (const std::uint8_t b : std::span(frame).subspan(1)) {
      static constexpr char kDigits[] = "0123456789abcdef";
      text += kDigits[b >> 4];
      text += kDigits[b & 15];
    }
    text += "\r\n";
  }
  return text;
}

TEST_F(Cli, SatnogsExports) {
  const Bytes type1 = Beacon(1, "0411", "0000", "00000000", 124, {{31, "00000100"}});
  const Bytes type3 = Beacon(3, "0010", "0001", "00000002", 74, {{31, "02"}});
  std::string text = ExportOf({{"2021-03-28 02:05:00", type3},
                               {"2021-03-28 02:03:00", type1},
                               {"2021-03-28 02:04:00", type1}});  // heard again
  text += "2021-03-28 02:02:00|abc\r\n";                          // odd number of digits
  const std::string exportPath =
      dir_.Write("frames export.txt", Bytes(text.begin(), text.end())).string();

  const Outcome summary = RunCommand({"summary", exportPath});
  EXPECT_EQ(summary.code, 0);
  for (const char* line :
       {"export lines read: 4\n", "export frames: 2\n", "duplicates dropped: 1\n",
        "lines rejected: 1\n", "receive times: 2021-03-28 02:03:00 -> 2021-03-28 02:05:00\n"}) {
    EXPECT_NE(summary.out.find(line), std::string::npos) << line << summary.out;
  }
  EXPECT_EQ(summary.err, "kestrova-cli: " + exportPath + ": line 4 skipped: not TIMESTAMP|HEX\n");

  // Converted to KISS, it reads as the export did: oldest first, each beacon once.
  const std::string converted = (dir_.path() / "converted.kss").string();
  EXPECT_EQ(RunCommand({"kiss", "-o", converted, exportPath}).code, 0);
  const std::vector<json> fromExport = JsonLines(RunCommand({"json", exportPath}).out);
  const std::vector<json> fromKiss = JsonLines(RunCommand({"json", converted}).out);
  ASSERT_EQ(fromExport.size(), 2u);
  ASSERT_EQ(fromKiss.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    json a = fromExport[i], b = fromKiss[i];
    a.erase("file");
    b.erase("file");
    EXPECT_EQ(a, b) << i;
  }
  EXPECT_EQ(fromExport[0].at("type"), 1);
  EXPECT_EQ(fromExport[0].at("rx_time"), "2021-03-28 02:03:00");
  EXPECT_EQ(fromExport[1].at("type"), 3);
}

// Two overlapping exports and a saved API page of one run: each frame once, at its earliest
// time, with the station of that reception; a KISS file read twice keeps every frame.
TEST_F(Cli, SatnogsExportsAcrossFiles) {
  const Bytes type1 = Beacon(1, "0411", "0000", "00000000", 124, {{31, "00000100"}});
  const Bytes type3 = Beacon(3, "0010", "0001", "00000002", 74, {{31, "02"}});
  const Bytes type4 = Beacon(4, "0010", "0001", "00000003", 90, {});
  const auto withStation = [](std::string text, const std::string& station) {
    std::string out;
    for (const std::string& line : test::SplitCrLf(text)) {
      if (!line.empty()) out += line + "||" + station + "\r\n";
    }
    return out;
  };
  const std::string week = withStation(
      ExportOf({{"2021-03-28 02:05:00", type3}, {"2021-03-28 02:03:00", type1}}), "A: st-1");
  const std::string month = ExportOf({{"2021-03-28 02:05:00", type3},
                                      {"2021-03-28 02:03:00", type1},
                                      {"2021-03-20 00:00:00", type4}});
  const std::string weekPath = dir_.Write("week.csv", Bytes(week.begin(), week.end())).string();
  const std::string monthPath = dir_.Write("month.csv", Bytes(month.begin(), month.end())).string();

  const Outcome summary = RunCommand({"summary", weekPath, small_, monthPath, small_});
  EXPECT_EQ(summary.code, 0);
  EXPECT_EQ(summary.err, "");
  for (const char* line : {"files read: 4 of 4\n", "export lines read: 5\nexport frames: 3\n",
                           // heard per station: month's three lines name none
                           "  no station: 3\n  station \"A: st-1\": 2\nduplicates dropped: 2\n",
                           "frames: 22\n", "  type 3: 5 (AISTECHSAT-2: 3, LUME-1: 2)\n"}) {
    EXPECT_NE(summary.out.find(line), std::string::npos) << line << summary.out;
  }

  // The exports' beacons come after the last file, oldest first, each from its file.
  const std::vector<json> beacons =
      JsonLines(RunCommand({"json", weekPath, small_, monthPath}).out);
  ASSERT_EQ(beacons.size(), 7u);
  const std::vector<std::tuple<std::string, int, std::string>> tail = {
      {monthPath, 4, ""}, {weekPath, 1, "A: st-1"}, {weekPath, 3, "A: st-1"}};
  for (std::size_t i = 0; i < tail.size(); ++i) {
    const json& b = beacons[4 + i];
    EXPECT_EQ(b.at("file"), std::get<0>(tail[i])) << b;
    EXPECT_EQ(b.at("type"), std::get<1>(tail[i])) << b;
    if (std::get<2>(tail[i]).empty()) {
      EXPECT_FALSE(b.contains("station")) << b;
    } else {
      EXPECT_EQ(b.at("station"), std::get<2>(tail[i])) << b;
    }
  }
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(beacons[i].at("file"), small_);
    EXPECT_FALSE(beacons[i].contains("station"));
  }
}

// A file with nothing usable in it is named with a note; it is no failure.
TEST_F(Cli, FilesWithNothingUsableAreNamed) {
  const std::string text = dir_.Write("notes.txt", Text("no frames here\n")).string();
  const std::string empty = dir_.Write("empty.kss", {}).string();
  const Outcome r = RunCommand({"summary", text, small_, empty});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.err, "kestrova-cli: " + text +
                       ": is text, but neither a SatNOGS export nor KISS frames: nothing read\n"
                       "kestrova-cli: " +
                       empty + ": is empty: nothing read\n");
  EXPECT_EQ(r.out.find("files read: 3 of 3\nframes: 8\n"), 0u) << r.out;
}

// Many bad lines: the first 20 by number, then how many more.
TEST_F(Cli, SatnogsBadLinesAreCounted) {
  std::string text;
  for (int i = 0; i < 25; ++i) text += ExportOf({{"2021-03-28 02:05:00", Hex("00 41 42")}});
  for (int i = 0; i < 25; ++i) text += "2021-13-01 00:00:00|00\n";  // no month 13
  const std::string path = dir_.Write("bad.csv", Bytes(text.begin(), text.end())).string();
  const Outcome r = RunCommand({"summary", path});
  EXPECT_EQ(r.code, 0);
  const std::vector<std::string> messages = test::SplitLf(r.err);
  ASSERT_EQ(messages.size(), 22u) << r.err;
  EXPECT_EQ(messages[0], "kestrova-cli: " + path + ": line 26 skipped: not TIMESTAMP|HEX");
  EXPECT_EQ(messages[19], "kestrova-cli: " + path + ": line 45 skipped: not TIMESTAMP|HEX");
  EXPECT_EQ(messages[20], "kestrova-cli: " + path + ": 5 more lines skipped");
}

// A table Kestrova wrote is refused, never decoded as frames.
TEST_F(Cli, OwnCsvIsRefused) {
  const std::string table = (dir_.path() / "pass.csv").string();
  ASSERT_EQ(RunCommand({"csv", "-o", table, small_}).code, 0);
  for (const char* command : {"summary", "json", "csv", "kiss"}) {
    const Outcome r = RunCommand({command, table});
    EXPECT_EQ(r.code, 1) << command;
    EXPECT_NE(r.err.find(table + ": is a table written by Kestrova"), std::string::npos)
        << command << ": " << r.err;
  }
  EXPECT_NE(RunCommand({"summary", table}).out.find("beacons: 0\n"), std::string::npos);
}

TEST_F(Cli, Log) {
  const Outcome r = RunCommand({"log", small_});
  EXPECT_EQ(r.code, 0);
  const std::vector<std::string> lines = test::SplitLf(r.out);
  ASSERT_EQ(lines.size(), 12u) << r.out;
  EXPECT_EQ(lines[0], "[debug]");
  EXPECT_EQ(lines[1].substr(0, 28), "2019-02-12 10:19:46 | 155 | ");
  EXPECT_EQ(lines[1].size(), 28u + 2 * 155);
  EXPECT_EQ(lines[2].substr(0, 28), "2019-02-12 10:19:47 | 105 | ");
  EXPECT_EQ(lines[3].substr(0, 28), "2019-02-12 10:19:47 | 105 | ");
  EXPECT_EQ(lines[4].substr(0, 28), "2019-02-12 10:19:47 | 123 | ");
  const std::string payloadHex = "000389A8411F7FFF2000" + Repeat("5A", 193);
  EXPECT_EQ(lines[5], "2019-02-12 10:19:47 | 203 | " + payloadHex);
  EXPECT_EQ(lines[6], "2019-02-12 10:19:47 | 002 | 0041");
  EXPECT_EQ(lines[7], "[payload hex]");
  EXPECT_EQ(lines[8], payloadHex);
  EXPECT_EQ(lines[9], "[payload text]");
  // Windows-1252 to UTF-8: 89 is U+2030, A8 U+00A8, FF U+00FF; 7F stays.
  EXPECT_EQ(lines[10],
            "..\xE2\x80\xB0\xC2\xA8"
            "A.\x7F\xC3\xBF ." +
                std::string(193, 'Z'));
  EXPECT_EQ(lines[11], "");

  // Without payload frames the two payload sections are empty.
  const std::string plain = dir_.Write("plain.kss", test::Kiss({Hex("00 41 42")})).string();
  EXPECT_EQ(RunCommand({"log", plain}).out,
            "[debug]\n | 002 | 0041\n[payload hex]\n[payload text]\n");
}

TEST_F(Cli, UsageErrors) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"decode", small_},
      {"summary"},
      {"csv"},
      {"csv", "--type", "6", small_},
      {"csv", "--type", "0", small_},
      {"csv", "--type", "3x", small_},
      {"csv", "--type"},
      {"csv", "-o"},
      {"tlm", "--record", "0", small_},
      {"tlm", "--record", "1001", small_},
      {"summary", "--type", "3", small_},  // --type belongs to csv
      {"json", "-o", "x.json", small_},    // so does -o, with tlm
      {"log", "--bogus", small_},
      {"json", "--plain", small_},  // --plain belongs to csv
      {"csv", "--plain=yes", small_},
      {"csv", "--json", small_},  // --json to parameters
      {"parameters", small_},     // which reads no file
  };
  for (const auto& args : cases) {
    const Outcome r = RunCommand(args);
    std::string joined;
    for (const std::string& a : args) joined += a + " ";
    EXPECT_EQ(r.code, 2) << joined;
    EXPECT_EQ(r.out, "") << joined;
    EXPECT_NE(r.err.find("--help"), std::string::npos) << joined;
  }
}

TEST_F(Cli, HelpVersionAndUnwritableOutput) {
  const Outcome help = RunCommand({"--help"});
  EXPECT_EQ(help.code, 0);
  EXPECT_EQ(help.out.find("Usage: kestrova-cli"), 0u);
  EXPECT_EQ(RunCommand({"csv", "-h"}).code, 0);
  const Outcome version = RunCommand({"--version"});
  EXPECT_EQ(version.code, 0);
  EXPECT_EQ(version.out, std::string("kestrova-cli ") + KESTROVA_VERSION + "\n");

  // Every command that writes a file fails on output it cannot write, naming the path and
  // the system's reason.
  struct Unwritable {
    std::string path;
    const char* reason;
  };
  std::vector<Unwritable> outputs = {
      {(dir_.path() / "no such folder" / "out").string(), "No such file or directory"},
      {dir_.path().string(), "Is a directory"}};
  if (std::filesystem::exists("/dev/full")) outputs.push_back({"/dev/full", "No space left"});
  for (const char* command : {"csv", "tlm", "kiss"}) {
    for (const Unwritable& output : outputs) {
      const Outcome r = RunCommand({command, "-o", output.path, small_});
      EXPECT_EQ(r.code, 1) << command << " -o " << output.path;
      EXPECT_NE(r.err.find(output.path + ": " + output.reason), std::string::npos)
          << command << ": " << r.err;
    }
  }
  EXPECT_TRUE(std::filesystem::is_directory(dir_.path()));
}

}  // namespace
}  // namespace kestrova
