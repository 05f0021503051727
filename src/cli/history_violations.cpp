// SPDX-License-Identifier: GPL-3.0-or-later
#include "history_violations.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <ostream>
#include <thread>

#include "check_command.h"
#include "data_formats.h"
#include "telemetry/beacon_layouts.h"
#include "telemetry/value_text.h"
#include "text/date_time.h"
#include "text/number_text.h"

namespace kestrova {

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFileError = 1;
constexpr std::int64_t kEarliest = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kLatest = std::numeric_limits<std::int64_t>::max();

// The parameters of `type` that have a band for some spacecraft: the global entries, or
// those of a spacecraft the file names.
std::vector<int> LimitedParameters(const LimitSet& limits, int type) {
  std::vector<int> out;
  const ParameterRange g = ParameterRangeOf(type);
  for (int i = g.first; i <= g.last; ++i) {
    bool limited = limits.For(0, i) != nullptr;  // 0 names no spacecraft: the global entry
    for (const KnownSpacecraft& s : kKnownSpacecraft) limited = limited || limits.For(s.id, i);
    if (limited) out.push_back(i);
  }
  return out;
}

std::string SecondsText(std::int64_t ms) {
  std::int64_t seconds = ms / 1000;
  if (ms % 1000 < 0) --seconds;
  const auto date = UnixTimeToDate(static_cast<double>(seconds));
  return date ? IsoDateTimeText(*date) : std::string("-");
}

std::string SpacecraftText(int id) {
  const std::string_view name = SpacecraftName(id);
  return name.empty() ? std::string(kUnknownSpacecraft) : std::string(name);
}

}  // namespace

std::optional<std::vector<LimitPeriod>> FindViolations(HistoryStore& store,
                                                       const ViolationsRequest& request,
                                                       std::string& error) {
  // The parameters of one type are read and checked apart from those of another, so the
  // types are shared out over the cores, each share read through a connection of its own;
  // the first share uses the caller's.
  struct Share {
    std::vector<int> types;
    std::size_t parameters = 0;
    std::unique_ptr<HistoryStore> store;
    std::vector<LimitPeriod> periods;
    std::string error;
  };
  const unsigned cores = std::thread::hardware_concurrency();
  std::vector<Share> shares(std::clamp(cores, 1u, static_cast<unsigned>(kBeaconTypeCount)));
  std::vector<std::pair<std::size_t, int>> types;  // parameters to check, type
  for (int type = 1; type <= kBeaconTypeCount; ++type) {
    const std::size_t n = LimitedParameters(*request.limits, type).size();
    if (n > 0) types.emplace_back(n, type);
  }
  std::sort(types.rbegin(), types.rend());
  for (const auto& [n, type] : types) {
    Share& lightest = *std::min_element(
        shares.begin(), shares.end(),
        [](const Share& a, const Share& b) { return a.parameters < b.parameters; });
    lightest.types.push_back(type);
    lightest.parameters += n;
  }
  for (std::size_t i = 1; i < shares.size(); ++i) {
    if (shares[i].types.empty()) continue;
    auto own = std::make_unique<HistoryStore>();
    if (own->Open(store.Path(), HistoryAccess::kReadOnly).status == HistoryOpenStatus::kRefused) {
      // Read with the caller's connection, after its own share.
      shares[0].types.insert(shares[0].types.end(), shares[i].types.begin(), shares[i].types.end());
      shares[i].types.clear();
      continue;
    }
    shares[i].store = std::move(own);
  }

  const auto check = [&request](Share& share, HistoryStore& reader) {
    LimitPeriodBuilder builder(request.limits, request.fromMs.value_or(kEarliest),
                               request.toMs ? *request.toMs - 1 : kLatest);
    for (const std::string& spacecraft : request.spacecraft) {
      for (const int type : share.types) {
        HistoryQuery query;
        query.spacecraft = spacecraft;
        query.types = {type};
        query.parameters = LimitedParameters(*request.limits, type);
        // Every dated sample before the end, so that the state at the range's start is known.
        query.fromMs = kEarliest;
        query.toMs = request.toMs;
        const std::vector<int>& indexes = query.parameters;
        const bool ok = reader.ForEachBeacon(query, [&](const HistoryBeacon& b) {
          if (!b.rxTimeMs) return;
          for (std::size_t k = 0; k < indexes.size() && k < b.values.size(); ++k) {
            if (b.values[k]) builder.Feed(b.spacecraftId, indexes[k], *b.values[k], *b.rxTimeMs);
          }
        });
        if (!ok) {
          share.error = reader.Error();
          return;
        }
      }
    }
    share.periods = builder.Finish();
  };
  std::vector<std::thread> workers;
  for (Share& share : shares) {
    if (share.store) workers.emplace_back(check, std::ref(share), std::ref(*share.store));
  }
  check(shares[0], store);
  for (std::thread& t : workers) t.join();

  std::vector<LimitPeriod> periods;
  for (Share& share : shares) {
    if (!share.error.empty()) {
      error = share.error;
      return std::nullopt;
    }
    periods.insert(periods.end(), share.periods.begin(), share.periods.end());
  }
  // As one builder orders them; a parameter's periods are all of one share, in order.
  std::stable_sort(periods.begin(), periods.end(), [](const LimitPeriod& a, const LimitPeriod& b) {
    if (a.firstMs != b.firstMs) return a.firstMs < b.firstMs;
    if (a.spacecraftId != b.spacecraftId) return a.spacecraftId < b.spacecraftId;
    return a.index < b.index;
  });
  return periods;
}

std::string PeriodText(const LimitPeriod& p, char decimalSeparator) {
  std::string line = SecondsText(p.firstMs);
  line += " -> ";
  line += SecondsText(p.lastMs);
  line += ' ';
  line += SpacecraftText(p.spacecraftId);
  line += ' ';
  line += Parameter(p.index).key;
  line += ' ';
  line += LimitStateName(p.state);
  line += ' ';
  line += std::to_string(p.samples);
  line += p.samples == 1 ? " sample, worst " : " samples, worst ";
  line += FormatNumber(p.worstValue, decimalSeparator);
  if (!Parameter(p.index).unit.empty()) {
    line += ' ';
    line += Parameter(p.index).unit;
  }
  return line;
}

std::string PeriodJson(const LimitPeriod& p) {
  std::string out = "{\"spacecraft\":";
  AppendJsonString(out, SpacecraftText(p.spacecraftId));
  out += ",\"spacecraft_id\":" + std::to_string(p.spacecraftId);
  out += ",\"key\":";
  AppendJsonString(out, Parameter(p.index).key);
  out += ",\"state\":";
  AppendJsonString(out, LimitStateName(p.state));
  for (const auto& [name, ms] :
       {std::pair{"first_rx_time_utc", p.firstMs}, std::pair{"last_rx_time_utc", p.lastMs}}) {
    out += ",\"";
    out += name;
    out += "\":";
    const std::string text = IsoUtcText(ms, true);
    text.empty() ? void(out += "null") : AppendJsonString(out, text);
  }
  out += ",\"samples\":" + std::to_string(p.samples);
  out += ",\"worst_value\":";
  if (std::isfinite(p.worstValue)) {
    AppendValueText(out, p.index, p.worstValue);
  } else {
    out += "null";
  }
  out += '}';
  return out;
}

int RunViolations(HistoryStore& store, const ViolationsRequest& request, std::ostream& out,
                  std::ostream& err) {
  std::string error;
  const std::optional<std::vector<LimitPeriod>> periods = FindViolations(store, request, error);
  if (!periods) {
    err << "kestrova-cli: history " << store.Path().string() << ": " << error << '\n';
    return kExitFileError;
  }
  const char separator = LocaleDecimalSeparator();
  LimitState worst = LimitState::kGreen;
  std::string text;
  for (const LimitPeriod& p : *periods) {
    text += request.json ? PeriodJson(p) : PeriodText(p, separator);
    text += '\n';
    worst = std::max(worst, p.state);
  }
  out << text;  // a full standard output is the caller's to tell
  if (worst == LimitState::kRed) return kExitRedSeen;
  if (worst == LimitState::kYellow) return kExitYellowSeen;
  return kExitOk;
}

void HistoryBeaconRecord(const HistoryBeacon& b, const std::vector<int>& parameters,
                         TelemetryRecord& record) {
  record.SpacecraftId = static_cast<std::int16_t>(b.spacecraftId);
  record.RxTimestamp = b.rxTimeMs ? SecondsText(*b.rxTimeMs) : std::string();
  record.ObcTimeMs = b.obcTimeMs.value_or(0);
  record.Values.fill(std::numeric_limits<double>::quiet_NaN());
  for (std::size_t k = 0; k < parameters.size() && k < b.values.size(); ++k) {
    if (b.values[k]) record.Values[static_cast<std::size_t>(parameters[k])] = *b.values[k];
  }
}

}  // namespace kestrova
