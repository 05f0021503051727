// SPDX-License-Identifier: GPL-3.0-or-later
// The five beacon layouts, checked against hand-written frames. Every expected value below
// was worked out by hand from the bytes next to it; nothing is read from the layout tables.
#include "telemetry/beacon_layouts.h"

#include <gtest/gtest.h>

#include <clocale>
#include <set>
#include <string>
#include <vector>

#include "telemetry/decoder_state.h"
#include "test_support.h"

namespace kestrova {
namespace {

using test::Bytes;
using test::Hex;

struct Placement {
  int offset;  // frame offset of the first byte
  const char* hex;
};

struct Expected {
  int index;
  double value;
};

// A frame buffer with the header of `type` and the body bytes placed as listed. The
// placements must follow each other without gap, so the hand-written bytes cannot drift.
FrameBuffer BeaconBuffer(int type, const std::vector<Placement>& body, int lastOffset,
                         const std::string& header) {
  Bytes frame = Hex(header);
  EXPECT_EQ(frame.size(), 31u);
  for (const Placement& p : body) {
    EXPECT_EQ(static_cast<int>(frame.size()), p.offset)
        << "type " << type << " gap before " << p.hex;
    const Bytes b = Hex(p.hex);
    frame.insert(frame.end(), b.begin(), b.end());
  }
  EXPECT_EQ(static_cast<int>(frame.size()), lastOffset + 1) << "type " << type;
  return test::BufferWith(frame);
}

// A frame length that reaches past every layout and is no beacon's own length.
constexpr std::int64_t kLongFrame = 200;

// Decodes the buffer, holding a frame of `frameLength` bytes after the command byte, through
// the decoder of `type` into a fresh state's store.
TelemetryRecord DecodeOne(int type, const FrameBuffer& buffer, const std::string& rx = "",
                          std::int64_t frameLength = kLongFrame) {
  DecoderState state;
  state.frameBuffer = buffer;
  state.CurrentRxTimestamp = rx;
  switch (type) {
    case 1:
      DecodeBeaconType1(state, frameLength);
      break;
    case 2:
      DecodeBeaconType2(state, frameLength);
      break;
    case 3:
      DecodeBeaconType3(state, frameLength);
      break;
    case 4:
      DecodeBeaconType4(state, frameLength);
      break;
    case 5:
      DecodeBeaconType5(state, frameLength);
      break;
  }
  EXPECT_EQ(state.Store(type).Count(), 1);
  for (int t = 1; t <= 5; ++t) {
    if (t != type) {
      EXPECT_EQ(state.Store(t).Count(), 0) << "type " << type << " touched store " << t;
    }
  }
  return *state.Store(type).Slot(1);
}

// Every value of the beacon type is listed exactly once and matches; all others are 0.
void ExpectValues(int type, const TelemetryRecord& r, const std::vector<Expected>& expected) {
  const ParameterRange g = ParameterRangeOf(type);
  std::set<int> listed;
  for (const Expected& e : expected) {
    EXPECT_TRUE(listed.insert(e.index).second) << "listed twice: " << e.index;
    EXPECT_EQ(r.Values[static_cast<std::size_t>(e.index)], e.value)
        << "type " << type << " parameter " << e.index << " (" << Parameter(e.index).caption << ")";
  }
  EXPECT_EQ(static_cast<int>(listed.size()), g.last - g.first + 1) << "type " << type;
  for (int i = 0; i < kParameterCount; ++i) {
    if (i < g.first || i > g.last) {
      EXPECT_EQ(r.Values[static_cast<std::size_t>(i)], 0.0) << "type " << type << " wrote " << i;
    }
  }
}

class BeaconLayouts : public ::testing::Test {
 protected:
  void SetUp() override { std::setlocale(LC_ALL, "C"); }
};

TEST_F(BeaconLayouts, Type1OnBoardComputer) {
  const std::vector<Placement> body = {
      {31, "01020304"},           // Boot Cause
      {35, "FFFE"},               // Boot Count
      {37, "3B9ACA00"},           // OBC Clock: 1000000000 s = 2001-09-09 01:46:40
      {41, "0010"},               // Curr Flash
      {43, "FE"},                 // Filesystem Mounted
      {44, "010203"},             // RAM Image 44-45, Temperature A 45-46
      {47, "FF9C"},               // Temperature B
      {49, "FFFFFFFF"},           // OBC ticks
      {53, "41BB3333"},           // Magnetic Field X
      {57, "3FC00000"},           // Magnetic Field Y
      {61, "C1200000"},           // Magnetic Field Z
      {65, "80000000"},           // OBC Free Memory
      {69, "00000400"},           // OBC Free Buffer
      {73, "00015180"},           // OBC Uptime
      {77, "BF800000"},           // Gyro X
      {81, "40490FDB"},           // Gyro Y
      {85, "3E800000"},           // Gyro Z
      {89, "41BC0000"},           // Gyro Temperature
      {93, "0000000100000000"},   // Flash Total
      {101, "FFFFFFFFFFFFFF00"},  // Flash Used
      {109, "0180000000000009"},  // Flash Free
      {117, "80"},                // GPIO Test
      {118, "01"},                // GPIO SW
      {119, "02"},                // GPIO Power
      {120, "03"},                // OM State
      {121,
       "4142E944"  // version text: A B e-acute D, then 28 NULs
       "00000000000000000000000000000000000000000000000000000000"},
      {153, "AA"},  // OP TR Connection
      {154, "55"},  // OP TR Connection active
  };
  const TelemetryRecord r =
      DecodeOne(1, BeaconBuffer(1, body, 154, test::HeaderHex(1)), "2019-02-12 10:19:47");
  ExpectValues(1, r,
               {
                   {0, 16909060},
                   {1, 65534},
                   {2, 1000000000},
                   {3, 16},
                   {4, 254},
                   {5, 258},         // 0x0102: two bytes, not the byte at 44 alone
                   {6, 515 * 0.1},   // 0x0203, sharing byte 45 with RAM Image
                   {7, -100 * 0.1},  // signed
                   {8, 4294967295.0},
                   {9, 23.399999618530273},  // the single nearest 23.4, widened exactly
                   {10, 1.5},
                   {11, -10},
                   {12, 2147483648.0},
                   {13, 1024},
                   {14, 86400},
                   {15, -1},
                   {16, 3.1415927410125732},
                   {17, 0.25},
                   {18, 23.5},
                   {19, 4294967296.0},
                   {20, -256},
                   {21, 108086391056891904.0},  // 2^56 + 2^55: rounded step by step
                   {22, 128},
                   {23, 1},
                   {24, 2},
                   {25, 3},
                   {26, 170},
                   {27, 85},
               });
  EXPECT_EQ(r.SpacecraftId, 65);
  EXPECT_EQ(r.RxTimestamp, "2019-02-12 10:19:47");
  EXPECT_EQ(r.ObcTimestamp, "09/09/01 01:46:40");
  EXPECT_EQ(r.SwVersion, std::string("AB\xE9"
                                     "D") +
                             std::string(28, '\0'));
  EXPECT_EQ(r.SwVersion.size(), 32u);
}

TEST_F(BeaconLayouts, Type1OnBoardTime) {
  struct Case {
    const char* clockHex;  // offsets 37-40
    double seconds;
    const char* text;  // C locale: MM/DD/YY, and HH:MM:SS unless it is midnight
  };
  const Case cases[] = {
      {"00000000", 0, "01/01/70"},
      {"00015180", 86400, "01/02/70"},
      {"38BB0C00", 951782400, "02/29/00"},
      {"5C629DC1", 1549966785, "02/12/19 10:19:45"},
      {"80000000", 2147483648.0, "01/19/38 03:14:08"},
      {"FFFFFFFF", 4294967295.0, "02/07/06 06:28:15"},  // 2106
  };
  for (const Case& c : cases) {
    FrameBuffer b = test::BufferWith(Hex(test::HeaderHex(1)));
    const Bytes clock = Hex(c.clockHex);
    std::copy(clock.begin(), clock.end(), b.begin() + 37);
    const TelemetryRecord r = DecodeOne(1, b);
    EXPECT_EQ(r.ObcTimestamp, c.text) << c.clockHex;
    EXPECT_EQ(r.Values[2], c.seconds) << c.clockHex;
    // Version bytes that are all zero still make 32 characters.
    EXPECT_EQ(r.SwVersion, std::string(32, '\0'));
  }
}

TEST_F(BeaconLayouts, Type2PowerSystem) {
  const std::vector<Placement> body = {
      {31, "001C001D001E001F0020002100220023"},  // Output OFF delta #0-#7
      {47,
       "0024002500260027"
       "00280029002A8000"},               // Output On delta #0-#7
      {63, "2C2D2E"},                     // WDG CSP pings left #0, #1, Boot Cause
      {66, "0102"},                       // Sun Current
      {68, "003000310032"},               // Current In #0-#2
      {74, "003300340035003600370038"},   // Current Out #0-#5
      {86, "0039"},                       // Current System
      {88, "FF9C003B003C003D003E003F"},   // Temperature #0-#5: signed
      {100, "4041"},                      // Battery Mode, PPT Mode
      {102, "00010042"},                  // Boot Counter
      {106, "004300440045004600470048"},  // Latchup #0-#5
      {118,
       "00000049"
       "0000004A"},               // Counter WDT CSP #0, #1
      {126, "FFFFFFFF"},          // Counter WDT GND
      {130, "0000004C"},          // Counter WDT I2C
      {134, "4D4E4F5051525354"},  // Output #0-#7
      {142,
       "00000055"
       "00000056"},   // WDT GND / I2C Time left
      {150, "2069"},  // Battery Voltage
      {152,
       "0058"
       "0059"
       "005A"},       // Voltage VBoost #0-#2
      {158, "5BFF"},  // WDT CSPC #0, #1
  };
  const TelemetryRecord r =
      DecodeOne(2, BeaconBuffer(2, body, 159, test::HeaderHex(2, "0410", "0007", "00000005")));
  std::vector<Expected> e;
  for (int k = 28; k <= 42; ++k) e.push_back({k, double(k)});
  e.push_back({43, 32768});  // offsets 61-62, unsigned
  e.push_back({44, 44});
  e.push_back({45, 45});
  e.push_back({46, 46});
  e.push_back({47, 258});  // offsets 66-67, right after the three single bytes
  for (int k = 48; k <= 57; ++k) e.push_back({k, double(k)});
  e.push_back({58, -100});  // two's complement, unscaled, unlike the type-1 temperatures
  for (int k = 59; k <= 65; ++k) e.push_back({k, double(k)});
  e.push_back({66, 65602});  // 0x00010042
  for (int k = 67; k <= 74; ++k) e.push_back({k, double(k)});
  e.push_back({75, 4294967295.0});
  for (int k = 76; k <= 86; ++k) e.push_back({k, double(k)});
  e.push_back({87, 8297});
  for (int k = 88; k <= 91; ++k) e.push_back({k, double(k)});
  e.push_back({92, 255});
  ExpectValues(2, r, e);
  EXPECT_EQ(r.SpacecraftId, 65);
  EXPECT_EQ(r.ObcTimestamp, "7.5");
  EXPECT_EQ(r.SwVersion, "");
}

TEST_F(BeaconLayouts, Type3AntennasAndRadio) {
  const std::vector<Placement> body = {
      {31, "0102030104"},  // GSSB NX: reboots, state, antenna, attempts 0x0104
      {36, "0506070108"},  // GSSB NY
      {41, "090A0B010C"},  // GSSB PX
      {46, "0D0E0FFFFF"},  // GSSB PY
      {51, "FF9C"},        // TTC TEMBRD: signed, x 0.1
      {53, "8000"},        // TTC Last RFERR
      {55, "FF9E"},        // TTC Last RSSI
      {57,
       "00000070"
       "00000071"
       "00000072"
       "00000073"},
      {73,
       "00000074"
       "00000075"
       "00000076"
       "80000000"},
      {89, "00DA"},       // TTC TEMP A
      {91, "00000079"},   // TTC Boot Cause
      {95, "FFA0"},       // TTC BGND RSSI
      {97, "7B"},         // TTC ACTIVE CONF
      {98, "007C"},       // TTC Boot Count
      {100, "B9FD6523"},  // TTC Last Contact
      {104, "7E"},        // TTC TX Duty
  };
  const TelemetryRecord r =
      DecodeOne(3, BeaconBuffer(3, body, 104, test::HeaderHex(3, "C01F", "FFFF", "FFFFFFFF")));
  ExpectValues(3, r,
               {
                   {93, 1},          {94, 2},           {95, 3},
                   {96, 260},        {97, 5},           {98, 6},
                   {99, 7},          {100, 264},        {101, 9},
                   {102, 10},        {103, 11},         {104, 268},
                   {105, 13},        {106, 14},         {107, 15},
                   {108, 65535},     {109, -100 * 0.1}, {110, -32768},
                   {111, -98},       {112, 112},        {113, 113},
                   {114, 114},       {115, 115},        {116, 116},
                   {117, 117},       {118, 118},        {119, 2147483648.0},
                   {120, 218 * 0.1}, {121, 121},        {122, -96},
                   {123, 123},       {124, 124},        {125, 3120391459.0},
                   {126, 126},
               });
  EXPECT_EQ(r.SpacecraftId, 1);  // 0xC01F: only bits 13 to 4 count
  EXPECT_EQ(r.ObcTimestamp, "65535.4294967295");
}

TEST_F(BeaconLayouts, Type4AttitudeControl) {
  const std::vector<Placement> body = {
      {31, "01"},  // Ext MagField Valid
      {32,
       "41BB3333"
       "3FC00000"
       "C3010000"},  // Ext MagField X, Y, Z
      {44,
       "40000000"
       "40400000"
       "40800000"},  // GPS Position Dev X, Y, Z (first triple)
      {56,
       "40A00000"
       "40C00000"
       "40E00000"},  // GPS Position Dev X, Y, Z (second triple)
      {68, "80"},    // GPS Valid: unsigned
      {69, "FF"},    // Gyro Valid: unsigned
      {70,
       "41000000"
       "41100000"
       "41200000"},  // Gyro X, Y, Z
      {82,
       "41300000"
       "41400000"
       "41500000"},                   // MagField X, Y, Z
      {94, "FE"},                     // MagFiled valid: unsigned
      {95, "80FF7F01"},               // Status RUN, ACS, ADS, Ephem Mode: signed
      {99, "FF"},                     // Bdot Detumbling: unsigned
      {100, "00000097"},              // Boot Cause
      {104, "0098"},                  // Boot Count
      {106, "0099009A009B009CFFFF"},  // Current GSSB #1, #2, PWM, GPS, WDE
  };
  const TelemetryRecord r =
      DecodeOne(4, BeaconBuffer(4, body, 115, test::HeaderHex(4, "FFFF", "0000", "00000000")));
  ExpectValues(4, r,
               {
                   {127, 1},     {128, 23.399999618530273},
                   {129, 1.5},   {130, -129},
                   {131, 2},     {132, 3},
                   {133, 4},     {134, 5},
                   {135, 6},     {136, 7},
                   {137, 128},   {138, 255},
                   {139, 8},     {140, 9},
                   {141, 10},    {142, 11},
                   {143, 12},    {144, 13},
                   {145, 254},   {146, -128},
                   {147, -1},    {148, 127},
                   {149, 1},     {150, 255},
                   {151, 151},   {152, 152},
                   {153, 153},   {154, 154},
                   {155, 155},   {156, 156},
                   {157, 65535},
               });
  EXPECT_EQ(r.SpacecraftId, 1023);
  EXPECT_EQ(r.ObcTimestamp, "0.0");
}

TEST_F(BeaconLayouts, Type5Temperatures) {
  const std::vector<Placement> body = {
      {31,
       "41600000"
       "41000000"
       "41500000"
       "437F0000"
       "42500000"},      // Sun Sensor X+ .. Z+
      {51, "3F800000"},  // not used
      {55, "413C0000"},  // Ext Magn Temp 32
      {59,
       "416C0000"
       "41894000"
       "414A0000"
       "4208E000"
       "416E0000"},  // FSS X+ .. Z+
      {79,
       "40000000"
       "40400000"
       "40800000"},      // not used x 3
      {91, "C1200000"},  // Gyro Temp 32
      {95,
       "012C"
       "FF9C"},                          // AOCS Temperature A, B: signed, x 0.1
      {99, "000D000EFFFF000C00080009"},  // EPS Temperature #0-#5: signed
      {111,
       "0092"
       "8000"},           // OBC Temperature A, B: signed, x 0.1
      {115, "417BAE14"},  // OBC Gyro Temp
      {119,
       "FF9C"
       "0190"},  // TTC Temp BRD, PA: signed, x 0.1
  };
  const TelemetryRecord r =
      DecodeOne(5, BeaconBuffer(5, body, 122, test::HeaderHex(5, "0010", "4613", "02376E3D")));
  ExpectValues(5, r,
               {
                   {158, 14},
                   {159, 8},
                   {160, 13},
                   {161, 255},
                   {162, 52},
                   {163, 1},  // captioned "not used", decoded all the same
                   {164, 11.75},
                   {165, 14.75},
                   {166, 17.15625},
                   {167, 12.625},
                   {168, 34.21875},
                   {169, 14.875},
                   {170, 2},
                   {171, 3},
                   {172, 4},
                   {173, -10},
                   {174, 300 * 0.1},
                   {175, -100 * 0.1},  // -10, not 6543.6
                   {176, 13},
                   {177, 14},
                   {178, -1},
                   {179, 12},
                   {180, 8},
                   {181, 9},
                   {182, 146 * 0.1},
                   {183, -32768 * 0.1},
                   {184, 15.729999542236328},
                   {185, -100 * 0.1},
                   {186, 400 * 0.1},
               });
  EXPECT_EQ(r.SpacecraftId, 1);
  EXPECT_EQ(r.ObcTimestamp, "17939.37187133");
}

// AISTECHSAT-2's type-1 beacon is 157 bytes with a 27-byte version field; the two fields
// after it follow it there. Every other length reads them where LUME-1's 162 bytes have them.
TEST_F(BeaconLayouts, Type1FieldsAfterTheVersionFollowItsLength) {
  FrameBuffer b = test::BufferWith(Hex(test::HeaderHex(1)));
  const Bytes tail =
      Hex("763300"                                            // 121-123: "v3" and a NUL
          "000000000000000000000000000000000000000000000000"  // 124-147
          "0AFF"                                              // 148-149
          "1234"                                              // 150-151
          "5678");                                            // 152-153
  std::copy(tail.begin(), tail.end(), b.begin() + kSwVersionOffset);
  b[154] = 0x9A;
  b[31] = 0x7F;  // Boot Cause, read alike whatever the length
  struct Case {
    std::int64_t frameLength;
    double connection, active;  // parameters 26 and 27
    std::size_t versionLength;
  };
  const Case cases[] = {
      {157, 0x0A, 0xFF, 27}, {162, 0x78, 0x9A, 32},        {156, 0x78, 0x9A, 32},
      {158, 0x78, 0x9A, 32}, {kLongFrame, 0x78, 0x9A, 32}, {40, 0x78, 0x9A, 32},
  };
  for (const Case& c : cases) {
    const TelemetryRecord r = DecodeOne(1, b, "", c.frameLength);
    EXPECT_EQ(r.Values[26], c.connection) << c.frameLength;
    EXPECT_EQ(r.Values[27], c.active) << c.frameLength;
    // 27 bytes: the text and its NULs; 32: also the two fields and the tail of the short one.
    const std::string version = std::string("v3\0", 3) + std::string(24, '\0');
    EXPECT_EQ(r.SwVersion, c.versionLength == 27 ? version : version + "\x0A\xFF\x12\x34\x56")
        << c.frameLength;
    EXPECT_EQ(r.Values[0], 0x7F000000) << c.frameLength;
  }
}

// The offset every parameter is read from, for the history of single frames.
TEST_F(BeaconLayouts, FieldOffsetFollowsTheFrameLength) {
  for (const std::int64_t length : {0, 31, 156, 157, 158, 162, 167, 513}) {
    for (int i = 0; i < kParameterCount; ++i) {
      const LayoutRow* row = LayoutRowOf(i);
      ASSERT_NE(row, nullptr) << i;
      EXPECT_EQ(row->index, i);
      const bool moves = length == 157 && (i == 26 || i == 27);
      EXPECT_EQ(FieldOffset(i, length), moves ? row->offset - 5 : row->offset)
          << i << " in " << length;
    }
  }
  EXPECT_EQ(FieldOffset(26, 157), 148);
  EXPECT_EQ(FieldOffset(27, 157), 149);
  EXPECT_EQ(FieldOffset(26, 162), 153);
  EXPECT_EQ(FieldOffset(27, 162), 154);
  EXPECT_EQ(FieldOffset(25, 157), 120);  // OM State, before the version text
  EXPECT_EQ(FieldOffset(87, 157), 150);  // a type-2 field past 148 stays
  EXPECT_EQ(FieldOffset(-1, 157), -1);
  EXPECT_EQ(FieldOffset(kParameterCount, 157), -1);
  EXPECT_EQ(LayoutRowOf(-1), nullptr);
  EXPECT_EQ(LayoutRowOf(kParameterCount), nullptr);
}

TEST_F(BeaconLayouts, SpacecraftIdIsBits13To4) {
  struct Case {
    const char* word;
    int id;
  };
  const Case cases[] = {{"0010", 1},    {"0410", 65}, {"C01F", 1}, {"0411", 65},
                        {"FFFF", 1023}, {"000F", 0},  {"4000", 0}, {"3FF0", 1023}};
  for (const Case& c : cases) {
    const FrameBuffer b = test::BufferWith(Hex(test::HeaderHex(2, c.word)));
    EXPECT_EQ(SpacecraftIdOf(b), c.id) << c.word;
    EXPECT_EQ(DecodeOne(2, b).SpacecraftId, c.id) << c.word;
  }
  EXPECT_EQ(SpacecraftName(1), "AISTECHSAT-2");
  EXPECT_EQ(SpacecraftName(65), "LUME-1");
  EXPECT_EQ(SpacecraftName(2), "");
}

TEST_F(BeaconLayouts, OnBoardTimeOfTypes2To5IsDayDotMilliseconds) {
  struct Case {
    const char* day;
    const char* milliseconds;
    const char* text;
  };
  const Case cases[] = {
      {"0007", "00000005", "7.5"},  // not padded
      {"0007", "00000032", "7.50"},
      {"0000", "00000000", "0.0"},
      {"FFFF", "FFFFFFFF", "65535.4294967295"},
      {"4613", "02376E3D", "17939.37187133"},
  };
  for (int type = 2; type <= 5; ++type) {
    for (const Case& c : cases) {
      const FrameBuffer b =
          test::BufferWith(Hex(test::HeaderHex(type, "0411", c.day, c.milliseconds)));
      EXPECT_EQ(DecodeOne(type, b).ObcTimestamp, c.text) << "type " << type;
    }
  }
}

// The on-board time in data tools' form: type 1's clock counts whole seconds, so its text
// has none; the header of the others counts milliseconds.
TEST_F(BeaconLayouts, OnBoardTimeUtcFollowsTheTypesClock) {
  FrameBuffer b1 = test::BufferWith(Hex(test::HeaderHex(1, "0411", "4613", "02376E3D")));
  const Bytes clock = Hex("5C629DC1");  // 1549966785 s
  std::copy(clock.begin(), clock.end(), b1.begin() + 37);
  const TelemetryRecord t1 = DecodeOne(1, b1);
  EXPECT_EQ(t1.ObcTimeMs, 1549966785000);
  EXPECT_EQ(ObcTimeUtcText(1, t1.ObcTimeMs), "2019-02-12T10:19:45Z");
  EXPECT_EQ(ObcClockOf(1), ObcClock::kUnixSeconds);
  EXPECT_TRUE(HasSwVersion(1));
  for (int type = 2; type <= kBeaconTypeCount; ++type) {
    // Day 17939 and 37187133 ms: 2019-02-12 10:19:47.133.
    const TelemetryRecord r =
        DecodeOne(type, test::BufferWith(Hex(test::HeaderHex(type, "0411", "4613", "02376E3D"))));
    EXPECT_EQ(r.ObcTimeMs, 1549966787133) << "type " << type;
    EXPECT_EQ(ObcTimeUtcText(type, r.ObcTimeMs), "2019-02-12T10:19:47.133Z") << "type " << type;
    EXPECT_EQ(ObcClockOf(type), ObcClock::kDayAndMilliseconds) << "type " << type;
    EXPECT_FALSE(HasSwVersion(type)) << "type " << type;
    EXPECT_TRUE(r.SwVersion.empty()) << "type " << type;
  }
}

// A type byte outside the known types is no beacon: no decoder runs for it (none of another
// type's either), no store counts it, and a record handed to DecodeBeacon stays as it was.
TEST_F(BeaconLayouts, UnknownTypesAreNoBeacon) {
  for (const int type : {0, -1, kBeaconTypeCount + 1, 255}) {
    DecoderState state;
    // A type-5 beacon in all but its type byte.
    state.frameBuffer.fill(0x41);
    const Bytes header = Hex(test::HeaderHex(5));
    std::copy(header.begin(), header.end(), state.frameBuffer.begin());
    state.frameBuffer[kBeaconTypeOffset] = static_cast<std::uint8_t>(type);
    EXPECT_EQ(DecodeBeaconIntoStore(type, state, kLongFrame), nullptr) << type;
    for (int t = 1; t <= kBeaconTypeCount; ++t) EXPECT_EQ(state.Store(t).Count(), 0) << type;

    TelemetryRecord record;
    record.RxTimestamp = "before";
    record.Values.fill(-1.0);
    DecodeBeacon(type, state.frameBuffer, kLongFrame, "after", record);
    EXPECT_EQ(record.RxTimestamp, "before") << type;
    for (const double v : record.Values) ASSERT_EQ(v, -1.0) << type;
    EXPECT_TRUE(BeaconLayout(type).empty()) << type;
  }
}

// A reused slot keeps nothing of its former beacon: header, texts and every value of the
// beacon type are written again.
TEST_F(BeaconLayouts, ReusedSlotIsOverwrittenWhole) {
  DecoderState state;
  state.frameBuffer.fill(0xFF);
  const Bytes header = Hex(test::HeaderHex(1));
  std::copy(header.begin(), header.end(), state.frameBuffer.begin());
  state.CurrentRxTimestamp = "first";
  DecodeBeaconType1(state, kLongFrame);
  state.ResetCounts();
  state.frameBuffer.fill(0);
  std::copy(header.begin(), header.end(), state.frameBuffer.begin());
  state.CurrentRxTimestamp = "second";
  DecodeBeaconType1(state, kLongFrame);
  const TelemetryRecord& r = *state.Store(1).Slot(1);
  EXPECT_EQ(r.RxTimestamp, "second");
  EXPECT_EQ(r.ObcTimestamp, "01/01/70");
  EXPECT_EQ(r.SwVersion, std::string(32, '\0'));
  for (int i = 0; i <= 27; ++i) EXPECT_EQ(r.Values[static_cast<std::size_t>(i)], 0.0) << i;
}

}  // namespace
}  // namespace kestrova
