// SPDX-License-Identifier: GPL-3.0-or-later
#include "history_command.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <set>
#include <string_view>

#include "archive/satnogs_archive.h"
#include "check_command.h"
#include "command_line.h"
#include "data_formats.h"
#include "history/history_export.h"
#include "history/history_import.h"
#include "history/history_store.h"
#include "history_violations.h"
#include "live_source.h"
#include "stream/tcp_source.h"
#include "telemetry/beacon_layouts.h"
#include "telemetry/decoder_state.h"
#include "telemetry/parameter_catalogue.h"
#include "text/date_time.h"

namespace kestrova {

namespace {

namespace fs = std::filesystem;

constexpr int kExitOk = 0;
constexpr int kExitFileError = 1;
constexpr int kExitUsage = 2;

enum class ExportFormat { kCsv, kJson };

struct HistoryOptions {
  std::string sub;
  std::optional<std::string> history;
  bool json = false;
  std::optional<std::string> spacecraft;
  std::optional<std::int64_t> fromMs;
  std::optional<std::int64_t> toMs;
  std::optional<int> type;
  std::vector<int> keys;
  ExportFormat format = ExportFormat::kCsv;
  std::optional<std::string> limits;
  std::vector<std::string> sources;
  std::optional<TcpSource> live;
  std::string liveText;
  bool reconnect = true;
};

// ISO 8601 UTC (a fraction and an offset allowed), "YYYY-MM-DD HH:MM:SS" or a date alone.
std::int64_t ParseTimeOption(std::string_view name, const std::string& text) {
  std::optional<std::int64_t> us = ParseArchiveTime(text);
  if (!us && text.size() == 10) us = ParseArchiveTime(text + " 00:00:00");
  if (!us) {
    throw UsageError(std::string(name) +
                     " takes a time as YYYY-MM-DD[ HH:MM:SS] or ISO 8601, not '" + text + "'");
  }
  std::int64_t ms = *us / 1000;
  if (*us % 1000 < 0) --ms;
  return ms;
}

// The spacecraft as the history names them; any letter case is taken.
std::string SpacecraftOption(const std::string& text) {
  std::vector<std::string_view> names;
  for (const KnownSpacecraft& s : kKnownSpacecraft) names.push_back(s.name);
  names.push_back(kUnknownSpacecraft);
  for (const std::string_view name : names) {
    if (std::equal(name.begin(), name.end(), text.begin(), text.end(), [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) ==
                 std::tolower(static_cast<unsigned char>(b));
        })) {
      return std::string(name);
    }
  }
  std::string list;
  for (const std::string_view name : names) list += (list.empty() ? "" : ", ") + std::string(name);
  throw UsageError("--spacecraft takes one of " + list + ", not '" + text + "'");
}

std::vector<int> KeysOption(const std::string& text) {
  std::vector<int> indexes;
  std::string_view rest = text;
  while (true) {
    const std::size_t comma = rest.find(',');
    const std::string_view key = rest.substr(0, comma);
    const auto p = std::find_if(kParameterCatalogue.begin(), kParameterCatalogue.end(),
                                [&](const ParameterInfo& info) { return info.key == key; });
    if (p == kParameterCatalogue.end()) {
      throw UsageError("--keys: no parameter has the key '" + std::string(key) +
                       "' (kestrova-cli parameters lists them)");
    }
    if (std::find(indexes.begin(), indexes.end(), p->index) == indexes.end()) {
      indexes.push_back(p->index);
    }
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return indexes;
}

int TypeOption(const std::string& text) {
  int value = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size() || value < 1 ||
      value > kBeaconTypeCount) {
    throw UsageError("--type takes a beacon type from 1 to 5, not '" + text + "'");
  }
  return value;
}

HistoryOptions ParseHistoryArgs(const std::vector<std::string>& args) {
  HistoryOptions o;
  if (args.size() < 2) {
    throw UsageError(
        "history needs a subcommand: import, stats, export, violations, check or rebuild");
  }
  o.sub = args[1];
  if (o.sub != "import" && o.sub != "stats" && o.sub != "export" && o.sub != "violations" &&
      o.sub != "check" && o.sub != "rebuild") {
    throw UsageError("unknown history subcommand '" + o.sub + "'");
  }
  LiveOperand live;
  const auto operand = [&](const std::string& source) {
    if (o.sub != "import") throw UsageError("history " + o.sub + " takes no SOURCE");
    o.sources.push_back(source);
  };
  ScanCommandLine(args, 2, operand, live, [&](CommandOption& option) {
    const std::string& name = option.Name();
    const bool value = option.HasInlineValue();
    const bool isExport = o.sub == "export";
    const bool ranged = isExport || o.sub == "violations";
    if (name == "--history") {
      o.history = option.TakeValue();
      if (o.history->empty()) throw UsageError("--history needs a file");
    } else if (name == "--json" && !value && (o.sub == "stats" || o.sub == "violations")) {
      o.json = true;
    } else if (name == "--spacecraft" && ranged) {
      o.spacecraft = SpacecraftOption(option.TakeValue());
    } else if (name == "--from" && ranged) {
      o.fromMs = ParseTimeOption(name, option.TakeValue());
    } else if (name == "--to" && ranged) {
      o.toMs = ParseTimeOption(name, option.TakeValue());
    } else if (name == "--limits" && ranged) {
      if (o.limits) throw UsageError("--limits is given twice");
      o.limits = option.TakeValue();
    } else if (name == "--type" && isExport) {
      o.type = TypeOption(option.TakeValue());
    } else if (name == "--keys" && isExport) {
      o.keys = KeysOption(option.TakeValue());
    } else if (name == "--format" && isExport) {
      const std::string f = option.TakeValue();
      if (f != "csv" && f != "json")
        throw UsageError("--format takes csv or json, not '" + f + "'");
      o.format = f == "csv" ? ExportFormat::kCsv : ExportFormat::kJson;
    } else if (name == "--no-reconnect" && !value && o.sub == "import") {
      o.reconnect = false;
    } else {
      throw UsageError("unknown option '" + option.Text() + "' for history " + o.sub);
    }
  });
  if (live.source && o.sub != "import") throw UsageError("history " + o.sub + " takes no SOURCE");
  o.live = live.source;
  o.liveText = live.text;
  if (o.sub == "import") {
    CheckSources(o.sources.size(), live, o.reconnect, false,
                 "history import needs a FILE or a tcp:// source");
  }
  if (o.sub == "export") {
    if (!o.spacecraft) {
      throw UsageError("history export needs --spacecraft (AISTECHSAT-2, LUME-1 or unknown)");
    }
    for (const int i : o.keys) {
      if (o.type && BeaconTypeOf(i) != *o.type) {
        throw UsageError("--keys: " + std::string(Parameter(i).key) + " is of beacon type " +
                         std::to_string(BeaconTypeOf(i)) + ", not " + std::to_string(*o.type));
      }
    }
    if (o.limits && o.format != ExportFormat::kJson) {
      throw UsageError("--limits goes with --format json");
    }
    if (o.format == ExportFormat::kCsv && !o.type) {
      std::set<int> types;
      for (const int i : o.keys) types.insert(BeaconTypeOf(i));
      if (types.size() != 1) {
        throw UsageError("CSV holds one beacon type: give --type N, or --keys of one type");
      }
      o.type = *types.begin();
    }
  }
  if (o.sub == "violations" && !o.limits)
    throw UsageError("history violations needs --limits FILE");
  return o;
}

// ---- opening ----

fs::path HistoryPath(const HistoryOptions& o) {
  if (o.history) return *o.history;
  const char* env = std::getenv("KESTROVA_HISTORY");
  if (env && *env) return env;
  return DefaultHistoryPath();
}

std::string Percent(std::int64_t done, std::int64_t total) {
  return std::to_string(total > 0 ? done * 100 / total : 100) + "%";
}

// Opens the history for a subcommand and says on `err` what the user should know: why it is
// read-only, why it is refused; values decoded by another decoder are decoded again, with
// progress. Returns an exit code, kExitOk when the store can be used.
int OpenHistory(HistoryStore& store, const fs::path& path, bool forWriting, std::ostream& err) {
  const std::string name = "kestrova-cli: history " + path.string();
  if (path.empty()) {
    err << "kestrova-cli: no history file: set --history, KESTROVA_HISTORY, XDG_DATA_HOME or "
           "HOME\n";
    return kExitFileError;
  }
  std::error_code ec;
  if (!forWriting && !fs::exists(path, ec)) {
    err << name << ": does not exist: nothing has been recorded there yet\n";
    return kExitFileError;
  }
  if (forWriting && path == DefaultHistoryPath()) fs::create_directories(path.parent_path(), ec);

  const HistoryOpenResult r = store.Open(path, HistoryAccess::kReadWrite);
  switch (r.status) {
    case HistoryOpenStatus::kRefused:
      err << name << ": " << r.reason << '\n';
      return kExitFileError;
    case HistoryOpenStatus::kReadOnly:
      if (forWriting) {
        err << name << ": cannot record: " << r.reason.substr(r.reason.find(": ") + 2) << '\n';
        return kExitFileError;
      }
      err << name << ": " << r.reason << '\n';
      return kExitOk;
    case HistoryOpenStatus::kRebuildNeeded: {
      err << name << ": " << r.reason << "; decoding every frame again\n";
      std::int64_t shown = -1;
      const bool rebuilt = store.Rebuild([&](std::int64_t done, std::int64_t total) {
        const std::int64_t tenth = total > 0 ? done * 10 / total : 10;
        if (total >= 100000 && tenth != shown) {
          shown = tenth;
          err << name << ": decoded " << Percent(done, total) << '\n';
        }
      });
      if (!rebuilt) {
        err << name << ": cannot decode the frames again: " << store.Error() << '\n';
        return kExitFileError;
      }
      err << name << ": decoded again with decoder version " << kDecoderVersion << '\n';
      return kExitOk;
    }
    case HistoryOpenStatus::kOk:
      if (!r.reason.empty()) err << name << ": " << r.reason << '\n';
      return kExitOk;
  }
  return kExitOk;
}

// ---- import ----

void PrintCounts(std::ostream& out, const std::string& source, const HistoryCounts& c) {
  out << source << ": " << c.frames << " frames (" << c.newFrames << " new), " << c.beacons
      << " beacons (" << c.newBeacons << " new), " << c.newReceptions << " new receptions";
  if (c.undated > 0) out << ", " << c.undated << " without a receive time";
  if (c.skipped > 0) out << ", " << c.skipped << " too long to record";
  out << '\n';
}

int RunImport(const HistoryOptions& o, HistoryStore& store, std::ostream& out, std::ostream& err) {
  const std::string history = "kestrova-cli: history " + store.Path().string();
  if (o.live) {
    HistoryRecorder recorder(store, o.liveText, 0);
    HistoryFrameSink sink(recorder);
    DecoderState state;
    LiveRun run{*o.live, o.reconnect, std::nullopt, {}, {}};
    // Each read's beacons are committed as they arrive.
    run.onFrames = [&] { recorder.Commit(); };
    run.stopNow = [&] { return recorder.Failed(); };
    const LiveOutcome live = ReadLive(run, state, sink, BeaconTarget::kStream);
    if (!recorder.Failed()) recorder.Commit();
    PrintCounts(out, o.liveText, recorder.Counts());
    if (recorder.Failed()) {
      err << history << ": cannot record " << o.liveText << ": " << recorder.Error() << '\n';
      return kExitFileError;
    }
    if (!live.error.empty()) err << "kestrova-cli: " << o.liveText << ": " << live.error << '\n';
    return live.ok ? kExitOk : kExitFileError;
  }
  int code = kExitOk;
  for (const std::string& file : o.sources) {
    const HistoryImportResult r = ImportFileIntoHistory(file, store);
    PrintCounts(out, file, r.counts);
    if (!r.readOk) {
      err << "kestrova-cli: " << file << ": " << r.readError << '\n';
      code = kExitFileError;
    }
    if (r.archive && r.archive->rejected > 0) {
      err << "kestrova-cli: " << file << ": " << r.archive->rejected
          << " lines skipped: not TIMESTAMP|HEX\n";
    }
    if (!r.recordOk) {
      // What was committed stays; the rest of this file and the files after it are not read.
      err << history << ": cannot record " << file << ": " << r.recordError << '\n';
      return kExitFileError;
    }
  }
  return code;
}

// ---- stats ----

std::string TimeText(const std::optional<std::int64_t>& ms) {
  return ms ? IsoUtcText(*ms, true) : std::string();
}

void PrintStatsText(const fs::path& path, const HistoryStats& s, std::ostream& out) {
  out << "history: " << path.string() << '\n';
  out << "file size: " << s.fileBytes << " bytes\n";
  out << "schema version: " << s.schemaVersion << ", decoder version: " << s.decoderVersion << '\n';
  out << "frames: " << s.frames;
  if (!s.framesBySpacecraft.empty()) {
    out << " (";
    for (std::size_t i = 0; i < s.framesBySpacecraft.size(); ++i) {
      out << (i ? ", " : "") << s.framesBySpacecraft[i].first << ": "
          << s.framesBySpacecraft[i].second;
    }
    out << ')';
  }
  out << '\n';
  std::int64_t beacons = 0;
  for (const HistoryTypeCount& t : s.beacons) beacons += t.beacons;
  out << "beacons: " << beacons << " (" << s.undatedBeacons << " undated)\n";
  for (int type = 1; type <= kBeaconTypeCount; ++type) {
    std::int64_t n = 0;
    std::string parts;
    for (const HistoryTypeCount& t : s.beacons) {
      if (t.type != type) continue;
      n += t.beacons;
      parts += (parts.empty() ? "" : ", ") + t.spacecraft + ": " + std::to_string(t.beacons);
    }
    out << "  type " << type << ": " << n;
    if (!parts.empty()) out << " (" << parts << ')';
    out << '\n';
  }
  out << "receptions: " << s.receptions << '\n';
  out << "stations: " << s.stations.size() << '\n';
  for (const HistoryStationCount& st : s.stations) {
    out << "  " << (st.station.empty() ? "(none: KISS files and live sessions)" : st.station)
        << ": " << st.receptions << " receptions\n";
  }
  out << "imports: " << s.imports << '\n';
  if (s.firstRxMs) {
    out << "time span: " << TimeText(s.firstRxMs) << " -> " << TimeText(s.lastRxMs) << '\n';
  } else {
    out << "time span: none\n";
  }
}

void PrintStatsJson(const fs::path& path, const HistoryStats& s, std::ostream& out) {
  std::string j = "{\"history\":";
  AppendJsonString(j, path.string());
  j += ",\"file_bytes\":" + std::to_string(s.fileBytes);
  j += ",\"schema_version\":" + std::to_string(s.schemaVersion);
  j += ",\"decoder_version\":" + std::to_string(s.decoderVersion);
  j += ",\"frames\":" + std::to_string(s.frames);
  j += ",\"frames_by_spacecraft\":{";
  for (std::size_t i = 0; i < s.framesBySpacecraft.size(); ++i) {
    if (i) j += ',';
    AppendJsonString(j, s.framesBySpacecraft[i].first);
    j += ':' + std::to_string(s.framesBySpacecraft[i].second);
  }
  std::int64_t beacons = 0;
  for (const HistoryTypeCount& t : s.beacons) beacons += t.beacons;
  j += "},\"beacons\":" + std::to_string(beacons);
  j += ",\"undated_beacons\":" + std::to_string(s.undatedBeacons);
  j += ",\"beacons_by_type\":{";
  for (int type = 1; type <= kBeaconTypeCount; ++type) {
    if (type > 1) j += ',';
    j += '"';
    j += std::to_string(type);
    j += "\":{";
    bool first = true;
    for (const HistoryTypeCount& t : s.beacons) {
      if (t.type != type) continue;
      if (!first) j += ',';
      first = false;
      AppendJsonString(j, t.spacecraft);
      j += ":{\"beacons\":" + std::to_string(t.beacons) +
           ",\"undated\":" + std::to_string(t.undated) + "}";
    }
    j += '}';
  }
  j += "},\"receptions\":" + std::to_string(s.receptions);
  j += ",\"stations\":[";
  for (std::size_t i = 0; i < s.stations.size(); ++i) {
    if (i) j += ',';
    j += "{\"station\":";
    AppendJsonString(j, s.stations[i].station);
    j += ",\"receptions\":" + std::to_string(s.stations[i].receptions) + "}";
  }
  j += "],\"imports\":" + std::to_string(s.imports);
  j += ",\"first_rx_time_utc\":";
  s.firstRxMs ? AppendJsonString(j, TimeText(s.firstRxMs)) : void(j += "null");
  j += ",\"last_rx_time_utc\":";
  s.lastRxMs ? AppendJsonString(j, TimeText(s.lastRxMs)) : void(j += "null");
  j += "}\n";
  out << j;
}

// ---- export ----

int RunExport(const HistoryOptions& o, HistoryStore& store, std::ostream& out, std::ostream& err) {
  // With --limits each object gains the states after it, of the beacons exported before it.
  std::optional<LimitChecker> checker;
  if (o.limits) {
    auto limits = LoadLimitsForCli(*o.limits, err);
    if (!limits) return kExitFileError;
    checker.emplace(std::move(limits));
  }
  HistoryExportRequest request;
  request.spacecraft = *o.spacecraft;
  request.fromMs = o.fromMs;
  request.toMs = o.toMs;
  request.type = o.type;
  request.keys = o.keys;
  request.format =
      o.format == ExportFormat::kCsv ? HistoryExportFormat::kCsv : HistoryExportFormat::kJsonLines;
  TelemetryRecord record;
  if (checker) {
    request.jsonMembers = [&](std::string& line, const HistoryBeacon& b,
                              const std::vector<int>& parameters) {
      HistoryBeaconRecord(b, parameters, record);
      checker->FeedBeacon(b.type, record);
      AppendLimitsMember(line, *checker, b.spacecraftId, b.type);
    };
  }
  const bool ok = WriteHistoryExport(store, request, [&](std::string_view bytes) {
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  });
  if (!ok) {
    err << "kestrova-cli: history " << store.Path().string() << ": " << store.Error() << '\n';
    return kExitFileError;
  }
  return kExitOk;
}

// ---- check and rebuild ----

int RunCheck(HistoryStore& store, std::ostream& out) {
  const HistoryCheckResult r = store.Check();
  for (const std::string& p : r.problems) out << p << '\n';
  out << "frames decoded again and compared: " << r.framesCompared << '\n';
  out << (r.ok ? "history is sound\n" : "history has problems\n");
  return r.ok ? kExitOk : kExitFileError;
}

int RunRebuild(HistoryStore& store, std::ostream& out, std::ostream& err) {
  std::int64_t frames = 0;
  if (!store.Rebuild([&](std::int64_t done, std::int64_t) { frames = done; })) {
    err << "kestrova-cli: history " << store.Path().string()
        << ": cannot decode the frames again: " << store.Error() << '\n';
    return kExitFileError;
  }
  out << "decoded " << frames << " frames again with decoder version " << kDecoderVersion << '\n';
  return kExitOk;
}

}  // namespace

int RunHistoryCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  HistoryOptions o;
  try {
    o = ParseHistoryArgs(args);
  } catch (const UsageError& e) {
    err << "kestrova-cli: " << e.message() << "\nTry 'kestrova-cli --help'.\n";
    return kExitUsage;
  }
  const fs::path path = HistoryPath(o);
  const bool forWriting = o.sub == "import" || o.sub == "rebuild";
  HistoryStore store;
  const int opened = OpenHistory(store, path, forWriting, err);
  if (opened != kExitOk) return opened;
  if (o.sub == "import") return RunImport(o, store, out, err);
  if (o.sub == "export") return RunExport(o, store, out, err);
  if (o.sub == "violations") {
    ViolationsRequest request;
    request.limits = LoadLimitsForCli(*o.limits, err);
    if (!request.limits) return kExitFileError;
    request.spacecraft = o.spacecraft ? std::vector<std::string>{*o.spacecraft}
                                      : std::vector<std::string>{"AISTECHSAT-2", "LUME-1",
                                                                 std::string(kUnknownSpacecraft)};
    request.fromMs = o.fromMs;
    request.toMs = o.toMs;
    request.json = o.json;
    return RunViolations(store, request, out, err);
  }
  if (o.sub == "check") return RunCheck(store, out);
  if (o.sub == "rebuild") return RunRebuild(store, out, err);
  const std::optional<HistoryStats> stats = store.Stats();
  if (!stats) {
    err << "kestrova-cli: history " << path.string() << ": " << store.Error() << '\n';
    return kExitFileError;
  }
  o.json ? PrintStatsJson(path, *stats, out) : PrintStatsText(path, *stats, out);
  return kExitOk;
}

std::string HistoryHelpCommands() {
  return "  history import SOURCE...        record files, exports and a tcp:// source (until\n"
         "                                  SIGINT or SIGTERM) in the history: each frame\n"
         "                                  once per spacecraft, each reception once\n"
         "  history stats [--json]          frames, beacons per type and spacecraft,\n"
         "                                  receptions, stations, time span, file size\n"
         "  history export --spacecraft S [--from T] [--to T] [--type N] [--keys K,...] [--format "
         "F]\n"
         "                                  beacons of one spacecraft by receive time, as\n"
         "                                  plain CSV of one type or JSON Lines (with\n"
         "                                  --limits LIMITS, each object's limit states)\n"
         "  history violations --limits LIMITS [--spacecraft S] [--from T] [--to T] [--json]\n"
         "                                  the periods each parameter spent yellow or red,\n"
         "                                  clipped to the range; exit status as check\n"
         "  history check                   SQLite's integrity check and a sample of frames\n"
         "                                  decoded again; exit 1 on any mismatch\n"
         "  history rebuild                 decode every frame of the history again\n";
}

std::string HistoryHelpOptions() {
  return "  --history FILE                  the history file of a history command (else\n"
         "                                  KESTROVA_HISTORY, else\n"
         "                                  $XDG_DATA_HOME/kestrova/history.sqlite)\n"
         "  --json                          parameters as JSON Lines; history stats as one\n"
         "                                  JSON object\n"
         "  --spacecraft S                  AISTECHSAT-2, LUME-1 or unknown\n"
         "  --from T, --to T                receive times from T on, before T: ISO 8601 UTC\n"
         "                                  or YYYY-MM-DD[ HH:MM:SS]\n"
         "  --keys K,...                    these parameters only (kestrova-cli parameters)\n"
         "  --format csv|json               plain CSV (the default) or JSON Lines\n";
}

}  // namespace kestrova
