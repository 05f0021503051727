// SPDX-License-Identifier: GPL-3.0-or-later
// Plain RFC 4180 CSV for data tools (UTF-8, "," between fields, "." decimal point, CR LF
// line ends): a field as it must be written, the beacons of one type with a column per
// parameter key, and the data behind a chart, one line per record shown. Both write a value
// as the satellite sent it (ValueText), and a value that is no number or is infinite (a
// float field whose bits spell NaN or an infinity) as an empty field, which data tools
// such as pandas and R read as a missing value.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "telemetry/telemetry_record.h"

namespace kestrova {

/// Appends `utf8` as one CSV field: as it is, or quoted (quotes doubled) when it holds a
/// comma, a quote or a line end.
void AppendCsvField(std::string& out, std::string_view utf8);

/// Appends parameter `index`'s `value` as a CSV field: ValueText for a finite value, nothing
/// for NaN and infinities.
void AppendCsvValue(std::string& out, int index, double value);

/// The header line of the plain CSV of beacon type `type`: rx_time (as the file gave it),
/// rx_time_utc (the same as ISO 8601 UTC, empty when it is no date), obc_time_utc,
/// spacecraft and the keys of that type's parameters in index order; CR LF at the end.
std::string PlainCsvHeader(int type);

/// One beacon of type `type` as a line of the plain CSV, CR LF at the end: its receive time
/// as the file gave it, quoted where it must be, and as ISO 8601 UTC, its on-board time
/// (ObcTimeUtcText), the spacecraft's name (its number when it has none) and its values.
void AppendPlainCsvLine(std::string& out, int type, const TelemetryRecord& record);

/// One record of a chart: the time the chart places it at (UTF-8), its record number in the
/// store, and the value of each series, nullopt where the series shows no point for it.
struct ChartCsvRow {
  std::string time;
  int record = 0;
  std::vector<std::optional<double>> values;
};

/// RFC 4180 CSV in UTF-8: the header "time,record" and the keys of the parameters
/// `indexes`, then one line per row; values as AppendCsvValue writes them, an empty field
/// for a series without a point for the record too.
std::string BuildChartCsv(std::span<const int> indexes, std::span<const ChartCsvRow> rows);

}  // namespace kestrova
