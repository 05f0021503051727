// SPDX-License-Identifier: GPL-3.0-or-later
// Numbers and dates as the panel, the exports and the CLI show them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "telemetry/field_decoders.h"
#include "telemetry/parameter_catalogue.h"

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

/// The text of parameter `index`'s value in its catalogue format.
std::string FormatValue(int index, double value, char decimalSeparator);

/// The shortest text that reads back to the same double ("." separator), or "null" for
/// NaN and infinities; for JSON.
std::string FormatJsonNumber(double value);

/// The text of parameter `index`'s value as the satellite sent it, for data tools and the
/// window's read-outs: a field scaled by 0.1 as the exact decimal of its count divided by 10
/// (a count of 189 gives 18.9, -24 gives -2.4), a single-precision field as the shortest
/// text that reads back to the same single (105.611626), any other value as the shortest
/// text that reads back to the same double. `decimalSeparator` stands for the point; no
/// thousands separator; an exponent where the shortest text has one (1e+16). A value that
/// its field cannot hold is written as a double. NaN and infinities give "NaN", "Infinity"
/// and "-Infinity".
std::string ValueText(int index, double value, char decimalSeparator = '.');

/// Appends ValueText(index, value, decimalSeparator) to `out`.
void AppendValueText(std::string& out, int index, double value, char decimalSeparator = '.');

/// The decimal separator of the C library's current LC_NUMERIC locale ("." under LC_ALL=C).
char LocaleDecimalSeparator();

/// The locale's date (strftime "%x"), a blank and its time ("%X") under LC_TIME; the date
/// alone when the time of day is 00:00:00.
std::string LocaleDateTimeText(const DateTime& t);

/// "YYYY-MM-DD HH:MM:SS".
std::string IsoDateTimeText(const DateTime& t);

/// ISO 8601 UTC for data tools: "YYYY-MM-DDTHH:MM:SSZ", or with `withMilliseconds`
/// "YYYY-MM-DDTHH:MM:SS.mmmZ"; empty outside the years 1 to 9999.
std::string IsoUtcText(std::int64_t millisecondsSince1970, bool withMilliseconds);

/// The seconds since 1970 of a "YYYY-MM-DD HH:MM:SS" text (UTC), or nullopt when the text is
/// not exactly that form or names no real date and time.
std::optional<std::int64_t> ParseDateTimeText(std::string_view text);

}  // namespace kestrova
