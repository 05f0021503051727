// SPDX-License-Identifier: GPL-3.0-or-later
#include "telemetry/beacon_layouts.h"

#include <charconv>
#include <iterator>
#include <utility>

#include "text/date_time.h"

namespace kestrova {

namespace {

using enum FieldDecoder;
using enum FieldScale;

// clang-format off
// Type 1: on-board computer. Offsets 121-152 hold the version text (not a value) in
// LUME-1's 162-byte beacon; the offsets of the two fields after it are those of that beacon.
constexpr LayoutRow kType1[] = {
    {31, kU32, "obc_boot_cause"},
    {35, kU16, "obc_boot_count"},
    {37, kU32, "obc_clock"},                      // seconds since 1970, also the on-board time
    {41, kU16, "obc_curr_flash"},
    {43, kByte, "obc_fs_mounted"},
    {44, kU16, "obc_ram_image"},                  // two bytes, 44-45, overlapping obc_temp_a
    {45, kS16, "obc_temp_a", kTenth},
    {47, kS16, "obc_temp_b", kTenth},
    {49, kU32, "obc_ticks"},
    {53, kFloat, "obc_mag_x"},
    {57, kFloat, "obc_mag_y"},
    {61, kFloat, "obc_mag_z"},
    {65, kU32, "obc_free_memory"},
    {69, kU32, "obc_free_buffer"},
    {73, kU32, "obc_uptime"},
    {77, kFloat, "obc_gyro_x"},
    {81, kFloat, "obc_gyro_y"},
    {85, kFloat, "obc_gyro_z"},
    {89, kFloat, "obc_gyro_temp"},
    {93, kS64, "obc_flash_total"},
    {101, kS64, "obc_flash_used"},
    {109, kS64, "obc_flash_free"},
    {117, kByte, "obc_gpio_test"},
    {118, kByte, "obc_gpio_sw"},
    {119, kByte, "obc_gpio_power"},
    {120, kByte, "obc_om_state"},
    {153, kByte, "obc_op_tr_connection"},
    {154, kByte, "obc_op_tr_connection_active"},
};

// Type 2: power system.
constexpr LayoutRow kType2[] = {
    {31, kU16, "eps_output_off_delta_0"},
    {33, kU16, "eps_output_off_delta_1"},
    {35, kU16, "eps_output_off_delta_2"},
    {37, kU16, "eps_output_off_delta_3"},
    {39, kU16, "eps_output_off_delta_4"},
    {41, kU16, "eps_output_off_delta_5"},
    {43, kU16, "eps_output_off_delta_6"},
    {45, kU16, "eps_output_off_delta_7"},
    {47, kU16, "eps_output_on_delta_0"},
    {49, kU16, "eps_output_on_delta_1"},
    {51, kU16, "eps_output_on_delta_2"},
    {53, kU16, "eps_output_on_delta_3"},
    {55, kU16, "eps_output_on_delta_4"},
    {57, kU16, "eps_output_on_delta_5"},
    {59, kU16, "eps_output_on_delta_6"},
    {61, kU16, "eps_output_on_delta_7"},
    {63, kByte, "eps_wdt_csp_pings_left_0"},
    {64, kByte, "eps_wdt_csp_pings_left_1"},
    {65, kByte, "eps_boot_cause"},
    {66, kU16, "eps_sun_current"},
    {68, kU16, "eps_current_in_0"},
    {70, kU16, "eps_current_in_1"},
    {72, kU16, "eps_current_in_2"},
    {74, kU16, "eps_current_out_0"},
    {76, kU16, "eps_current_out_1"},
    {78, kU16, "eps_current_out_2"},
    {80, kU16, "eps_current_out_3"},
    {82, kU16, "eps_current_out_4"},
    {84, kU16, "eps_current_out_5"},
    {86, kU16, "eps_current_system"},
    {88, kS16, "eps_temp_0"},                     // whole degrees, two's complement
    {90, kS16, "eps_temp_1"},
    {92, kS16, "eps_temp_2"},
    {94, kS16, "eps_temp_3"},
    {96, kS16, "eps_temp_4"},
    {98, kS16, "eps_temp_5"},
    {100, kByte, "eps_battery_mode"},
    {101, kByte, "eps_ppt_mode"},
    {102, kU32, "eps_boot_counter"},
    {106, kU16, "eps_latchup_0"},
    {108, kU16, "eps_latchup_1"},
    {110, kU16, "eps_latchup_2"},
    {112, kU16, "eps_latchup_3"},
    {114, kU16, "eps_latchup_4"},
    {116, kU16, "eps_latchup_5"},
    {118, kU32, "eps_counter_wdt_csp_0"},
    {122, kU32, "eps_counter_wdt_csp_1"},
    {126, kU32, "eps_counter_wdt_gnd"},
    {130, kU32, "eps_counter_wdt_i2c"},
    {134, kByte, "eps_output_0"},
    {135, kByte, "eps_output_1"},
    {136, kByte, "eps_output_2"},
    {137, kByte, "eps_output_3"},
    {138, kByte, "eps_output_4"},
    {139, kByte, "eps_output_5"},
    {140, kByte, "eps_output_6"},
    {141, kByte, "eps_output_7"},
    {142, kU32, "eps_wdt_gnd_time_left"},
    {146, kU32, "eps_wdt_i2c_time_left"},
    {150, kU16, "eps_battery_voltage"},
    {152, kU16, "eps_vboost_0"},
    {154, kU16, "eps_vboost_1"},
    {156, kU16, "eps_vboost_2"},
    {158, kByte, "eps_wdt_cspc_0"},
    {159, kByte, "eps_wdt_cspc_1"},
};

// Type 3: antenna deployment boards (GSSB) and radio (TTC). Radio temperatures are signed.
constexpr LayoutRow kType3[] = {
    {31, kByte, "gssb_nx_reboot_count"},
    {32, kByte, "gssb_nx_curr_state"},
    {33, kByte, "gssb_nx_antenna_state"},
    {34, kU16, "gssb_nx_attempts_total"},
    {36, kByte, "gssb_ny_reboot_count"},
    {37, kByte, "gssb_ny_curr_state"},
    {38, kByte, "gssb_ny_antenna_state"},
    {39, kU16, "gssb_ny_attempts_total"},
    {41, kByte, "gssb_px_reboot_count"},
    {42, kByte, "gssb_px_curr_state"},
    {43, kByte, "gssb_px_antenna_state"},
    {44, kU16, "gssb_px_attempts_total"},
    {46, kByte, "gssb_py_reboot_count"},
    {47, kByte, "gssb_py_curr_state"},
    {48, kByte, "gssb_py_antenna_state"},
    {49, kU16, "gssb_py_attempts_total"},
    {51, kS16, "ttc_temp_board", kTenth},
    {53, kS16, "ttc_last_rferr"},
    {55, kS16, "ttc_last_rssi"},
    {57, kU32, "ttc_total_rx_bytes"},
    {61, kU32, "ttc_rx_bytes"},
    {65, kU32, "ttc_total_rx_count"},
    {69, kU32, "ttc_rx_count"},
    {73, kU32, "ttc_total_tx_bytes"},
    {77, kU32, "ttc_tx_bytes"},
    {81, kU32, "ttc_total_tx_count"},
    {85, kU32, "ttc_tx_count"},
    {89, kS16, "ttc_temp_a", kTenth},
    {91, kU32, "ttc_boot_cause"},
    {95, kS16, "ttc_bgnd_rssi"},
    {97, kByte, "ttc_active_conf"},
    {98, kU16, "ttc_boot_count"},
    {100, kU32, "ttc_last_contact"},
    {104, kByte, "ttc_tx_duty"},
};

// Type 4: attitude control.
constexpr LayoutRow kType4[] = {
    {31, kByte, "adcs_ext_mag_valid"},
    {32, kFloat, "adcs_ext_mag_x"},
    {36, kFloat, "adcs_ext_mag_y"},
    {40, kFloat, "adcs_ext_mag_z"},
    {44, kFloat, "adcs_gps_pos_dev_x"},
    {48, kFloat, "adcs_gps_pos_dev_y"},
    {52, kFloat, "adcs_gps_pos_dev_z"},
    {56, kFloat, "adcs_gps_pos_x"},
    {60, kFloat, "adcs_gps_pos_y"},
    {64, kFloat, "adcs_gps_pos_z"},
    {68, kByte, "adcs_gps_valid"},
    {69, kByte, "adcs_gyro_valid"},
    {70, kFloat, "adcs_gyro_x"},
    {74, kFloat, "adcs_gyro_y"},
    {78, kFloat, "adcs_gyro_z"},
    {82, kFloat, "adcs_mag_x"},
    {86, kFloat, "adcs_mag_y"},
    {90, kFloat, "adcs_mag_z"},
    {94, kByte, "adcs_mag_valid"},
    {95, kS8, "adcs_status_run"},                 // the four mode bytes 95-98 are signed
    {96, kS8, "adcs_acs_mode"},
    {97, kS8, "adcs_ads_mode"},
    {98, kS8, "adcs_ephem_mode"},
    {99, kByte, "adcs_bdot_detumbling"},
    {100, kU32, "adcs_boot_cause"},
    {104, kU16, "adcs_boot_count"},
    {106, kU16, "adcs_current_gssb_1"},
    {108, kU16, "adcs_current_gssb_2"},
    {110, kU16, "adcs_current_pwm"},
    {112, kU16, "adcs_current_gps"},
    {114, kU16, "adcs_current_wde"},
};

// Type 5: temperatures.
constexpr LayoutRow kType5[] = {
    {31, kFloat, "temp_sun_sensor_xp"},
    {35, kFloat, "temp_sun_sensor_xm"},
    {39, kFloat, "temp_sun_sensor_yp"},
    {43, kFloat, "temp_sun_sensor_ym"},
    {47, kFloat, "temp_sun_sensor_zp"},
    {51, kFloat, "temp_unused_1"},
    {55, kFloat, "temp_ext_mag"},
    {59, kFloat, "temp_fss_xp"},
    {63, kFloat, "temp_fss_xm"},
    {67, kFloat, "temp_fss_yp"},
    {71, kFloat, "temp_fss_ym"},
    {75, kFloat, "temp_fss_zp"},
    {79, kFloat, "temp_unused_2"},
    {83, kFloat, "temp_unused_3"},
    {87, kFloat, "temp_unused_4"},
    {91, kFloat, "temp_gyro"},
    {95, kS16, "temp_aocs_a", kTenth},            // 16-bit temperatures are two's complement,
    {97, kS16, "temp_aocs_b", kTenth},            // as in types 1-3 (FF E8 is -2.4 C)
    {99, kS16, "temp_eps_0"},                     // the bytes of type 2's EPS temperatures
    {101, kS16, "temp_eps_1"},
    {103, kS16, "temp_eps_2"},
    {105, kS16, "temp_eps_3"},
    {107, kS16, "temp_eps_4"},
    {109, kS16, "temp_eps_5"},
    {111, kS16, "temp_obc_a", kTenth},
    {113, kS16, "temp_obc_b", kTenth},
    {115, kFloat, "temp_obc_gyro"},
    {119, kS16, "temp_ttc_board", kTenth},
    {121, kS16, "temp_ttc_pa", kTenth},
};
// clang-format on

// One row per beacon type, in type order: its layout and what sets its header apart. A new
// type is a row here, its layout above and its parameters in the catalogue.
struct BeaconType {
  std::span<const LayoutRow> layout;
  ObcClock clock;
  bool swVersion;  // the version text at kSwVersionOffset, SwVersionLength bytes long
};
// clang-format off
constexpr BeaconType kBeaconTypes[] = {
    {kType1, ObcClock::kUnixSeconds, true},
    {kType2, ObcClock::kDayAndMilliseconds, false},
    {kType3, ObcClock::kDayAndMilliseconds, false},
    {kType4, ObcClock::kDayAndMilliseconds, false},
    {kType5, ObcClock::kDayAndMilliseconds, false},
};
// clang-format on
static_assert(std::size(kBeaconTypes) == kBeaconTypeCount,
              "one row per beacon type that the catalogue names");

// Every parameter is written by exactly one row, of the layout of its own type, and every
// field lies after the type byte and inside the frame buffer.
constexpr bool EveryParameterWrittenOnce() {
  int writes[kParameterCount] = {};
  for (int type = 1; type <= kBeaconTypeCount; ++type) {
    for (const LayoutRow& r : kBeaconTypes[type - 1].layout) {
      if (Parameter(r.index).type != type) return false;
      if (r.offset <= kBeaconTypeOffset || r.offset + FieldWidth(r.decoder) > kFrameBufferSize) {
        return false;
      }
      ++writes[r.index];
    }
  }
  for (const int n : writes) {
    if (n != 1) return false;
  }
  return true;
}
static_assert(EveryParameterWrittenOnce());
static_assert(kSwVersionOffset + kSwVersionLength <= kFrameBufferSize);

// Where a row's field lies in a beacon of `type` whose version field is `versionLength`
// bytes long: the fields after the version text move with its end.
constexpr int RowOffset(const BeaconType& type, const LayoutRow& row, int versionLength) {
  return type.swVersion && row.offset >= kSwVersionOffset + kSwVersionLength
             ? row.offset - (kSwVersionLength - versionLength)
             : row.offset;
}

// The fields of a beacon lie one after the other from the byte after the type byte on, no
// byte read twice and none left out, but for two places named here: RAM Image is read from
// 44-45, whose second byte is also the first of Temperature A (45-46); and the version
// text, which is no row, lies between the fields before and after it, 27 or 32 bytes long
// as the beacon's length says (see FieldOffset).
constexpr int kOverlappingRow = IndexOfKey("obc_ram_image");
constexpr int kOverlappedRow = IndexOfKey("obc_temp_a");

constexpr bool RowsFollowEachOther(const BeaconType& type, int versionLength) {
  int next = kBeaconTypeOffset + 1;
  int before = -1;
  bool versionSeen = false;
  for (const LayoutRow& r : type.layout) {
    if (type.swVersion && next == kSwVersionOffset) {
      next += versionLength;
      versionSeen = true;
    }
    if (before == kOverlappingRow && r.index == kOverlappedRow) --next;
    const int at = RowOffset(type, r, versionLength);
    if (at != next) return false;
    next = at + FieldWidth(r.decoder);
    before = r.index;
  }
  return versionSeen == type.swVersion;
}

constexpr bool LayoutsAreWithoutGaps() {
  for (const BeaconType& type : kBeaconTypes) {
    for (const int versionLength : {kSwVersionLength, kShortSwVersionLength}) {
      if (!RowsFollowEachOther(type, versionLength)) return false;
    }
  }
  return true;
}
static_assert(LayoutsAreWithoutGaps(),
              "a layout's fields follow each other without gap or overlap, but where named");

// The layout row of each parameter, found once at compile time.
struct RowIndex {
  const LayoutRow* rows[kParameterCount];
  constexpr RowIndex() : rows() {
    for (const BeaconType& type : kBeaconTypes) {
      for (const LayoutRow& r : type.layout) rows[r.index] = &r;
    }
  }
};
constexpr RowIndex kRowIndex;

// Each layout is decoded by straight-line code made from its table at compile time: no
// branch on the decoder per field, which a loop over the rows of mixed types mispredicts.
// `VersionLength` places the fields after a version text; types without one ignore it.
template <int Type, int VersionLength, std::size_t I>
inline void DecodeRow(const FrameBuffer& b, TelemetryRecord& record) {
  constexpr const BeaconType& type = kBeaconTypes[Type - 1];
  constexpr LayoutRow row = type.layout[I];
  constexpr int at = RowOffset(type, row, VersionLength);
  static_assert(InFrameBuffer(at, FieldWidth(row.decoder)));  // so the readers cannot fail
  double v = 0.0;
  if constexpr (row.decoder == kByte) {
    v = b[at];
  } else if constexpr (row.decoder == kS8) {
    v = *ReadS8(b, at);
  } else if constexpr (row.decoder == kU16) {
    v = *ReadU16BE(b, at);
  } else if constexpr (row.decoder == kS16) {
    v = *ReadS16BE(b, at);
  } else if constexpr (row.decoder == kU32) {
    v = *ReadU32BE(b, at);
  } else if constexpr (row.decoder == kS64) {
    v = *ReadS64BE(b, at);
  } else {
    v = ReadFloatBE(b, at);
  }
  if constexpr (row.scale == kTenth) v = v * 0.1;
  record.Values[row.index] = v;
}

template <int Type, int VersionLength, std::size_t... I>
inline void DecodeRows(const FrameBuffer& b, TelemetryRecord& record, std::index_sequence<I...>) {
  (DecodeRow<Type, VersionLength, I>(b, record), ...);
}

// The version text, when the type has one (the whole field, its NULs included), and the
// values, those after the version text placed by its length.
template <int Type, int VersionLength>
void DecodeFields(const FrameBuffer& b, TelemetryRecord& record) {
  constexpr const BeaconType& type = kBeaconTypes[Type - 1];
  if constexpr (type.swVersion) {
    record.SwVersion.assign(reinterpret_cast<const char*>(b.data() + kSwVersionOffset),
                            VersionLength);
  }
  DecodeRows<Type, VersionLength>(b, record, std::make_index_sequence<type.layout.size()>());
}

[[gnu::always_inline]] inline void SetObcDayAndMilliseconds(const FrameBuffer& b,
                                                            std::string& out) {
  char text[24];
  char* p = std::to_chars(text, text + 8, (b[kObcDayOffset] << 8) | b[kObcDayOffset + 1]).ptr;
  *p++ = '.';
  p = std::to_chars(p, text + sizeof text, BigEndianBits32(b, kObcMillisecondsOffset)).ptr;
  out.assign(text, p);
}

// The on-board time as the header of a beacon with this clock gives it: the record's text
// and its milliseconds since 1970. Inlined into each type's decoder, as its other header
// fields are: a call for each beacon would cost more than the copies.
template <ObcClock Clock>
[[gnu::always_inline]] inline void DecodeObcTime(const FrameBuffer& b, TelemetryRecord& record) {
  if constexpr (Clock == ObcClock::kUnixSeconds) {
    const std::uint32_t clock = BigEndianBits32(b, kObcClockOffset);
    record.ObcTimeMs = std::int64_t{clock} * 1000;
    const auto date = UnixTimeToDate(clock);
    if (date) {
      record.ObcTimestamp = LocaleDateTimeText(*date);
    } else {
      record.ObcTimestamp.clear();
    }
  } else {
    SetObcDayAndMilliseconds(b, record.ObcTimestamp);
    // A milliseconds count beyond one day simply carries into the following days.
    const int day = (b[kObcDayOffset] << 8) | b[kObcDayOffset + 1];
    record.ObcTimeMs = std::int64_t{day} * 86'400'000 + BigEndianBits32(b, kObcMillisecondsOffset);
  }
}

// The decoder of one beacon type, made from its row of kBeaconTypes.
template <int Type>
void DecodeType(const FrameBuffer& b, std::int64_t frameLength, std::string_view rxTimestamp,
                TelemetryRecord& record) {
  constexpr const BeaconType& type = kBeaconTypes[Type - 1];
  record.RxTimestamp.assign(rxTimestamp);
  record.SpacecraftId = SpacecraftIdOf(b);
  DecodeObcTime<type.clock>(b, record);
  if constexpr (type.swVersion) {
    if (SwVersionLength(frameLength) == kShortSwVersionLength) {
      DecodeFields<Type, kShortSwVersionLength>(b, record);
      return;
    }
  }
  DecodeFields<Type, kSwVersionLength>(b, record);
}

using TypeDecoder = void (*)(const FrameBuffer&, std::int64_t, std::string_view, TelemetryRecord&);

template <std::size_t... T>
constexpr std::array<TypeDecoder, sizeof...(T)> TypeDecoders(std::index_sequence<T...>) {
  return {&DecodeType<static_cast<int>(T) + 1>...};
}
// The decoder of type t at t - 1.
constexpr auto kTypeDecoders = TypeDecoders(std::make_index_sequence<kBeaconTypeCount>());

}  // namespace

std::span<const LayoutRow> BeaconLayout(int type) {
  if (type < 1 || type > kBeaconTypeCount) return {};
  return kBeaconTypes[type - 1].layout;
}

ObcClock ObcClockOf(int type) {
  if (type < 1 || type > kBeaconTypeCount) return ObcClock::kDayAndMilliseconds;
  return kBeaconTypes[type - 1].clock;
}

bool HasSwVersion(int type) {
  return type >= 1 && type <= kBeaconTypeCount && kBeaconTypes[type - 1].swVersion;
}

std::string ObcTimeUtcText(int type, std::int64_t obcTimeMs) {
  return IsoUtcText(obcTimeMs, ObcClockOf(type) != ObcClock::kUnixSeconds);
}

std::string ObcTimeDisplayText(int type, std::int64_t obcTimeMs) {
  return UtcDisplayText(obcTimeMs, ObcClockOf(type) != ObcClock::kUnixSeconds);
}

const LayoutRow* LayoutRowOf(int index) {
  if (index < 0 || index >= kParameterCount) return nullptr;
  return kRowIndex.rows[index];
}

int FieldOffset(int index, std::int64_t frameLength) {
  const LayoutRow* row = LayoutRowOf(index);
  if (!row) return -1;
  return RowOffset(kBeaconTypes[Parameter(index).type - 1], *row, SwVersionLength(frameLength));
}

std::string_view FieldDecoderName(FieldDecoder d) {
  switch (d) {
    case kByte:
      return "u8";
    case kS8:
      return "s8";
    case kU16:
      return "u16";
    case kS16:
      return "s16";
    case kU32:
      return "u32";
    case kS64:
      return "s64";
    case kFloat:
      return "f32";
  }
  return {};
}

std::int16_t SpacecraftIdOf(const FrameBuffer& buffer) {
  const int word = (buffer[kSpacecraftWordOffset] << 8) | buffer[kSpacecraftWordOffset + 1];
  return static_cast<std::int16_t>((word & 0x3FF0) / 16);
}

std::string_view SpacecraftName(int spacecraftId) {
  for (const KnownSpacecraft& s : kKnownSpacecraft) {
    if (s.id == spacecraftId) return s.name;
  }
  return {};
}

int KnownSpacecraftRank(int spacecraftId) {
  int rank = 0;
  while (rank < static_cast<int>(kKnownSpacecraft.size()) &&
         kKnownSpacecraft[rank].id != spacecraftId) {
    ++rank;
  }
  return rank;
}

void DecodeBeacon(int type, const FrameBuffer& buffer, std::int64_t frameLength,
                  std::string_view rxTimestamp, TelemetryRecord& record) {
  if (type < 1 || type > kBeaconTypeCount) return;
  kTypeDecoders[type - 1](buffer, frameLength, rxTimestamp, record);
}

}  // namespace kestrova
