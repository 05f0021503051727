// SPDX-License-Identifier: GPL-3.0-or-later
// Plain RFC 4180 CSV for data tools: a field as it must be written, and the data behind a
// chart, one line per record shown.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova {

/// Appends `utf8` as one CSV field: as it is, or quoted (quotes doubled) when it holds a
/// comma, a quote or a line end.
void AppendCsvField(std::string& out, std::string_view utf8);

/// One record of a chart: the time the chart places it at (UTF-8), its record number in the
/// store, and the value of each series, nullopt where the series shows no point for it.
struct ChartCsvRow {
  std::string time;
  int record = 0;
  std::vector<std::optional<double>> values;
};

/// RFC 4180 CSV in UTF-8: the header "time,record" and the keys of the parameters
/// `indexes`, then one line per row; "," between fields, "." decimal point, values as
/// ValueText writes them, an empty field for a missing or non-finite value, fields quoted
/// where they must be, CR LF line ends.
std::string BuildChartCsv(std::span<const int> indexes, std::span<const ChartCsvRow> rows);

}  // namespace kestrova
