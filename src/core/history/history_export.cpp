// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/history_export.h"

#include <array>
#include <cmath>
#include <set>

#include "export/json_text.h"
#include "export/plain_csv.h"
#include "history/history_store.h"
#include "telemetry/beacon_layouts.h"
#include "telemetry/parameter_catalogue.h"
#include "telemetry/value_text.h"
#include "text/date_time.h"

namespace kestrova {

namespace {

// Values as the plain CSV writes them (an empty field for NaN and infinities); a field a
// beacon does not reach is empty too.
void AppendExportValue(std::string& out, int index, const std::optional<double>& v) {
  if (v) AppendCsvValue(out, index, *v);
}

// "YYYY-MM-DD HH:MM:SS", as a KISS file's receive-time frame gives it.
std::string RxTimeText(const std::optional<std::int64_t>& ms) {
  return ms ? UtcDisplayText(*ms, false) : std::string();
}

std::string UtcText(const std::optional<std::int64_t>& ms) {
  return ms ? IsoUtcText(*ms, true) : std::string();
}

std::string ObcTimeText(int type, const std::optional<std::int64_t>& ms) {
  return ms ? ObcTimeUtcText(type, *ms) : std::string();
}

void AppendCsvLine(std::string& out, const HistoryBeacon& b, const std::vector<int>& columns) {
  out += RxTimeText(b.rxTimeMs);
  out += ',';
  out += UtcText(b.rxTimeMs);
  out += ',';
  out += ObcTimeText(b.type, b.obcTimeMs);
  out += ',';
  out += b.spacecraft;
  for (std::size_t k = 0; k < b.values.size() && k < columns.size(); ++k) {
    out += ',';
    AppendExportValue(out, columns[k], b.values[k]);
  }
  out += "\r\n";
}

// `parameters`: those of the beacon's values (ParametersOfType).
void AppendJsonLine(std::string& out, const HistoryBeacon& b, const std::vector<int>& parameters,
                    const HistoryExportRequest& request) {
  out += "{\"frame_id\":" + std::to_string(b.frameId);
  out += ",\"type\":" + std::to_string(b.type);
  out += ",\"spacecraft_id\":" + std::to_string(b.spacecraftId);
  out += ",\"spacecraft\":";
  AppendJsonString(out, b.spacecraft);
  const auto text = [&](std::string_view key, const std::string& value) {
    out += ",\"";
    out += key;
    out += "\":";
    value.empty() ? void(out += "null") : AppendJsonString(out, value);
  };
  text("rx_time", RxTimeText(b.rxTimeMs));
  text("rx_time_utc", UtcText(b.rxTimeMs));
  text("obc_time_utc", ObcTimeText(b.type, b.obcTimeMs));
  if (b.type == 1) {
    out += ",\"sw_version\":";
    b.swVersion ? AppendJsonString(out, *b.swVersion) : void(out += "null");
  }
  out += ",\"values\":{";
  for (std::size_t k = 0; k < parameters.size() && k < b.values.size(); ++k) {
    if (k) out += ',';
    AppendJsonString(out, Parameter(parameters[k]).key);
    out += ':';
    if (b.values[k] && std::isfinite(*b.values[k])) {
      AppendValueText(out, parameters[k], *b.values[k]);
    } else {
      out += "null";
    }
  }
  out += '}';
  if (request.jsonMembers) request.jsonMembers(out, b, parameters);
  out += "}\n";
}

}  // namespace

bool WriteHistoryExport(HistoryStore& store, const HistoryExportRequest& request,
                        const std::function<void(std::string_view)>& write) {
  const bool csv = request.format == HistoryExportFormat::kCsv;
  HistoryQuery query;
  query.spacecraft = request.spacecraft;
  query.fromMs = request.fromMs;
  query.toMs = request.toMs;
  query.parameters = request.keys;
  if (request.type) {
    query.types = {*request.type};
  } else if (!request.keys.empty()) {
    std::set<int> types;
    for (const int i : request.keys) types.insert(BeaconTypeOf(i));
    query.types.assign(types.begin(), types.end());
  }
  std::string pending;
  std::vector<int> columns = request.keys;
  if (csv) {
    pending = "rx_time,rx_time_utc,obc_time_utc,spacecraft";
    if (columns.empty() && request.type) columns = ParametersOfType(*request.type, {});
    for (const int i : columns) {
      pending += ',';
      pending += Parameter(i).key;
    }
    pending += "\r\n";
  }
  std::array<std::vector<int>, kBeaconTypeCount + 1> parametersOf;
  for (int type = 1; type <= kBeaconTypeCount; ++type) {
    parametersOf[type] = ParametersOfType(type, request.keys);
  }
  const bool ok = store.ForEachBeacon(query, [&](const HistoryBeacon& b) {
    if (csv) {
      AppendCsvLine(pending, b, columns);
    } else {
      AppendJsonLine(pending, b, parametersOf[b.type], request);
    }
    if (pending.size() > (1 << 20)) {
      write(pending);
      pending.clear();
    }
  });
  write(pending);
  return ok;
}

}  // namespace kestrova
