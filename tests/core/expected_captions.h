// SPDX-License-Identifier: GPL-3.0-or-later
// The 187 parameter captions in index order, typed from the program's parameter list, for
// checks that must not read the catalogue they test.
#pragma once

#include <array>
#include <string_view>

namespace kestrova::test {

// clang-format off
inline constexpr std::array<std::string_view, 187> kExpectedCaptions = {
    "Boot Cause",  // 0
    "Boot Count",  // 1
    "OBC Clock",  // 2
    "Curr Flash",  // 3
    "Filesystem Mounted",  // 4
    "RAM Image",  // 5
    "Temperature A",  // 6
    "Temperature B",  // 7
    "OBC ticks",  // 8
    "Magnetic Field X",  // 9
    "Magnetic Field Y",  // 10
    "Magnetic Field Z",  // 11
    "OBC Free Memory",  // 12
    "OBC Free Buffer",  // 13
    "OBC Uptime",  // 14
    "Gyro X",  // 15
    "Gyro Y",  // 16
    "Gyro Z",  // 17
    "Gyro Temperature",  // 18
    "Flash Total",  // 19
    "Flash Used",  // 20
    "Flash Free",  // 21
    "GPIO Test",  // 22
    "GPIO SW",  // 23
    "GPIO Power",  // 24
    "OM State",  // 25
    "OP TR Connection",  // 26
    "OP TR Connection active",  // 27
    "Output OFF delta #0",  // 28
    "Output OFF delta #1",  // 29
    "Output OFF delta #2",  // 30
    "Output OFF delta #3",  // 31
    "Output OFF delta #4",  // 32
    "Output OFF delta #5",  // 33
    "Output OFF delta #6",  // 34
    "Output OFF delta #7",  // 35
    "Output On delta #0",  // 36
    "Output On delta #1",  // 37
    "Output On delta #2",  // 38
    "Output On delta #3",  // 39
    "Output On delta #4",  // 40
    "Output On delta #5",  // 41
    "Output On delta #6",  // 42
    "Output On delta #7",  // 43
    "WDG CSP pings left #0",  // 44
    "WDG CSP pings left #1",  // 45
    "Boot Cause",  // 46
    "Sun Current",  // 47
    "Current In #0",  // 48
    "Current In #1",  // 49
    "Current In #2",  // 50
    "Current Out #0",  // 51
    "Current Out #1",  // 52
    "Current Out #2",  // 53
    "Current Out #3",  // 54
    "Current Out #4",  // 55
    "Current Out #5",  // 56
    "Current System",  // 57
    "Temperature #0",  // 58
    "Temperature #1",  // 59
    "Temperature #2",  // 60
    "Temperature #3",  // 61
    "Temperature #4",  // 62
    "Temperature #5",  // 63
    "Battery Mode",  // 64
    "PPT Mode",  // 65
    "Boot Counter",  // 66
    "Latchup #0",  // 67
    "Latchup #1",  // 68
    "Latchup #2",  // 69
    "Latchup #3",  // 70
    "Latchup #4",  // 71
    "Latchup #5",  // 72
    "Counter WDT CSP #0",  // 73
    "Counter WDT CSP #1",  // 74
    "Counter WDT GND",  // 75
    "Counter WDT I2C",  // 76
    "Output #0",  // 77
    "Output #1",  // 78
    "Output #2",  // 79
    "Output #3",  // 80
    "Output #4",  // 81
    "Output #5",  // 82
    "Output #6",  // 83
    "Output #7",  // 84
    "WDT GND Time left",  // 85
    "WDT I2C Time left",  // 86
    "Battery Voltage",  // 87
    "Voltage VBoost #0",  // 88
    "Voltage VBoost #1",  // 89
    "Voltage VBoost #2",  // 90
    "WDT CSPC #0",  // 91
    "WDT CSPC #1",  // 92
    "GSSB NX ReBoot Count",  // 93
    "GSSB NX Curr State",  // 94
    "GSSB NX Antenna State",  // 95
    "GSSB NX Attempts Total",  // 96
    "GSSB NY ReBoot Count",  // 97
    "GSSB NY Curr State",  // 98
    "GSSB NY Antenna State",  // 99
    "GSSB NY Attempts Total",  // 100
    "GSSB PX ReBoot Count",  // 101
    "GSSB PX Curr State",  // 102
    "GSSB PX Antenna State",  // 103
    "GSSB PX Attempts Total",  // 104
    "GSSB PY ReBoot Count",  // 105
    "GSSB PY Curr State",  // 106
    "GSSB PY Antenna State",  // 107
    "GSSB PY Attempts Total",  // 108
    "TTC TEMBRD",  // 109
    "TTC Last RFERR",  // 110
    "TTC Last RSSI",  // 111
    "TTC Total RX Bytes",  // 112
    "TTC RX Bytes",  // 113
    "TTC TOT RX Count",  // 114
    "TTC RX Count",  // 115
    "TTC Total TX Bytes",  // 116
    "TTC TX Bytes",  // 117
    "TTC Total TX Count",  // 118
    "TTC TX Count",  // 119
    "TTC TEMP A",  // 120
    "TTC Boot Cause",  // 121
    "TTC BGND RSSI",  // 122
    "TTC ACTIVE CONF",  // 123
    "TTC Boot Count",  // 124
    "TTC Last Contact",  // 125
    "TTC TX Duty",  // 126
    "Ext MagField Valid",  // 127
    "Ext MagField X",  // 128
    "Ext MagField Y",  // 129
    "Ext MagField Z",  // 130
    "GPS Position Dev X",  // 131
    "GPS Position Dev Y",  // 132
    "GPS Position Dev Z",  // 133
    "GPS Position Dev X",  // 134
    "GPS Position Dev Y",  // 135
    "GPS Position Dev Z",  // 136
    "GPS Valid",  // 137
    "Gyro Valid",  // 138
    "Gyro X",  // 139
    "Gyro Y",  // 140
    "Gyro Z",  // 141
    "MagField X",  // 142
    "MagField Y",  // 143
    "MagField Z",  // 144
    "MagFiled valid",  // 145
    "Status RUN",  // 146
    "ACS Mode",  // 147
    "ADS Mode",  // 148
    "Ephem Mode",  // 149
    "Bdot Detumbling",  // 150
    "Boot Cause",  // 151
    "Boot Count",  // 152
    "Current GSSB #1",  // 153
    "Current GSSB #2",  // 154
    "Current PWM",  // 155
    "Current GPS",  // 156
    "Current WDE",  // 157
    "Sun Sensor Temp X+",  // 158
    "Sun Sensor Temp X-",  // 159
    "Sun Sensor Temp Y+",  // 160
    "Sun Sensor Temp Y-",  // 161
    "Sun Sensor Temp Z+",  // 162
    "not used",  // 163
    "Ext Magn Temp 32",  // 164
    "FSS Temp X+",  // 165
    "FSS Temp X-",  // 166
    "FSS Temp Y+",  // 167
    "FSS Temp Y-",  // 168
    "FSS Temp Z+",  // 169
    "not used",  // 170
    "not used",  // 171
    "not used",  // 172
    "Gyro Temp 32",  // 173
    "AOCS Temperature A",  // 174
    "AOCS Temperature B",  // 175
    "EPS Temperature #0",  // 176
    "EPS Temperature #1",  // 177
    "EPS Temperature #2",  // 178
    "EPS Temperature #3",  // 179
    "EPS Temperature #4",  // 180
    "EPS Temperature #5",  // 181
    "OBC Temperature A",  // 182
    "OBC Temperature B",  // 183
    "OBC Gyro Temp",  // 184
    "TTC Temp BRD",  // 185
    "TTC Temp PA",  // 186
};
// clang-format on

}  // namespace kestrova::test
