// SPDX-License-Identifier: GPL-3.0-or-later
#include "telemetry/beacon_layouts.h"

#include <bit>
#include <charconv>
#include <iterator>
#include <utility>

#include "text/number_text.h"

namespace kestrova {

namespace {

using D = FieldDecoder;

// clang-format off
// Type 1: on-board computer. Offsets 121-152 hold the version text (not a value).
constexpr LayoutRow kType1[] = {
    {31, D::kU32, false, 0},     // Boot Cause
    {35, D::kU16, false, 1},     // Boot Count
    {37, D::kU32, false, 2},     // OBC Clock, s since 1970 (also the on-board time)
    {41, D::kU16, false, 3},     // Curr Flash, mA
    {43, D::kByte, false, 4},    // Filesystem Mounted
    {44, D::kU16, false, 5},     // RAM Image: two bytes, 44-45, overlapping Temperature A
    {45, D::kS16, true, 6},      // Temperature A, C
    {47, D::kS16, true, 7},      // Temperature B, C
    {49, D::kU32, false, 8},     // OBC ticks
    {53, D::kFloat, false, 9},   // Magnetic Field X
    {57, D::kFloat, false, 10},  // Magnetic Field Y
    {61, D::kFloat, false, 11},  // Magnetic Field Z
    {65, D::kU32, false, 12},    // OBC Free Memory, B
    {69, D::kU32, false, 13},    // OBC Free Buffer, B
    {73, D::kU32, false, 14},    // OBC Uptime
    {77, D::kFloat, false, 15},  // Gyro X, deg/s
    {81, D::kFloat, false, 16},  // Gyro Y, deg/s
    {85, D::kFloat, false, 17},  // Gyro Z, deg/s
    {89, D::kFloat, false, 18},  // Gyro Temperature, C
    {93, D::kS64, false, 19},    // Flash Total, B
    {101, D::kS64, false, 20},   // Flash Used, B
    {109, D::kS64, false, 21},   // Flash Free, B
    {117, D::kByte, false, 22},  // GPIO Test
    {118, D::kByte, false, 23},  // GPIO SW
    {119, D::kByte, false, 24},  // GPIO Power
    {120, D::kByte, false, 25},  // OM State
    {153, D::kByte, false, 26},  // OP TR Connection
    {154, D::kByte, false, 27},  // OP TR Connection active
};

// Type 2: power system. Temperatures are unsigned and unscaled here.
constexpr LayoutRow kType2[] = {
    {31, D::kU16, false, 28},  {33, D::kU16, false, 29},   // Output OFF delta #0-#7, ms
    {35, D::kU16, false, 30},  {37, D::kU16, false, 31},
    {39, D::kU16, false, 32},  {41, D::kU16, false, 33},
    {43, D::kU16, false, 34},  {45, D::kU16, false, 35},
    {47, D::kU16, false, 36},  {49, D::kU16, false, 37},   // Output On delta #0-#7, ms
    {51, D::kU16, false, 38},  {53, D::kU16, false, 39},
    {55, D::kU16, false, 40},  {57, D::kU16, false, 41},
    {59, D::kU16, false, 42},  {61, D::kU16, false, 43},
    {63, D::kByte, false, 44}, {64, D::kByte, false, 45},  // WDG CSP pings left #0, #1
    {65, D::kByte, false, 46},                             // Boot Cause
    {66, D::kU16, false, 47},                              // Sun Current, mA
    {68, D::kU16, false, 48},  {70, D::kU16, false, 49},   // Current In #0-#2, mA
    {72, D::kU16, false, 50},
    {74, D::kU16, false, 51},  {76, D::kU16, false, 52},   // Current Out #0-#5, mA
    {78, D::kU16, false, 53},  {80, D::kU16, false, 54},
    {82, D::kU16, false, 55},  {84, D::kU16, false, 56},
    {86, D::kU16, false, 57},                              // Current System, mA
    {88, D::kU16, false, 58},  {90, D::kU16, false, 59},   // Temperature #0-#5
    {92, D::kU16, false, 60},  {94, D::kU16, false, 61},
    {96, D::kU16, false, 62},  {98, D::kU16, false, 63},
    {100, D::kByte, false, 64},                            // Battery Mode
    {101, D::kByte, false, 65},                            // PPT Mode
    {102, D::kU32, false, 66},                             // Boot Counter
    {106, D::kU16, false, 67}, {108, D::kU16, false, 68},  // Latchup #0-#5
    {110, D::kU16, false, 69}, {112, D::kU16, false, 70},
    {114, D::kU16, false, 71}, {116, D::kU16, false, 72},
    {118, D::kU32, false, 73}, {122, D::kU32, false, 74},  // Counter WDT CSP #0, #1
    {126, D::kU32, false, 75},                             // Counter WDT GND
    {130, D::kU32, false, 76},                             // Counter WDT I2C
    {134, D::kByte, false, 77}, {135, D::kByte, false, 78},  // Output #0-#7
    {136, D::kByte, false, 79}, {137, D::kByte, false, 80},
    {138, D::kByte, false, 81}, {139, D::kByte, false, 82},
    {140, D::kByte, false, 83}, {141, D::kByte, false, 84},
    {142, D::kU32, false, 85},                             // WDT GND Time left
    {146, D::kU32, false, 86},                             // WDT I2C Time left
    {150, D::kU16, false, 87},                             // Battery Voltage, mV
    {152, D::kU16, false, 88}, {154, D::kU16, false, 89},  // Voltage VBoost #0-#2, mV
    {156, D::kU16, false, 90},
    {158, D::kByte, false, 91}, {159, D::kByte, false, 92},  // WDT CSPC #0, #1
};

// Type 3: antenna deployment boards (GSSB) and radio (TTC). Radio temperatures are signed.
constexpr LayoutRow kType3[] = {
    {31, D::kByte, false, 93},  {32, D::kByte, false, 94},   // GSSB NX
    {33, D::kByte, false, 95},  {34, D::kU16, false, 96},
    {36, D::kByte, false, 97},  {37, D::kByte, false, 98},   // GSSB NY
    {38, D::kByte, false, 99},  {39, D::kU16, false, 100},
    {41, D::kByte, false, 101}, {42, D::kByte, false, 102},  // GSSB PX
    {43, D::kByte, false, 103}, {44, D::kU16, false, 104},
    {46, D::kByte, false, 105}, {47, D::kByte, false, 106},  // GSSB PY
    {48, D::kByte, false, 107}, {49, D::kU16, false, 108},
    {51, D::kS16, true, 109},   // TTC TEMBRD, C
    {53, D::kS16, false, 110},  // TTC Last RFERR, Hz
    {55, D::kS16, false, 111},  // TTC Last RSSI, dBm
    {57, D::kU32, false, 112},  // TTC Total RX Bytes
    {61, D::kU32, false, 113},  // TTC RX Bytes
    {65, D::kU32, false, 114},  // TTC TOT RX Count
    {69, D::kU32, false, 115},  // TTC RX Count
    {73, D::kU32, false, 116},  // TTC Total TX Bytes
    {77, D::kU32, false, 117},  // TTC TX Bytes
    {81, D::kU32, false, 118},  // TTC Total TX Count
    {85, D::kU32, false, 119},  // TTC TX Count
    {89, D::kS16, true, 120},   // TTC TEMP A, C
    {91, D::kU32, false, 121},  // TTC Boot Cause
    {95, D::kS16, false, 122},  // TTC BGND RSSI, dBm
    {97, D::kByte, false, 123}, // TTC ACTIVE CONF
    {98, D::kU16, false, 124},  // TTC Boot Count
    {100, D::kU32, false, 125}, // TTC Last Contact
    {104, D::kByte, false, 126},// TTC TX Duty
};

// Type 4: attitude control. The four mode bytes 95-98 are signed; the flags are not.
constexpr LayoutRow kType4[] = {
    {31, D::kByte, false, 127},   // Ext MagField Valid
    {32, D::kFloat, false, 128},  {36, D::kFloat, false, 129},  {40, D::kFloat, false, 130},
    {44, D::kFloat, false, 131},  {48, D::kFloat, false, 132},  {52, D::kFloat, false, 133},
    {56, D::kFloat, false, 134},  {60, D::kFloat, false, 135},  {64, D::kFloat, false, 136},
    {68, D::kByte, false, 137},   // GPS Valid
    {69, D::kByte, false, 138},   // Gyro Valid
    {70, D::kFloat, false, 139},  {74, D::kFloat, false, 140},  {78, D::kFloat, false, 141},
    {82, D::kFloat, false, 142},  {86, D::kFloat, false, 143},  {90, D::kFloat, false, 144},
    {94, D::kByte, false, 145},   // MagFiled valid
    {95, D::kS8, false, 146},     // Status RUN
    {96, D::kS8, false, 147},     // ACS Mode
    {97, D::kS8, false, 148},     // ADS Mode
    {98, D::kS8, false, 149},     // Ephem Mode
    {99, D::kByte, false, 150},   // Bdot Detumbling
    {100, D::kU32, false, 151},   // Boot Cause
    {104, D::kU16, false, 152},   // Boot Count
    {106, D::kU16, false, 153},   {108, D::kU16, false, 154},  // Current GSSB #1, #2, mA
    {110, D::kU16, false, 155},   // Current PWM, mA
    {112, D::kU16, false, 156},   // Current GPS, mA
    {114, D::kU16, false, 157},   // Current WDE, mA
};

// Type 5: temperatures. All 16-bit temperatures here are unsigned.
constexpr LayoutRow kType5[] = {
    {31, D::kFloat, false, 158},  {35, D::kFloat, false, 159},  // Sun Sensor Temp X+, X-
    {39, D::kFloat, false, 160},  {43, D::kFloat, false, 161},  // Y+, Y-
    {47, D::kFloat, false, 162},  {51, D::kFloat, false, 163},  // Z+, not used
    {55, D::kFloat, false, 164},                                // Ext Magn Temp 32
    {59, D::kFloat, false, 165},  {63, D::kFloat, false, 166},  // FSS Temp X+, X-
    {67, D::kFloat, false, 167},  {71, D::kFloat, false, 168},  // Y+, Y-
    {75, D::kFloat, false, 169},                                // Z+
    {79, D::kFloat, false, 170},  {83, D::kFloat, false, 171},  // not used
    {87, D::kFloat, false, 172},                                // not used
    {91, D::kFloat, false, 173},  // Gyro Temp 32
    {95, D::kU16, true, 174},     // AOCS Temperature A, C
    {97, D::kU16, true, 175},     // AOCS Temperature B, C
    {99, D::kU16, false, 176},    {101, D::kU16, false, 177},  // EPS Temperature #0-#5, C
    {103, D::kU16, false, 178},   {105, D::kU16, false, 179},
    {107, D::kU16, false, 180},   {109, D::kU16, false, 181},
    {111, D::kU16, true, 182},    // OBC Temperature A, C
    {113, D::kU16, true, 183},    // OBC Temperature B, C
    {115, D::kFloat, false, 184}, // OBC Gyro Temp, C
    {119, D::kU16, true, 185},    // TTC Temp BRD, C
    {121, D::kU16, true, 186},    // TTC Temp PA, C
};
// clang-format on

template <std::size_t N>
constexpr bool WritesGroupOnce(const LayoutRow (&rows)[N], int type) {
  const GroupRange g = kGroupRanges[type - 1];
  if (static_cast<int>(N) != g.last - g.first + 1) return false;
  bool seen[kParameterCount] = {};
  for (const LayoutRow& r : rows) {
    if (r.index < g.first || r.index > g.last || seen[r.index]) return false;
    seen[r.index] = true;
    if (r.offset <= kBeaconTypeOffset || r.offset + FieldWidth(r.decoder) > kFrameBufferSize) {
      return false;
    }
  }
  return true;
}
static_assert(WritesGroupOnce(kType1, 1));
static_assert(WritesGroupOnce(kType2, 2));
static_assert(WritesGroupOnce(kType3, 3));
static_assert(WritesGroupOnce(kType4, 4));
static_assert(WritesGroupOnce(kType5, 5));
static_assert(kSwVersionOffset + kSwVersionLength <= kFrameBufferSize);

constexpr std::span<const LayoutRow> kLayouts[kBeaconTypeCount] = {kType1, kType2, kType3, kType4,
                                                                   kType5};

// Each layout is decoded by straight-line code made from its table at compile time: no
// branch on the decoder per field, which a loop over the rows of mixed types mispredicts.
template <const auto& Rows, std::size_t I>
inline void DecodeRow(const FrameBuffer& b, TelemetryRecord& record) {
  constexpr LayoutRow row = Rows[I];
  constexpr int at = row.offset;
  double v = 0.0;
  if constexpr (row.decoder == D::kByte) {
    v = b[at];
  } else if constexpr (row.decoder == D::kS8) {
    v = static_cast<std::int8_t>(b[at]);
  } else if constexpr (row.decoder == D::kU16) {
    v = unchecked::U16(b, at);
  } else if constexpr (row.decoder == D::kS16) {
    v = unchecked::S16(b, at);
  } else if constexpr (row.decoder == D::kU32) {
    v = unchecked::U32(b, at);
  } else if constexpr (row.decoder == D::kS64) {
    v = unchecked::S64(b, at);
  } else {
    v = std::bit_cast<float>(unchecked::U32Bits(b, at));  // as unchecked::Float
  }
  if constexpr (row.tenth) v = v * 0.1;
  record.Values[row.index] = v;
}

template <const auto& Rows, std::size_t... I>
inline void DecodeRows(const FrameBuffer& b, TelemetryRecord& record, std::index_sequence<I...>) {
  (DecodeRow<Rows, I>(b, record), ...);
}

template <const auto& Rows>
void DecodeLayout(const FrameBuffer& b, TelemetryRecord& record) {
  DecodeRows<Rows>(b, record, std::make_index_sequence<std::size(Rows)>());
}

void SetObcDayAndMilliseconds(const FrameBuffer& b, std::string& out) {
  char text[24];
  char* p = std::to_chars(text, text + 8, (b[kObcDayOffset] << 8) | b[kObcDayOffset + 1]).ptr;
  *p++ = '.';
  p = std::to_chars(p, text + sizeof text, unchecked::U32Bits(b, kObcMillisecondsOffset)).ptr;
  out.assign(text, p);
}

}  // namespace

std::span<const LayoutRow> BeaconLayout(int type) {
  if (type < 1 || type > kBeaconTypeCount) return {};
  return kLayouts[type - 1];
}

std::int16_t SpacecraftIdOf(const FrameBuffer& buffer) {
  const int word = (buffer[kSpacecraftWordOffset] << 8) | buffer[kSpacecraftWordOffset + 1];
  return static_cast<std::int16_t>((word & 0x3FF0) / 16);
}

std::string_view SpacecraftName(int spacecraftId) {
  if (spacecraftId == 1) return "AISTECHSAT-2";
  if (spacecraftId == 65) return "LUME-1";
  return {};
}

void DecodeBeacon(int type, const FrameBuffer& buffer, std::string_view rxTimestamp,
                  TelemetryRecord& record) {
  if (type < 1 || type > kBeaconTypeCount) return;
  record.RxTimestamp.assign(rxTimestamp);
  record.SpacecraftId = SpacecraftIdOf(buffer);
  if (type == 1) {
    const auto date = UnixTimeToDate(unchecked::U32(buffer, kObcClockOffset));
    if (date) {
      record.ObcTimestamp = LocaleDateTimeText(*date);
    } else {
      record.ObcTimestamp.clear();
    }
    record.SwVersion.assign(reinterpret_cast<const char*>(buffer.data() + kSwVersionOffset),
                            kSwVersionLength);
  } else {
    SetObcDayAndMilliseconds(buffer, record.ObcTimestamp);
  }
  switch (type) {
    case 1:
      DecodeLayout<kType1>(buffer, record);
      break;
    case 2:
      DecodeLayout<kType2>(buffer, record);
      break;
    case 3:
      DecodeLayout<kType3>(buffer, record);
      break;
    case 4:
      DecodeLayout<kType4>(buffer, record);
      break;
    default:
      DecodeLayout<kType5>(buffer, record);
      break;
  }
}

}  // namespace kestrova
