// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/plain_csv.h"

#include <cmath>

#include "telemetry/parameter_catalogue.h"
#include "telemetry/value_text.h"

namespace kestrova {

void AppendCsvField(std::string& out, std::string_view utf8) {
  if (utf8.find_first_of(",\"\r\n") == std::string_view::npos) {
    out += utf8;
    return;
  }
  out += '"';
  for (const char c : utf8) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

std::string BuildChartCsv(std::span<const int> indexes, std::span<const ChartCsvRow> rows) {
  std::string out = "time,record";
  for (const int index : indexes) {
    out += ',';
    AppendCsvField(out, Parameter(index).key);
  }
  out += "\r\n";
  for (const ChartCsvRow& row : rows) {
    AppendCsvField(out, row.time);
    out += ',';
    out += std::to_string(row.record);
    for (std::size_t c = 0; c < indexes.size(); ++c) {
      out += ',';
      if (c < row.values.size() && row.values[c] && std::isfinite(*row.values[c])) {
        AppendValueText(out, indexes[c], *row.values[c]);
      }
    }
    out += "\r\n";
  }
  return out;
}

}  // namespace kestrova
