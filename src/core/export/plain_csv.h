// SPDX-License-Identifier: GPL-3.0-or-later
// Plain RFC 4180 CSV for data tools: a field as it must be written, and the data behind a
// chart, one line per beacon shown.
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

/// One beacon of a chart: the time the chart places it at (UTF-8), its spacecraft (empty when
/// unknown), its beacon type, its record number in the window's store (none for a beacon of
/// the history), and the value of each parameter, nullopt where the chart shows no point
/// for it.
struct ChartCsvRow {
  std::string time;
  std::string spacecraft;
  int type = 0;
  std::optional<int> record;
  std::vector<std::optional<double>> values;
};

/// RFC 4180 CSV in UTF-8: the header "time,spacecraft,type,record" and the keys of the
/// parameters `indexes`, then one line per row; "," between fields, "." decimal point, values
/// as ValueText writes them, an empty field for a missing or non-finite value, fields quoted
/// where they must be, CR LF line ends.
std::string BuildChartCsv(std::span<const int> indexes, std::span<const ChartCsvRow> rows);

}  // namespace kestrova
