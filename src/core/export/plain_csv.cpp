// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/plain_csv.h"

#include <cmath>

#include "telemetry/beacon_layouts.h"
#include "telemetry/parameter_catalogue.h"
#include "telemetry/value_text.h"
#include "text/date_time.h"
#include "text/text_encoding.h"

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

void AppendCsvValue(std::string& out, int index, double value) {
  if (std::isfinite(value)) AppendValueText(out, index, value);
}

std::string PlainCsvHeader(int type) {
  std::string line = "rx_time,rx_time_utc,obc_time_utc,spacecraft";
  const ParameterRange g = ParameterRangeOf(type);
  for (int i = g.first; i <= g.last; ++i) {
    line += ',';
    line += Parameter(i).key;
  }
  line += "\r\n";
  return line;
}

void AppendPlainCsvLine(std::string& out, int type, const TelemetryRecord& r) {
  AppendCsvField(out, Cp1252ToUtf8(r.RxTimestamp));
  out += ',';
  out += RxTimeUtcText(r.RxTimestamp);
  out += ',';
  out += ObcTimeUtcText(type, r.ObcTimeMs);
  out += ',';
  const std::string_view name = SpacecraftName(r.SpacecraftId);
  out += name.empty() ? std::to_string(r.SpacecraftId) : std::string(name);
  const ParameterRange g = ParameterRangeOf(type);
  for (int i = g.first; i <= g.last; ++i) {
    out += ',';
    AppendCsvValue(out, i, r.Values[i]);
  }
  out += "\r\n";
}

std::string BuildChartCsv(std::span<const int> indexes, std::span<const ChartCsvRow> rows) {
  std::string out = "time,spacecraft,type,record";
  for (const int index : indexes) {
    out += ',';
    AppendCsvField(out, Parameter(index).key);
  }
  out += "\r\n";
  for (const ChartCsvRow& row : rows) {
    AppendCsvField(out, row.time);
    out += ',';
    AppendCsvField(out, row.spacecraft);
    out += ',';
    if (row.type > 0) out += std::to_string(row.type);
    out += ',';
    if (row.record) out += std::to_string(*row.record);
    for (std::size_t c = 0; c < indexes.size(); ++c) {
      out += ',';
      if (c < row.values.size() && row.values[c]) AppendCsvValue(out, indexes[c], *row.values[c]);
    }
    out += "\r\n";
  }
  return out;
}

}  // namespace kestrova
