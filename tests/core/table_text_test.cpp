// SPDX-License-Identifier: GPL-3.0-or-later
// The bytes of the CSV table and the TLM file, and the names of exported files.
#include "export/table_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "expected_captions.h"
#include "test_support.h"

namespace kestrova {
namespace {

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

std::string ExpectedHeader() {
  std::string h = "time;";
  for (std::string_view c : test::kExpectedCaptions) {
    h += c;
    h += ';';
  }
  return h + "\r\n";
}

TEST(CsvText, HeaderLine) {
  const std::string header = CsvHeaderLine();
  EXPECT_EQ(header, ExpectedHeader());
  EXPECT_EQ(header.substr(0, 37), "time;Boot Cause;Boot Count;OBC Clock;");
  EXPECT_EQ(header.substr(header.size() - 15), ";TTC Temp PA;\r\n");
  EXPECT_EQ(std::count(header.begin(), header.end(), ';'), 188);
  // No store: the header alone.
  EXPECT_EQ(BuildCsv({}, '.'), ExpectedHeader());
}

TelemetryRecord Type3Record(const std::string& rx) {
  TelemetryRecord r;
  r.RxTimestamp = rx;
  r.SpacecraftId = 65;      // not written
  r.ObcTimestamp = "7.50";  // not written
  r.Values[93] = 1;
  r.Values[100] = 25.3;
  r.Values[109] = -100 * 0.1;
  r.Values[112] = 632912;
  r.Values[120] = 218 * 0.1;
  r.Values[125] = 3120391459.0;
  r.Values[126] = 6;
  return r;
}

// Parameters 0-92 and 127-186 are 0 in a type-3 record.
std::string Type3Line(const std::string& rx, const std::string& v100, const std::string& v120) {
  return rx + ";" + Repeat("0;", 93) + "1;" + Repeat("0;", 6) + v100 + ";" + Repeat("0;", 8) +
         "-10;" + Repeat("0;", 2) + "632912;" + Repeat("0;", 7) + v120 + ";" + Repeat("0;", 4) +
         "3120391459;6;" + Repeat("0;", 60) + "\r\n";
}

TEST(CsvText, RecordLines) {
  const std::vector<TelemetryRecord> records = {Type3Record("2019-02-12 10:19:47"), Type3Record(""),
                                                Type3Record("2019-02-11 \xE9")};
  const std::string csv = BuildCsv(records, '.');
  EXPECT_EQ(csv, ExpectedHeader() + Type3Line("2019-02-12 10:19:47", "25.3", "21.8") +
                     Type3Line("", "25.3", "21.8") + Type3Line("2019-02-11 \xE9", "25.3", "21.8"));
  const std::string comma = BuildCsv(records, ',');
  EXPECT_EQ(comma, ExpectedHeader() + Type3Line("2019-02-12 10:19:47", "25,3", "21,8") +
                       Type3Line("", "25,3", "21,8") +
                       Type3Line("2019-02-11 \xE9", "25,3", "21,8"));
  for (const std::string& line : test::SplitCrLf(csv)) {
    if (line.empty()) continue;  // after the last CR LF
    EXPECT_EQ(std::count(line.begin(), line.end(), ';'), 188);
    EXPECT_EQ(line.find('\n'), std::string::npos);
  }
}

TEST(CsvText, SpecialValues) {
  TelemetryRecord r;
  r.Values[0] = std::numeric_limits<double>::quiet_NaN();
  r.Values[1] = std::numeric_limits<double>::infinity();
  r.Values[186] = 1e15;
  std::string line;
  AppendCsvRecordLine(line, r, '.');
  EXPECT_EQ(line, ";NaN;Infinity;" + Repeat("0;", 184) + "1E+15;\r\n");
}

TEST(TlmText, Lines) {
  std::vector<std::string> texts(187);
  texts[0] = "";
  texts[1] = "17";
  texts[3] = "12";
  texts[4] = "1";
  texts[6] = "51.50";
  texts[27] = "85";
  texts[163] = "0";
  texts[186] = "\xB0";
  const std::string tlm = BuildTlm(texts);
  const std::vector<std::string> lines = test::SplitCrLf(tlm);
  ASSERT_EQ(lines.size(), 191u);  // 190 lines, each ending in CR LF
  EXPECT_EQ(lines[190], "");
  EXPECT_NE(lines[0].find("Kestrova"), std::string::npos);
  EXPECT_EQ(lines[1], std::string(67, '='));
  EXPECT_EQ(lines[2], "");

  struct Case {
    int index;
    const char* line;
  };
  const Case cases[] = {
      {0, "Boot Cause        :  "},  // empty value box, no unit
      {1, "Boot Count        : 17 "},
      {3, "Curr Flash        : 12 mA"},
      {4, "Filesystem Mounted: 1 "},  // exactly 18 characters: no blank before ": "
      {6, "Temperature A     : 51.50 C"},
      {27, "OP TR Connection active: 85 "},  // longer than 18: written whole
      {28, "Output OFF delta #0:  ms"},
      {163, "not used          : 0 "},
      {186, "TTC Temp PA       : \xB0 C"},
  };
  for (const Case& c : cases) EXPECT_EQ(lines[static_cast<std::size_t>(c.index) + 3], c.line);
  EXPECT_EQ(lines[6].size(), 25u);
  EXPECT_EQ(lines[4].size(), 23u);

  // Every parameter line starts with its caption, padded to 18 when shorter.
  for (std::size_t i = 0; i < 187; ++i) {
    std::string caption(test::kExpectedCaptions[i]);
    if (caption.size() < 18) caption.resize(18, ' ');
    EXPECT_EQ(lines[i + 3].substr(0, caption.size() + 2), caption + ": ") << i;
    EXPECT_EQ(lines[i + 3].find('\n'), std::string::npos);
    EXPECT_EQ(lines[i + 3].find('\r'), std::string::npos);
  }
  EXPECT_EQ(BuildTlm(texts), tlm);  // the same texts, the same file
}

TEST(ExportPath, CutsTheFileNameAtItsFirstDot) {
  struct Case {
    const char* input;
    const char* extension;
    const char* expected;
  };
  const Case cases[] = {
      {"/data/pass1.kss", "tlm", "/data/pass1.tlm"},
      {"/data/pass1.kss", "csv", "/data/pass1.csv"},
      {"/data/pass.2019-01-05.kss", "tlm", "/data/pass.tlm"},
      {"/home/jo/sat.data/pass1.kss", "tlm", "/home/jo/sat.data/pass1.tlm"},
      {"/home/jo/sat.data/pass1", "csv", "/home/jo/sat.data/pass1.csv"},  // no dot in the name
      {"/data/noext", "tlm", "/data/noext.tlm"},
      {"pass1.kss", "tlm", "pass1.tlm"},
      {"./pass1.kss", "csv", "./pass1.csv"},
      {"/d/pass \xC3\xA9 1.kss", "tlm", "/d/pass \xC3\xA9 1.tlm"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExportPathFor(c.input, c.extension), c.expected) << c.input;
  }
}

}  // namespace
}  // namespace kestrova
