// SPDX-License-Identifier: GPL-3.0-or-later
#include "telemetry/parameter_catalogue.h"

namespace kestrova {

// clang-format off
constexpr std::array<ParameterInfo, kParameterCount> kCatalogue = {{
    {"Boot Cause", "", 1, Tab::kObcAdcs, ValueFormat::kDefault},  // 0
    {"Boot Count", "", 1, Tab::kObcAdcs, ValueFormat::kDefault},  // 1
    {"OBC Clock", "s", 1, Tab::kObcAdcs, ValueFormat::kDefault},  // 2
    {"Curr Flash", "mA", 1, Tab::kObcAdcs, ValueFormat::kDefault},  // 3
    {"Filesystem Mounted", "", 1, Tab::kObcAdcs, ValueFormat::kDefault},  // 4
    {"RAM Image", "", 1, Tab::kObcAdcs, ValueFormat::kDefault},  // 5
    {"Temperature A", "C", 1, Tab::kObcAdcs, ValueFormat::kFixed2},  // 6
    {"Temperature B", "C", 1, Tab::kObcAdcs, ValueFormat::kFixed2},  // 7
    {"OBC ticks", "", 1, Tab::kObcAdcs, ValueFormat::kDefault},  // 8
    {"Magnetic Field X", "", 1, Tab::kObcAdcs, ValueFormat::kFixed2},  // 9
    {"Magnetic Field Y", "", 1, Tab::kObcAdcs, ValueFormat::kFixed2},  // 10
    {"Magnetic Field Z", "", 1, Tab::kObcAdcs, ValueFormat::kFixed2},  // 11
    {"OBC Free Memory", "B", 1, Tab::kObcAdcs, ValueFormat::kDefault},  // 12
    {"OBC Free Buffer", "B", 1, Tab::kObcAdcs, ValueFormat::kDefault},  // 13
    {"OBC Uptime", "B", 1, Tab::kObcAdcs, ValueFormat::kDefault},  // 14
    {"Gyro X", "deg/s", 1, Tab::kObcAdcs, ValueFormat::kFixed2},  // 15
    {"Gyro Y", "deg/s", 1, Tab::kObcAdcs, ValueFormat::kFixed2},  // 16
    {"Gyro Z", "deg/s", 1, Tab::kObcAdcs, ValueFormat::kFixed2},  // 17
    {"Gyro Temperature", "C", 1, Tab::kObcAdcs, ValueFormat::kFixed2},  // 18
    {"Flash Total", "B", 1, Tab::kObcAdcs, ValueFormat::kDefault},  // 19
    {"Flash Used", "B", 1, Tab::kObcAdcs, ValueFormat::kDefault},  // 20
    {"Flash Free", "B", 1, Tab::kObcAdcs, ValueFormat::kDefault},  // 21
    {"GPIO Test", "", 1, Tab::kObcAdcs, ValueFormat::kDefault},  // 22
    {"GPIO SW", "", 1, Tab::kObcAdcs, ValueFormat::kDefault},  // 23
    {"GPIO Power", "", 1, Tab::kObcAdcs, ValueFormat::kDefault},  // 24
    {"OM State", "", 1, Tab::kObcAdcs, ValueFormat::kDefault},  // 25
    {"OP TR Connection", "", 1, Tab::kObcAdcs, ValueFormat::kDefault},  // 26
    {"OP TR Connection active", "", 1, Tab::kObcAdcs, ValueFormat::kDefault},  // 27
    {"Output OFF delta #0", "ms", 2, Tab::kEps, ValueFormat::kDefault},  // 28
    {"Output OFF delta #1", "ms", 2, Tab::kEps, ValueFormat::kDefault},  // 29
    {"Output OFF delta #2", "ms", 2, Tab::kEps, ValueFormat::kDefault},  // 30
    {"Output OFF delta #3", "ms", 2, Tab::kEps, ValueFormat::kDefault},  // 31
    {"Output OFF delta #4", "ms", 2, Tab::kEps, ValueFormat::kDefault},  // 32
    {"Output OFF delta #5", "ms", 2, Tab::kEps, ValueFormat::kDefault},  // 33
    {"Output OFF delta #6", "ms", 2, Tab::kEps, ValueFormat::kDefault},  // 34
    {"Output OFF delta #7", "ms", 2, Tab::kEps, ValueFormat::kDefault},  // 35
    {"Output On delta #0", "ms", 2, Tab::kEps, ValueFormat::kDefault},  // 36
    {"Output On delta #1", "ms", 2, Tab::kEps, ValueFormat::kDefault},  // 37
    {"Output On delta #2", "ms", 2, Tab::kEps, ValueFormat::kDefault},  // 38
    {"Output On delta #3", "ms", 2, Tab::kEps, ValueFormat::kDefault},  // 39
    {"Output On delta #4", "ms", 2, Tab::kEps, ValueFormat::kDefault},  // 40
    {"Output On delta #5", "ms", 2, Tab::kEps, ValueFormat::kDefault},  // 41
    {"Output On delta #6", "ms", 2, Tab::kEps, ValueFormat::kDefault},  // 42
    {"Output On delta #7", "ms", 2, Tab::kEps, ValueFormat::kDefault},  // 43
    {"WDG CSP pings left #0", "", 2, Tab::kEps, ValueFormat::kDefault},  // 44
    {"WDG CSP pings left #1", "", 2, Tab::kEps, ValueFormat::kDefault},  // 45
    {"Boot Cause", "", 2, Tab::kEps, ValueFormat::kDefault},  // 46
    {"Sun Current", "mA", 2, Tab::kEps, ValueFormat::kDefault},  // 47
    {"Current In #0", "mA", 2, Tab::kEps, ValueFormat::kDefault},  // 48
    {"Current In #1", "mA", 2, Tab::kEps, ValueFormat::kDefault},  // 49
    {"Current In #2", "mA", 2, Tab::kEps, ValueFormat::kDefault},  // 50
    {"Current Out #0", "mA", 2, Tab::kEps, ValueFormat::kDefault},  // 51
    {"Current Out #1", "mA", 2, Tab::kEps, ValueFormat::kDefault},  // 52
    {"Current Out #2", "mA", 2, Tab::kEps, ValueFormat::kDefault},  // 53
    {"Current Out #3", "mA", 2, Tab::kEps, ValueFormat::kDefault},  // 54
    {"Current Out #4", "mA", 2, Tab::kEps, ValueFormat::kDefault},  // 55
    {"Current Out #5", "mA", 2, Tab::kEps, ValueFormat::kDefault},  // 56
    {"Current System", "mA", 2, Tab::kEps, ValueFormat::kDefault},  // 57
    {"Temperature #0", "", 2, Tab::kEps, ValueFormat::kDefault},  // 58
    {"Temperature #1", "C", 2, Tab::kEps, ValueFormat::kDefault},  // 59
    {"Temperature #2", "C", 2, Tab::kEps, ValueFormat::kDefault},  // 60
    {"Temperature #3", "C", 2, Tab::kEps, ValueFormat::kDefault},  // 61
    {"Temperature #4", "C", 2, Tab::kEps, ValueFormat::kDefault},  // 62
    {"Temperature #5", "C", 2, Tab::kEps, ValueFormat::kDefault},  // 63
    {"Battery Mode", "", 2, Tab::kEps, ValueFormat::kDefault},  // 64
    {"PPT Mode", "", 2, Tab::kEps, ValueFormat::kDefault},  // 65
    {"Boot Counter", "", 2, Tab::kEps, ValueFormat::kDefault},  // 66
    {"Latchup #0", "", 2, Tab::kEps, ValueFormat::kDefault},  // 67
    {"Latchup #1", "", 2, Tab::kEps, ValueFormat::kDefault},  // 68
    {"Latchup #2", "", 2, Tab::kEps, ValueFormat::kDefault},  // 69
    {"Latchup #3", "", 2, Tab::kEps, ValueFormat::kDefault},  // 70
    {"Latchup #4", "", 2, Tab::kEps, ValueFormat::kDefault},  // 71
    {"Latchup #5", "", 2, Tab::kEps, ValueFormat::kDefault},  // 72
    {"Counter WDT CSP #0", "", 2, Tab::kEps, ValueFormat::kDefault},  // 73
    {"Counter WDT CSP #1", "", 2, Tab::kEps, ValueFormat::kDefault},  // 74
    {"Counter WDT GND", "", 2, Tab::kEps, ValueFormat::kDefault},  // 75
    {"Counter WDT I2C", "", 2, Tab::kEps, ValueFormat::kDefault},  // 76
    {"Output #0", "", 2, Tab::kEps, ValueFormat::kDefault},  // 77
    {"Output #1", "", 2, Tab::kEps, ValueFormat::kDefault},  // 78
    {"Output #2", "", 2, Tab::kEps, ValueFormat::kDefault},  // 79
    {"Output #3", "", 2, Tab::kEps, ValueFormat::kDefault},  // 80
    {"Output #4", "", 2, Tab::kEps, ValueFormat::kDefault},  // 81
    {"Output #5", "", 2, Tab::kEps, ValueFormat::kDefault},  // 82
    {"Output #6", "", 2, Tab::kEps, ValueFormat::kDefault},  // 83
    {"Output #7", "", 2, Tab::kEps, ValueFormat::kDefault},  // 84
    {"WDT GND Time left", "", 2, Tab::kEps, ValueFormat::kDefault},  // 85
    {"WDT I2C Time left", "", 2, Tab::kEps, ValueFormat::kDefault},  // 86
    {"Battery Voltage", "mV", 2, Tab::kEps, ValueFormat::kDefault},  // 87
    {"Voltage VBoost #0", "mV", 2, Tab::kEps, ValueFormat::kDefault},  // 88
    {"Voltage VBoost #1", "mV", 2, Tab::kEps, ValueFormat::kDefault},  // 89
    {"Voltage VBoost #2", "mV", 2, Tab::kEps, ValueFormat::kDefault},  // 90
    {"WDT CSPC #0", "", 2, Tab::kEps, ValueFormat::kDefault},  // 91
    {"WDT CSPC #1", "", 2, Tab::kEps, ValueFormat::kDefault},  // 92
    {"GSSB NX ReBoot Count", "", 3, Tab::kGssbTtcTemps, ValueFormat::kDefault},  // 93
    {"GSSB NX Curr State", "", 3, Tab::kGssbTtcTemps, ValueFormat::kDefault},  // 94
    {"GSSB NX Antenna State", "", 3, Tab::kGssbTtcTemps, ValueFormat::kDefault},  // 95
    {"GSSB NX Attempts Total", "", 3, Tab::kGssbTtcTemps, ValueFormat::kDefault},  // 96
    {"GSSB NY ReBoot Count", "", 3, Tab::kGssbTtcTemps, ValueFormat::kDefault},  // 97
    {"GSSB NY Curr State", "", 3, Tab::kGssbTtcTemps, ValueFormat::kDefault},  // 98
    {"GSSB NY Antenna State", "", 3, Tab::kGssbTtcTemps, ValueFormat::kDefault},  // 99
    {"GSSB NY Attempts Total", "", 3, Tab::kGssbTtcTemps, ValueFormat::kDefault},  // 100
    {"GSSB PX ReBoot Count", "", 3, Tab::kGssbTtcTemps, ValueFormat::kDefault},  // 101
    {"GSSB PX Curr State", "", 3, Tab::kGssbTtcTemps, ValueFormat::kDefault},  // 102
    {"GSSB PX Antenna State", "", 3, Tab::kGssbTtcTemps, ValueFormat::kDefault},  // 103
    {"GSSB PX Attempts Total", "", 3, Tab::kGssbTtcTemps, ValueFormat::kDefault},  // 104
    {"GSSB PY ReBoot Count", "", 3, Tab::kGssbTtcTemps, ValueFormat::kDefault},  // 105
    {"GSSB PY Curr State", "", 3, Tab::kGssbTtcTemps, ValueFormat::kDefault},  // 106
    {"GSSB PY Antenna State", "", 3, Tab::kGssbTtcTemps, ValueFormat::kDefault},  // 107
    {"GSSB PY Attempts Total", "", 3, Tab::kGssbTtcTemps, ValueFormat::kDefault},  // 108
    {"TTC TEMBRD", "C", 3, Tab::kGssbTtcTemps, ValueFormat::kDefault},  // 109
    {"TTC Last RFERR", "Hz", 3, Tab::kGssbTtcTemps, ValueFormat::kDefault},  // 110
    {"TTC Last RSSI", "dBm", 3, Tab::kGssbTtcTemps, ValueFormat::kDefault},  // 111
    {"TTC Total RX Bytes", "B", 3, Tab::kGssbTtcTemps, ValueFormat::kDefault},  // 112
    {"TTC RX Bytes", "B", 3, Tab::kGssbTtcTemps, ValueFormat::kDefault},  // 113
    {"TTC TOT RX Count", "", 3, Tab::kGssbTtcTemps, ValueFormat::kDefault},  // 114
    {"TTC RX Count", "", 3, Tab::kGssbTtcTemps, ValueFormat::kDefault},  // 115
    {"TTC Total TX Bytes", "B", 3, Tab::kGssbTtcTemps, ValueFormat::kDefault},  // 116
    {"TTC TX Bytes", "B", 3, Tab::kGssbTtcTemps, ValueFormat::kDefault},  // 117
    {"TTC Total TX Count", "", 3, Tab::kGssbTtcTemps, ValueFormat::kDefault},  // 118
    {"TTC TX Count", "", 3, Tab::kGssbTtcTemps, ValueFormat::kDefault},  // 119
    {"TTC TEMP A", "C", 3, Tab::kGssbTtcTemps, ValueFormat::kDefault},  // 120
    {"TTC Boot Cause", "", 3, Tab::kGssbTtcTemps, ValueFormat::kDefault},  // 121
    {"TTC BGND RSSI", "dBm", 3, Tab::kGssbTtcTemps, ValueFormat::kDefault},  // 122
    {"TTC ACTIVE CONF", "", 3, Tab::kGssbTtcTemps, ValueFormat::kDefault},  // 123
    {"TTC Boot Count", "", 3, Tab::kGssbTtcTemps, ValueFormat::kDefault},  // 124
    {"TTC Last Contact", "", 3, Tab::kGssbTtcTemps, ValueFormat::kDefault},  // 125
    {"TTC TX Duty", "", 3, Tab::kGssbTtcTemps, ValueFormat::kDefault},  // 126
    {"Ext MagField Valid", "", 4, Tab::kObcAdcs, ValueFormat::kDefault},  // 127
    {"Ext MagField X", "", 4, Tab::kObcAdcs, ValueFormat::kDefault},  // 128
    {"Ext MagField Y", "", 4, Tab::kObcAdcs, ValueFormat::kDefault},  // 129
    {"Ext MagField Z", "", 4, Tab::kObcAdcs, ValueFormat::kDefault},  // 130
    {"GPS Position Dev X", "", 4, Tab::kObcAdcs, ValueFormat::kDefault},  // 131
    {"GPS Position Dev Y", "", 4, Tab::kObcAdcs, ValueFormat::kDefault},  // 132
    {"GPS Position Dev Z", "", 4, Tab::kObcAdcs, ValueFormat::kDefault},  // 133
    {"GPS Position Dev X", "", 4, Tab::kObcAdcs, ValueFormat::kDefault},  // 134
    {"GPS Position Dev Y", "", 4, Tab::kObcAdcs, ValueFormat::kDefault},  // 135
    {"GPS Position Dev Z", "", 4, Tab::kObcAdcs, ValueFormat::kDefault},  // 136
    {"GPS Valid", "", 4, Tab::kObcAdcs, ValueFormat::kDefault},  // 137
    {"Gyro Valid", "", 4, Tab::kObcAdcs, ValueFormat::kDefault},  // 138
    {"Gyro X", "", 4, Tab::kObcAdcs, ValueFormat::kDefault},  // 139
    {"Gyro Y", "", 4, Tab::kObcAdcs, ValueFormat::kDefault},  // 140
    {"Gyro Z", "", 4, Tab::kObcAdcs, ValueFormat::kDefault},  // 141
    {"MagField X", "", 4, Tab::kObcAdcs, ValueFormat::kDefault},  // 142
    {"MagField Y", "", 4, Tab::kObcAdcs, ValueFormat::kDefault},  // 143
    {"MagField Z", "", 4, Tab::kObcAdcs, ValueFormat::kDefault},  // 144
    {"MagFiled valid", "", 4, Tab::kObcAdcs, ValueFormat::kDefault},  // 145
    {"Status RUN", "", 4, Tab::kObcAdcs, ValueFormat::kDefault},  // 146
    {"ACS Mode", "", 4, Tab::kObcAdcs, ValueFormat::kDefault},  // 147
    {"ADS Mode", "", 4, Tab::kObcAdcs, ValueFormat::kDefault},  // 148
    {"Ephem Mode", "", 4, Tab::kObcAdcs, ValueFormat::kDefault},  // 149
    {"Bdot Detumbling", "", 4, Tab::kObcAdcs, ValueFormat::kDefault},  // 150
    {"Boot Cause", "", 4, Tab::kObcAdcs, ValueFormat::kDefault},  // 151
    {"Boot Count", "", 4, Tab::kObcAdcs, ValueFormat::kDefault},  // 152
    {"Current GSSB #1", "mA", 4, Tab::kObcAdcs, ValueFormat::kDefault},  // 153
    {"Current GSSB #2", "mA", 4, Tab::kObcAdcs, ValueFormat::kDefault},  // 154
    {"Current PWM", "mA", 4, Tab::kObcAdcs, ValueFormat::kDefault},  // 155
    {"Current GPS", "mA", 4, Tab::kObcAdcs, ValueFormat::kDefault},  // 156
    {"Current WDE", "mA", 4, Tab::kObcAdcs, ValueFormat::kDefault},  // 157
    {"Sun Sensor Temp X+", "C", 5, Tab::kGssbTtcTemps, ValueFormat::kDefault},  // 158
    {"Sun Sensor Temp X-", "C", 5, Tab::kGssbTtcTemps, ValueFormat::kDefault},  // 159
    {"Sun Sensor Temp Y+", "C", 5, Tab::kGssbTtcTemps, ValueFormat::kDefault},  // 160
    {"Sun Sensor Temp Y-", "C", 5, Tab::kGssbTtcTemps, ValueFormat::kDefault},  // 161
    {"Sun Sensor Temp Z+", "C", 5, Tab::kGssbTtcTemps, ValueFormat::kDefault},  // 162
    {"not used", "", 5, Tab::kNone, ValueFormat::kDefault},  // 163
    {"Ext Magn Temp 32", "C", 5, Tab::kGssbTtcTemps, ValueFormat::kDefault},  // 164
    {"FSS Temp X+", "C", 5, Tab::kGssbTtcTemps, ValueFormat::kDefault},  // 165
    {"FSS Temp X-", "C", 5, Tab::kGssbTtcTemps, ValueFormat::kDefault},  // 166
    {"FSS Temp Y+", "C", 5, Tab::kGssbTtcTemps, ValueFormat::kDefault},  // 167
    {"FSS Temp Y-", "C", 5, Tab::kGssbTtcTemps, ValueFormat::kDefault},  // 168
    {"FSS Temp Z+", "C", 5, Tab::kGssbTtcTemps, ValueFormat::kDefault},  // 169
    {"not used", "", 5, Tab::kNone, ValueFormat::kDefault},  // 170
    {"not used", "", 5, Tab::kNone, ValueFormat::kDefault},  // 171
    {"not used", "", 5, Tab::kNone, ValueFormat::kDefault},  // 172
    {"Gyro Temp 32", "", 5, Tab::kGssbTtcTemps, ValueFormat::kDefault},  // 173
    {"AOCS Temperature A", "C", 5, Tab::kGssbTtcTemps, ValueFormat::kDefault},  // 174
    {"AOCS Temperature B", "C", 5, Tab::kGssbTtcTemps, ValueFormat::kDefault},  // 175
    {"EPS Temperature #0", "C", 5, Tab::kGssbTtcTemps, ValueFormat::kDefault},  // 176
    {"EPS Temperature #1", "C", 5, Tab::kGssbTtcTemps, ValueFormat::kDefault},  // 177
    {"EPS Temperature #2", "C", 5, Tab::kGssbTtcTemps, ValueFormat::kDefault},  // 178
    {"EPS Temperature #3", "C", 5, Tab::kGssbTtcTemps, ValueFormat::kDefault},  // 179
    {"EPS Temperature #4", "C", 5, Tab::kGssbTtcTemps, ValueFormat::kDefault},  // 180
    {"EPS Temperature #5", "C", 5, Tab::kGssbTtcTemps, ValueFormat::kDefault},  // 181
    {"OBC Temperature A", "C", 5, Tab::kGssbTtcTemps, ValueFormat::kDefault},  // 182
    {"OBC Temperature B", "C", 5, Tab::kGssbTtcTemps, ValueFormat::kDefault},  // 183
    {"OBC Gyro Temp", "C", 5, Tab::kGssbTtcTemps, ValueFormat::kDefault},  // 184
    {"TTC Temp BRD", "C", 5, Tab::kGssbTtcTemps, ValueFormat::kDefault},  // 185
    {"TTC Temp PA", "C", 5, Tab::kGssbTtcTemps, ValueFormat::kDefault},  // 186
}};
// clang-format on

constexpr bool GroupsMatchRanges() {
  for (int i = 0; i < kParameterCount; ++i) {
    if (kCatalogue[i].group != GroupOf(i)) return false;
  }
  return true;
}
static_assert(GroupsMatchRanges(), "every parameter lies in the range of its beacon type");

const std::array<ParameterInfo, kParameterCount> kParameterCatalogue = kCatalogue;

}  // namespace kestrova
