// SPDX-License-Identifier: GPL-3.0-or-later
// Numbers as the panel, the exports and the CLI show them.
#pragma once

#include <string>
#include <string_view>

namespace kestrova {

/// The default number text: at most 15 significant digits, no trailing zeros, no thousands
/// separator, exponent form (1E+15, 1E-05) below 1E-04 and from 1E+15 on in magnitude.
/// NaN and infinities become "NaN", "Infinity" and "-Infinity".
std::string FormatNumber(double value, char decimalSeparator);

/// Appends FormatNumber(value) to `out` (the hot path of the CSV builder).
void AppendNumber(std::string& out, double value, char decimalSeparator);

/// The format "0.00": two decimals, rounded half away from zero, at least one digit
/// before the separator.
std::string FormatFixed2(double value, char decimalSeparator);

/// The shortest text that reads back to the same double ("." separator), or "null" for
/// NaN and infinities; for JSON.
std::string FormatJsonNumber(double value);

/// The decimal separator of the C library's current LC_NUMERIC locale ("." under LC_ALL=C).
char LocaleDecimalSeparator();

/// "1 beacon", "3 beacons": `count` and the noun in the number it calls for.
std::string CountText(long long count, std::string_view one, std::string_view many);

}  // namespace kestrova
