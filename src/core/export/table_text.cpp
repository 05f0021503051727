// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/table_text.h"

#include "telemetry/field_decoders.h"
#include "telemetry/parameter_catalogue.h"
#include "text/number_text.h"

namespace kestrova {

std::string CsvHeaderLine() {
  std::string line = "time;";
  for (const ParameterInfo& p : kParameterCatalogue) {
    line += p.caption;
    line += ';';
  }
  line += kLineEnd;
  return line;
}

void AppendCsvRecordLine(std::string& out, const TelemetryRecord& record, char decimalSeparator) {
  out += record.RxTimestamp;
  out += ';';
  for (double v : record.Values) {
    AppendNumber(out, v, decimalSeparator);
    out += ';';
  }
  out += kLineEnd;
}

std::string BuildCsv(std::span<const TelemetryRecord> records, char decimalSeparator) {
  std::string out = CsvHeaderLine();
  out.reserve(out.size() + records.size() * 700);
  for (const TelemetryRecord& r : records) AppendCsvRecordLine(out, r, decimalSeparator);
  return out;
}

std::string BuildTlm(std::span<const std::string> valueTexts) {
  std::string out;
  out += kTlmTitle;
  out += kLineEnd;
  out.append(67, '=');
  out += kLineEnd;
  out += kLineEnd;
  for (int i = 0; i < kParameterCount; ++i) {
    const ParameterInfo& p = Parameter(i);
    out += PadRight(p.caption, kTlmCaptionWidth);
    out += ": ";
    if (static_cast<std::size_t>(i) < valueTexts.size()) out += valueTexts[i];
    out += ' ';
    out += p.unit;
    out += kLineEnd;
  }
  return out;
}

std::string ExportPathFor(std::string_view inputPath, std::string_view extension) {
#ifdef _WIN32
  const std::size_t nameStart = inputPath.find_last_of("\\/") + 1;
#else
  const std::size_t nameStart = inputPath.find_last_of('/') + 1;
#endif
  const std::size_t dot = inputPath.find('.', nameStart);
  std::string path(inputPath.substr(0, dot));
  path += '.';
  path += extension;
  return path;
}

}  // namespace kestrova
