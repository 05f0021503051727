// SPDX-License-Identifier: GPL-3.0-or-later
// The 187 telemetry parameters: one row each, the one place that says what a parameter is
// (key, caption, unit, beacon type, where the panel shows it, X/Y/Z triple, value format).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace kestrova {

/// Tabs of the main window that hold parameters; kHidden: on no tab, never shown.
enum class Tab : std::uint8_t { kHidden, kObcAdcs, kEps, kGssbTtcTemps };

/// The component of an X/Y/Z triple that a parameter is, if any.
enum class Axis : std::uint8_t { kNone, kX, kY, kZ };

/// How a value becomes text on the panel: the default number text or two decimals.
enum class ValueFormat : std::uint8_t { kDefault, kFixed2 };

struct ParameterInfo {
  int index;                 // the ParameterIndex, 0..186; also the index into a record's values
  std::string_view key;      // unique, stable snake_case name for data tools
  std::string_view caption;  // as the panel, the CSV header and the TLM file show it; repeats
  std::string_view unit;     // empty: no unit
  int type;                  // the beacon type (from 1) whose layout fills it
  Tab tab;
  int row;  // place in its tab's grid of three columns; -1 when hidden
  int column;
  Axis axis;
  ValueFormat format;
};

namespace catalogue_rows {
using enum Tab;
using enum Axis;
using enum ValueFormat;
// clang-format off
// index, key, caption, unit, beacon type, tab, row, column, axis, format
inline constexpr auto kRows = std::to_array<ParameterInfo>({
    {0, "obc_boot_cause", "Boot Cause", "", 1, kObcAdcs, 0, 0, kNone, kDefault},
    {1, "obc_boot_count", "Boot Count", "", 1, kObcAdcs, 0, 1, kNone, kDefault},
    {2, "obc_clock", "OBC Clock", "s", 1, kObcAdcs, 0, 2, kNone, kDefault},
    {3, "obc_curr_flash", "Curr Flash", "mA", 1, kObcAdcs, 1, 0, kNone, kDefault},
    {4, "obc_fs_mounted", "Filesystem Mounted", "", 1, kObcAdcs, 1, 1, kNone, kDefault},
    {5, "obc_ram_image", "RAM Image", "", 1, kObcAdcs, 1, 2, kNone, kDefault},
    {6, "obc_temp_a", "Temperature A", "C", 1, kObcAdcs, 2, 0, kNone, kFixed2},
    {7, "obc_temp_b", "Temperature B", "C", 1, kObcAdcs, 2, 1, kNone, kFixed2},
    {8, "obc_ticks", "OBC ticks", "", 1, kObcAdcs, 2, 2, kNone, kDefault},
    {9, "obc_mag_x", "Magnetic Field X", "", 1, kObcAdcs, 3, 0, kX, kFixed2},
    {10, "obc_mag_y", "Magnetic Field Y", "", 1, kObcAdcs, 3, 1, kY, kFixed2},
    {11, "obc_mag_z", "Magnetic Field Z", "", 1, kObcAdcs, 3, 2, kZ, kFixed2},
    {12, "obc_free_memory", "OBC Free Memory", "B", 1, kObcAdcs, 4, 0, kNone, kDefault},
    {13, "obc_free_buffer", "OBC Free Buffer", "B", 1, kObcAdcs, 4, 1, kNone, kDefault},
    {14, "obc_uptime", "OBC Uptime", "B", 1, kObcAdcs, 4, 2, kNone, kDefault},
    {15, "obc_gyro_x", "Gyro X", "deg/s", 1, kObcAdcs, 5, 0, kX, kFixed2},
    {16, "obc_gyro_y", "Gyro Y", "deg/s", 1, kObcAdcs, 5, 1, kY, kFixed2},
    {17, "obc_gyro_z", "Gyro Z", "deg/s", 1, kObcAdcs, 5, 2, kZ, kFixed2},
    {18, "obc_gyro_temp", "Gyro Temperature", "C", 1, kObcAdcs, 6, 0, kNone, kFixed2},
    {19, "obc_flash_total", "Flash Total", "B", 1, kObcAdcs, 6, 1, kNone, kDefault},
    {20, "obc_flash_used", "Flash Used", "B", 1, kObcAdcs, 6, 2, kNone, kDefault},
    {21, "obc_flash_free", "Flash Free", "B", 1, kObcAdcs, 7, 0, kNone, kDefault},
    {22, "obc_gpio_test", "GPIO Test", "", 1, kObcAdcs, 7, 1, kNone, kDefault},
    {23, "obc_gpio_sw", "GPIO SW", "", 1, kObcAdcs, 7, 2, kNone, kDefault},
    {24, "obc_gpio_power", "GPIO Power", "", 1, kObcAdcs, 8, 0, kNone, kDefault},
    {25, "obc_om_state", "OM State", "", 1, kObcAdcs, 8, 1, kNone, kDefault},
    {26, "obc_op_tr_connection", "OP TR Connection", "", 1, kObcAdcs, 8, 2, kNone, kDefault},
    {27, "obc_op_tr_connection_active", "OP TR Connection active", "", 1, kObcAdcs, 9, 0, kNone, kDefault},
    {28, "eps_output_off_delta_0", "Output OFF delta #0", "ms", 2, kEps, 0, 0, kNone, kDefault},
    {29, "eps_output_off_delta_1", "Output OFF delta #1", "ms", 2, kEps, 0, 1, kNone, kDefault},
    {30, "eps_output_off_delta_2", "Output OFF delta #2", "ms", 2, kEps, 0, 2, kNone, kDefault},
    {31, "eps_output_off_delta_3", "Output OFF delta #3", "ms", 2, kEps, 1, 0, kNone, kDefault},
    {32, "eps_output_off_delta_4", "Output OFF delta #4", "ms", 2, kEps, 1, 1, kNone, kDefault},
    {33, "eps_output_off_delta_5", "Output OFF delta #5", "ms", 2, kEps, 1, 2, kNone, kDefault},
    {34, "eps_output_off_delta_6", "Output OFF delta #6", "ms", 2, kEps, 2, 0, kNone, kDefault},
    {35, "eps_output_off_delta_7", "Output OFF delta #7", "ms", 2, kEps, 2, 1, kNone, kDefault},
    {36, "eps_output_on_delta_0", "Output On delta #0", "ms", 2, kEps, 2, 2, kNone, kDefault},
    {37, "eps_output_on_delta_1", "Output On delta #1", "ms", 2, kEps, 3, 0, kNone, kDefault},
    {38, "eps_output_on_delta_2", "Output On delta #2", "ms", 2, kEps, 3, 1, kNone, kDefault},
    {39, "eps_output_on_delta_3", "Output On delta #3", "ms", 2, kEps, 3, 2, kNone, kDefault},
    {40, "eps_output_on_delta_4", "Output On delta #4", "ms", 2, kEps, 4, 0, kNone, kDefault},
    {41, "eps_output_on_delta_5", "Output On delta #5", "ms", 2, kEps, 4, 1, kNone, kDefault},
    {42, "eps_output_on_delta_6", "Output On delta #6", "ms", 2, kEps, 4, 2, kNone, kDefault},
    {43, "eps_output_on_delta_7", "Output On delta #7", "ms", 2, kEps, 5, 0, kNone, kDefault},
    {44, "eps_wdt_csp_pings_left_0", "WDG CSP pings left #0", "", 2, kEps, 5, 1, kNone, kDefault},
    {45, "eps_wdt_csp_pings_left_1", "WDG CSP pings left #1", "", 2, kEps, 5, 2, kNone, kDefault},
    {46, "eps_boot_cause", "Boot Cause", "", 2, kEps, 6, 0, kNone, kDefault},
    {47, "eps_sun_current", "Sun Current", "mA", 2, kEps, 6, 1, kNone, kDefault},
    {48, "eps_current_in_0", "Current In #0", "mA", 2, kEps, 6, 2, kNone, kDefault},
    {49, "eps_current_in_1", "Current In #1", "mA", 2, kEps, 7, 0, kNone, kDefault},
    {50, "eps_current_in_2", "Current In #2", "mA", 2, kEps, 7, 1, kNone, kDefault},
    {51, "eps_current_out_0", "Current Out #0", "mA", 2, kEps, 7, 2, kNone, kDefault},
    {52, "eps_current_out_1", "Current Out #1", "mA", 2, kEps, 8, 0, kNone, kDefault},
    {53, "eps_current_out_2", "Current Out #2", "mA", 2, kEps, 8, 1, kNone, kDefault},
    {54, "eps_current_out_3", "Current Out #3", "mA", 2, kEps, 8, 2, kNone, kDefault},
    {55, "eps_current_out_4", "Current Out #4", "mA", 2, kEps, 9, 0, kNone, kDefault},
    {56, "eps_current_out_5", "Current Out #5", "mA", 2, kEps, 9, 1, kNone, kDefault},
    {57, "eps_current_system", "Current System", "mA", 2, kEps, 9, 2, kNone, kDefault},
    {58, "eps_temp_0", "Temperature #0", "", 2, kEps, 10, 0, kNone, kDefault},
    {59, "eps_temp_1", "Temperature #1", "C", 2, kEps, 10, 1, kNone, kDefault},
    {60, "eps_temp_2", "Temperature #2", "C", 2, kEps, 10, 2, kNone, kDefault},
    {61, "eps_temp_3", "Temperature #3", "C", 2, kEps, 11, 0, kNone, kDefault},
    {62, "eps_temp_4", "Temperature #4", "C", 2, kEps, 11, 1, kNone, kDefault},
    {63, "eps_temp_5", "Temperature #5", "C", 2, kEps, 11, 2, kNone, kDefault},
    {64, "eps_battery_mode", "Battery Mode", "", 2, kEps, 12, 0, kNone, kDefault},
    {65, "eps_ppt_mode", "PPT Mode", "", 2, kEps, 12, 1, kNone, kDefault},
    {66, "eps_boot_counter", "Boot Counter", "", 2, kEps, 12, 2, kNone, kDefault},
    {67, "eps_latchup_0", "Latchup #0", "", 2, kEps, 13, 0, kNone, kDefault},
    {68, "eps_latchup_1", "Latchup #1", "", 2, kEps, 13, 1, kNone, kDefault},
    {69, "eps_latchup_2", "Latchup #2", "", 2, kEps, 13, 2, kNone, kDefault},
    {70, "eps_latchup_3", "Latchup #3", "", 2, kEps, 14, 0, kNone, kDefault},
    {71, "eps_latchup_4", "Latchup #4", "", 2, kEps, 14, 1, kNone, kDefault},
    {72, "eps_latchup_5", "Latchup #5", "", 2, kEps, 14, 2, kNone, kDefault},
    {73, "eps_counter_wdt_csp_0", "Counter WDT CSP #0", "", 2, kEps, 15, 0, kNone, kDefault},
    {74, "eps_counter_wdt_csp_1", "Counter WDT CSP #1", "", 2, kEps, 15, 1, kNone, kDefault},
    {75, "eps_counter_wdt_gnd", "Counter WDT GND", "", 2, kEps, 15, 2, kNone, kDefault},
    {76, "eps_counter_wdt_i2c", "Counter WDT I2C", "", 2, kEps, 16, 0, kNone, kDefault},
    {77, "eps_output_0", "Output #0", "", 2, kEps, 16, 1, kNone, kDefault},
    {78, "eps_output_1", "Output #1", "", 2, kEps, 16, 2, kNone, kDefault},
    {79, "eps_output_2", "Output #2", "", 2, kEps, 17, 0, kNone, kDefault},
    {80, "eps_output_3", "Output #3", "", 2, kEps, 17, 1, kNone, kDefault},
    {81, "eps_output_4", "Output #4", "", 2, kEps, 17, 2, kNone, kDefault},
    {82, "eps_output_5", "Output #5", "", 2, kEps, 18, 0, kNone, kDefault},
    {83, "eps_output_6", "Output #6", "", 2, kEps, 18, 1, kNone, kDefault},
    {84, "eps_output_7", "Output #7", "", 2, kEps, 18, 2, kNone, kDefault},
    {85, "eps_wdt_gnd_time_left", "WDT GND Time left", "", 2, kEps, 19, 0, kNone, kDefault},
    {86, "eps_wdt_i2c_time_left", "WDT I2C Time left", "", 2, kEps, 19, 1, kNone, kDefault},
    {87, "eps_battery_voltage", "Battery Voltage", "mV", 2, kEps, 19, 2, kNone, kDefault},
    {88, "eps_vboost_0", "Voltage VBoost #0", "mV", 2, kEps, 20, 0, kNone, kDefault},
    {89, "eps_vboost_1", "Voltage VBoost #1", "mV", 2, kEps, 20, 1, kNone, kDefault},
    {90, "eps_vboost_2", "Voltage VBoost #2", "mV", 2, kEps, 20, 2, kNone, kDefault},
    {91, "eps_wdt_cspc_0", "WDT CSPC #0", "", 2, kEps, 21, 0, kNone, kDefault},
    {92, "eps_wdt_cspc_1", "WDT CSPC #1", "", 2, kEps, 21, 1, kNone, kDefault},
    {93, "gssb_nx_reboot_count", "GSSB NX ReBoot Count", "", 3, kGssbTtcTemps, 0, 0, kNone, kDefault},
    {94, "gssb_nx_curr_state", "GSSB NX Curr State", "", 3, kGssbTtcTemps, 0, 1, kNone, kDefault},
    {95, "gssb_nx_antenna_state", "GSSB NX Antenna State", "", 3, kGssbTtcTemps, 0, 2, kNone, kDefault},
    {96, "gssb_nx_attempts_total", "GSSB NX Attempts Total", "", 3, kGssbTtcTemps, 1, 1, kNone, kDefault},
    {97, "gssb_ny_reboot_count", "GSSB NY ReBoot Count", "", 3, kGssbTtcTemps, 1, 0, kNone, kDefault},
    {98, "gssb_ny_curr_state", "GSSB NY Curr State", "", 3, kGssbTtcTemps, 1, 2, kNone, kDefault},
    {99, "gssb_ny_antenna_state", "GSSB NY Antenna State", "", 3, kGssbTtcTemps, 2, 1, kNone, kDefault},
    {100, "gssb_ny_attempts_total", "GSSB NY Attempts Total", "", 3, kGssbTtcTemps, 2, 0, kNone, kDefault},
    {101, "gssb_px_reboot_count", "GSSB PX ReBoot Count", "", 3, kGssbTtcTemps, 2, 2, kNone, kDefault},
    {102, "gssb_px_curr_state", "GSSB PX Curr State", "", 3, kGssbTtcTemps, 3, 1, kNone, kDefault},
    {103, "gssb_px_antenna_state", "GSSB PX Antenna State", "", 3, kGssbTtcTemps, 3, 0, kNone, kDefault},
    {104, "gssb_px_attempts_total", "GSSB PX Attempts Total", "", 3, kGssbTtcTemps, 3, 2, kNone, kDefault},
    {105, "gssb_py_reboot_count", "GSSB PY ReBoot Count", "", 3, kGssbTtcTemps, 4, 1, kNone, kDefault},
    {106, "gssb_py_curr_state", "GSSB PY Curr State", "", 3, kGssbTtcTemps, 4, 0, kNone, kDefault},
    {107, "gssb_py_antenna_state", "GSSB PY Antenna State", "", 3, kGssbTtcTemps, 4, 2, kNone, kDefault},
    {108, "gssb_py_attempts_total", "GSSB PY Attempts Total", "", 3, kGssbTtcTemps, 5, 1, kNone, kDefault},
    {109, "ttc_temp_board", "TTC TEMBRD", "C", 3, kGssbTtcTemps, 5, 0, kNone, kDefault},
    {110, "ttc_last_rferr", "TTC Last RFERR", "Hz", 3, kGssbTtcTemps, 5, 2, kNone, kDefault},
    {111, "ttc_last_rssi", "TTC Last RSSI", "dBm", 3, kGssbTtcTemps, 6, 1, kNone, kDefault},
    {112, "ttc_total_rx_bytes", "TTC Total RX Bytes", "B", 3, kGssbTtcTemps, 6, 0, kNone, kDefault},
    {113, "ttc_rx_bytes", "TTC RX Bytes", "B", 3, kGssbTtcTemps, 6, 2, kNone, kDefault},
    {114, "ttc_total_rx_count", "TTC TOT RX Count", "", 3, kGssbTtcTemps, 7, 1, kNone, kDefault},
    {115, "ttc_rx_count", "TTC RX Count", "", 3, kGssbTtcTemps, 7, 0, kNone, kDefault},
    {116, "ttc_total_tx_bytes", "TTC Total TX Bytes", "B", 3, kGssbTtcTemps, 7, 2, kNone, kDefault},
    {117, "ttc_tx_bytes", "TTC TX Bytes", "B", 3, kGssbTtcTemps, 8, 1, kNone, kDefault},
    {118, "ttc_total_tx_count", "TTC Total TX Count", "", 3, kGssbTtcTemps, 8, 0, kNone, kDefault},
    {119, "ttc_tx_count", "TTC TX Count", "", 3, kGssbTtcTemps, 8, 2, kNone, kDefault},
    {120, "ttc_temp_a", "TTC TEMP A", "C", 3, kGssbTtcTemps, 9, 1, kNone, kDefault},
    {121, "ttc_boot_cause", "TTC Boot Cause", "", 3, kGssbTtcTemps, 9, 0, kNone, kDefault},
    {122, "ttc_bgnd_rssi", "TTC BGND RSSI", "dBm", 3, kGssbTtcTemps, 9, 2, kNone, kDefault},
    {123, "ttc_active_conf", "TTC ACTIVE CONF", "", 3, kGssbTtcTemps, 10, 1, kNone, kDefault},
    {124, "ttc_boot_count", "TTC Boot Count", "", 3, kGssbTtcTemps, 10, 0, kNone, kDefault},
    {125, "ttc_last_contact", "TTC Last Contact", "", 3, kGssbTtcTemps, 10, 2, kNone, kDefault},
    {126, "ttc_tx_duty", "TTC TX Duty", "", 3, kGssbTtcTemps, 11, 0, kNone, kDefault},
    {127, "adcs_ext_mag_valid", "Ext MagField Valid", "", 4, kObcAdcs, 10, 0, kNone, kDefault},
    {128, "adcs_ext_mag_x", "Ext MagField X", "", 4, kObcAdcs, 10, 1, kX, kDefault},
    {129, "adcs_ext_mag_y", "Ext MagField Y", "", 4, kObcAdcs, 10, 2, kY, kDefault},
    {130, "adcs_ext_mag_z", "Ext MagField Z", "", 4, kObcAdcs, 11, 0, kZ, kDefault},
    {131, "adcs_gps_pos_dev_x", "GPS Position Dev X", "", 4, kObcAdcs, 11, 1, kX, kDefault},
    {132, "adcs_gps_pos_dev_y", "GPS Position Dev Y", "", 4, kObcAdcs, 11, 2, kY, kDefault},
    {133, "adcs_gps_pos_dev_z", "GPS Position Dev Z", "", 4, kObcAdcs, 12, 0, kZ, kDefault},
    {134, "adcs_gps_pos_x", "GPS Position Dev X", "", 4, kObcAdcs, 12, 1, kX, kDefault},
    {135, "adcs_gps_pos_y", "GPS Position Dev Y", "", 4, kObcAdcs, 12, 2, kY, kDefault},
    {136, "adcs_gps_pos_z", "GPS Position Dev Z", "", 4, kObcAdcs, 13, 0, kZ, kDefault},
    {137, "adcs_gps_valid", "GPS Valid", "", 4, kObcAdcs, 13, 1, kNone, kDefault},
    {138, "adcs_gyro_valid", "Gyro Valid", "", 4, kObcAdcs, 13, 2, kNone, kDefault},
    {139, "adcs_gyro_x", "Gyro X", "", 4, kObcAdcs, 14, 0, kX, kDefault},
    {140, "adcs_gyro_y", "Gyro Y", "", 4, kObcAdcs, 14, 1, kY, kDefault},
    {141, "adcs_gyro_z", "Gyro Z", "", 4, kObcAdcs, 14, 2, kZ, kDefault},
    {142, "adcs_mag_x", "MagField X", "", 4, kObcAdcs, 15, 0, kX, kDefault},
    {143, "adcs_mag_y", "MagField Y", "", 4, kObcAdcs, 15, 1, kY, kDefault},
    {144, "adcs_mag_z", "MagField Z", "", 4, kObcAdcs, 15, 2, kZ, kDefault},
    {145, "adcs_mag_valid", "MagFiled valid", "", 4, kObcAdcs, 16, 0, kNone, kDefault},
    {146, "adcs_status_run", "Status RUN", "", 4, kObcAdcs, 16, 1, kNone, kDefault},
    {147, "adcs_acs_mode", "ACS Mode", "", 4, kObcAdcs, 16, 2, kNone, kDefault},
    {148, "adcs_ads_mode", "ADS Mode", "", 4, kObcAdcs, 17, 0, kNone, kDefault},
    {149, "adcs_ephem_mode", "Ephem Mode", "", 4, kObcAdcs, 17, 1, kNone, kDefault},
    {150, "adcs_bdot_detumbling", "Bdot Detumbling", "", 4, kObcAdcs, 17, 2, kNone, kDefault},
    {151, "adcs_boot_cause", "Boot Cause", "", 4, kObcAdcs, 18, 0, kNone, kDefault},
    {152, "adcs_boot_count", "Boot Count", "", 4, kObcAdcs, 18, 1, kNone, kDefault},
    {153, "adcs_current_gssb_1", "Current GSSB #1", "mA", 4, kObcAdcs, 18, 2, kNone, kDefault},
    {154, "adcs_current_gssb_2", "Current GSSB #2", "mA", 4, kObcAdcs, 19, 0, kNone, kDefault},
    {155, "adcs_current_pwm", "Current PWM", "mA", 4, kObcAdcs, 19, 1, kNone, kDefault},
    {156, "adcs_current_gps", "Current GPS", "mA", 4, kObcAdcs, 19, 2, kNone, kDefault},
    {157, "adcs_current_wde", "Current WDE", "mA", 4, kObcAdcs, 20, 0, kNone, kDefault},
    {158, "temp_sun_sensor_xp", "Sun Sensor Temp X+", "C", 5, kGssbTtcTemps, 12, 0, kNone, kDefault},
    {159, "temp_sun_sensor_xm", "Sun Sensor Temp X-", "C", 5, kGssbTtcTemps, 12, 1, kNone, kDefault},
    {160, "temp_sun_sensor_yp", "Sun Sensor Temp Y+", "C", 5, kGssbTtcTemps, 12, 2, kNone, kDefault},
    {161, "temp_sun_sensor_ym", "Sun Sensor Temp Y-", "C", 5, kGssbTtcTemps, 13, 0, kNone, kDefault},
    {162, "temp_sun_sensor_zp", "Sun Sensor Temp Z+", "C", 5, kGssbTtcTemps, 13, 1, kNone, kDefault},
    {163, "temp_unused_1", "not used", "", 5, kHidden, -1, -1, kNone, kDefault},
    {164, "temp_ext_mag", "Ext Magn Temp 32", "C", 5, kGssbTtcTemps, 14, 0, kNone, kDefault},
    {165, "temp_fss_xp", "FSS Temp X+", "C", 5, kGssbTtcTemps, 14, 1, kNone, kDefault},
    {166, "temp_fss_xm", "FSS Temp X-", "C", 5, kGssbTtcTemps, 13, 2, kNone, kDefault},
    {167, "temp_fss_yp", "FSS Temp Y+", "C", 5, kGssbTtcTemps, 15, 0, kNone, kDefault},
    {168, "temp_fss_ym", "FSS Temp Y-", "C", 5, kGssbTtcTemps, 15, 1, kNone, kDefault},
    {169, "temp_fss_zp", "FSS Temp Z+", "C", 5, kGssbTtcTemps, 14, 2, kNone, kDefault},
    {170, "temp_unused_2", "not used", "", 5, kHidden, -1, -1, kNone, kDefault},
    {171, "temp_unused_3", "not used", "", 5, kHidden, -1, -1, kNone, kDefault},
    {172, "temp_unused_4", "not used", "", 5, kHidden, -1, -1, kNone, kDefault},
    {173, "temp_gyro", "Gyro Temp 32", "", 5, kGssbTtcTemps, 16, 0, kNone, kDefault},
    {174, "temp_aocs_a", "AOCS Temperature A", "C", 5, kGssbTtcTemps, 16, 1, kNone, kDefault},
    {175, "temp_aocs_b", "AOCS Temperature B", "C", 5, kGssbTtcTemps, 16, 2, kNone, kDefault},
    {176, "temp_eps_0", "EPS Temperature #0", "C", 5, kGssbTtcTemps, 17, 0, kNone, kDefault},
    {177, "temp_eps_1", "EPS Temperature #1", "C", 5, kGssbTtcTemps, 17, 1, kNone, kDefault},
    {178, "temp_eps_2", "EPS Temperature #2", "C", 5, kGssbTtcTemps, 17, 2, kNone, kDefault},
    {179, "temp_eps_3", "EPS Temperature #3", "C", 5, kGssbTtcTemps, 18, 0, kNone, kDefault},
    {180, "temp_eps_4", "EPS Temperature #4", "C", 5, kGssbTtcTemps, 18, 1, kNone, kDefault},
    {181, "temp_eps_5", "EPS Temperature #5", "C", 5, kGssbTtcTemps, 18, 2, kNone, kDefault},
    {182, "temp_obc_a", "OBC Temperature A", "C", 5, kGssbTtcTemps, 19, 0, kNone, kDefault},
    {183, "temp_obc_b", "OBC Temperature B", "C", 5, kGssbTtcTemps, 19, 1, kNone, kDefault},
    {184, "temp_obc_gyro", "OBC Gyro Temp", "C", 5, kGssbTtcTemps, 19, 2, kNone, kDefault},
    {185, "temp_ttc_board", "TTC Temp BRD", "C", 5, kGssbTtcTemps, 20, 0, kNone, kDefault},
    {186, "temp_ttc_pa", "TTC Temp PA", "C", 5, kGssbTtcTemps, 20, 1, kNone, kDefault},
});
// clang-format on

constexpr int HighestType() {
  int highest = 0;
  for (const ParameterInfo& p : kRows) highest = p.type > highest ? p.type : highest;
  return highest;
}
}  // namespace catalogue_rows

/// The parameters: one per catalogue row.
inline constexpr int kParameterCount = static_cast<int>(catalogue_rows::kRows.size());

/// The beacon types are 1 to kBeaconTypeCount: every type a parameter names (each owns one
/// range of parameters, in type order). A beacon type is added by the rows of its
/// parameters here and its layout (beacon_layouts.cpp); the stores, the decoders and the
/// ranges below follow.
inline constexpr int kBeaconTypeCount = catalogue_rows::HighestType();

inline constexpr const std::array<ParameterInfo, kParameterCount>& kParameterCatalogue =
    catalogue_rows::kRows;

/// The catalogue row of `index` (0..186).
constexpr const ParameterInfo& Parameter(int index) { return kParameterCatalogue[index]; }

/// The beacon type (1..kBeaconTypeCount) whose layout fills parameter `index`, or 0
/// outside 0..186.
constexpr int BeaconTypeOf(int index) {
  return index >= 0 && index < kParameterCount ? kParameterCatalogue[index].type : 0;
}

/// First and last index of the parameters a beacon type fills, bounds included.
struct ParameterRange {
  int first;
  int last;
};

namespace catalogue_rows {
constexpr std::array<ParameterRange, kBeaconTypeCount> ParameterRanges() {
  std::array<ParameterRange, kBeaconTypeCount> ranges{};
  for (ParameterRange& r : ranges) r = {kParameterCount, -1};
  for (const ParameterInfo& p : kRows) {
    ParameterRange& r = ranges[p.type - 1];
    if (r.last < 0) r.first = p.index;
    r.last = p.index;
  }
  return ranges;
}
inline constexpr std::array<ParameterRange, kBeaconTypeCount> kParameterRanges = ParameterRanges();
}  // namespace catalogue_rows

/// The parameters beacon type `type` (1..kBeaconTypeCount) fills.
/// An empty range (first above last) for a type outside 1..kBeaconTypeCount.
constexpr ParameterRange ParameterRangeOf(int type) {
  if (type < 1 || type > kBeaconTypeCount) return {0, -1};
  return catalogue_rows::kParameterRanges[type - 1];
}

/// The index of the parameter with `key`, at compile time; naming a key that does not exist
/// does not compile.
consteval int IndexOfKey(std::string_view key) {
  for (const ParameterInfo& p : kParameterCatalogue) {
    if (p.key == key) return p.index;
  }
  throw "no parameter has this key";
}

/// The X, Y, Z triple that parameter `index` belongs to, as its first index; nullopt when the
/// parameter is in none.
constexpr std::optional<int> TriadFirst(int index) {
  if (index < 0 || index >= kParameterCount) return std::nullopt;
  const Axis axis = kParameterCatalogue[index].axis;
  if (axis == Axis::kNone) return std::nullopt;
  return index - (static_cast<int>(axis) - static_cast<int>(Axis::kX));
}

}  // namespace kestrova
