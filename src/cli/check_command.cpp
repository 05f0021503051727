// SPDX-License-Identifier: GPL-3.0-or-later
#include "check_command.h"

#include <optional>
#include <ostream>

#include "archive/input_file.h"
#include "command_line.h"
#include "data_formats.h"
#include "live_source.h"
#include "stream/tcp_source.h"
#include "telemetry/beacon_layouts.h"
#include "telemetry/decoder_state.h"
#include "telemetry/value_text.h"
#include "text/date_time.h"
#include "text/number_text.h"

namespace kestrova {

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFileError = 1;
constexpr int kExitUsage = 2;

struct CheckOptions {
  std::optional<std::string> limits;
  bool json = false;
  std::vector<std::string> files;
  std::optional<TcpSource> live;
  std::string liveText;
  bool reconnect = true;
  std::optional<std::string> kissOut;
};

// The command line after "check"; UsageError when it is no good.
CheckOptions ParseCheckArgs(const std::vector<std::string>& args) {
  CheckOptions o;
  LiveOperand live;
  const auto operand = [&](const std::string& file) { o.files.push_back(file); };
  ScanCommandLine(args, 1, operand, live, [&](CommandOption& option) {
    const std::string& name = option.Name();
    if (name == "--limits") {
      const std::string v = option.TakeValue();
      if (o.limits) throw UsageError("--limits is given twice");
      o.limits = v;
    } else if (name == "--kiss-out") {
      o.kissOut = option.TakeValue();
    } else if (name == "--json" && !option.HasInlineValue()) {
      o.json = true;
    } else if (name == "--no-reconnect" && !option.HasInlineValue()) {
      o.reconnect = false;
    } else {
      throw UsageError("unknown option '" + option.Text() + "' for check");
    }
  });
  o.live = live.source;
  o.liveText = live.text;
  if (!o.limits) throw UsageError("check needs --limits FILE");
  CheckSources(o.files.size(), live, o.reconnect, o.kissOut.has_value(),
               "check needs at least one FILE or a tcp:// source");
  return o;
}

std::string SpacecraftText(int id) {
  const std::string_view name = SpacecraftName(id);
  return name.empty() ? "spacecraft " + std::to_string(id) : std::string(name);
}

// Feeds every beacon to the checker and writes each change as it is made.
class CheckSink : public ReaderSink {
 public:
  CheckSink(LimitChecker& checker, bool json, std::ostream& out)
      : checker_(checker), json_(json), separator_(LocaleDecimalSeparator()), out_(out) {}
  bool WantsLogLines() const override { return false; }
  void OnBeacon(int type, const TelemetryRecord* record, std::uint64_t) override {
    if (!record) return;
    changes_.clear();
    if (checker_.FeedBeacon(type, *record, &changes_) == 0) return;
    for (const LimitChange& c : changes_) {
      out_ << (json_ ? ChangeJson(c) : ChangeText(c, separator_)) << '\n';
    }
  }

 private:
  LimitChecker& checker_;
  bool json_;
  char separator_;
  std::ostream& out_;
  std::vector<LimitChange> changes_;
};

}  // namespace

std::shared_ptr<const LimitSet> LoadLimitsForCli(const std::string& path, std::ostream& err) {
  const LimitsLoadResult r = LoadLimitsFile(path);
  if (r.ok()) return r.limits;
  for (const LimitsIssue& issue : r.issues) {
    err << "kestrova-cli: " << FormatLimitsIssue(path, issue) << '\n';
  }
  err << "kestrova-cli: " << path << ": limits not used\n";
  return nullptr;
}

void AppendLimitsMember(std::string& out, const LimitChecker& checker, int spacecraftId, int type) {
  const ParameterRange g = ParameterRangeOf(type);
  bool first = true;
  for (int i = g.first; i <= g.last; ++i) {
    const LimitState state = checker.State(spacecraftId, i);
    if (state != LimitState::kYellow && state != LimitState::kRed) continue;
    out += first ? ",\"limits\":{" : ",";
    first = false;
    AppendJsonString(out, Parameter(i).key);
    out += ':';
    AppendJsonString(out, LimitStateName(state));
  }
  if (!first) out += '}';
}

void WarnOutOfOrder(const LimitChecker& checker, std::ostream& err) {
  if (checker.OutOfOrderBeacons() == 0) return;
  err << "kestrova-cli: " << checker.OutOfOrderBeacons()
      << " beacons were received earlier than a beacon of the same spacecraft read before "
         "them; the limits were checked in the order read (name the files oldest first)\n";
}

std::string ChangeText(const LimitChange& c, char decimalSeparator) {
  std::string line;
  const std::string rx = c.rxTimeMs == kNoTime ? std::string() : UtcDateTimeText(c.rxTimeMs / 1000);
  line += rx.empty() ? std::string("-") : rx;
  line += ' ';
  line += SpacecraftText(c.spacecraftId);
  line += ' ';
  line += Parameter(c.index).key;
  line += ' ';
  line += FormatNumber(c.value, decimalSeparator);
  if (!Parameter(c.index).unit.empty()) {
    line += ' ';
    line += Parameter(c.index).unit;
  }
  line += ' ';
  line += LimitStateName(c.from);
  line += " -> ";
  line += LimitStateName(c.to);
  return line;
}

std::string ChangeJson(const LimitChange& c) {
  std::string out = "{\"rx_time_utc\":";
  const std::string rx = c.rxTimeMs == kNoTime ? "" : IsoUtcText(c.rxTimeMs, false);
  if (rx.empty()) {
    out += "null";
  } else {
    AppendJsonString(out, rx);
  }
  out += ",\"obc_time_utc\":";
  const std::string obc = ObcTimeUtcText(c.type, c.obcTimeMs);
  if (obc.empty()) {
    out += "null";
  } else {
    AppendJsonString(out, obc);
  }
  out += ",\"spacecraft\":";
  const std::string_view name = SpacecraftName(c.spacecraftId);
  if (name.empty()) {
    out += "null";
  } else {
    AppendJsonString(out, name);
  }
  out += ",\"spacecraft_id\":" + std::to_string(c.spacecraftId);
  out += ",\"key\":";
  AppendJsonString(out, Parameter(c.index).key);
  out += ",\"value\":";
  if (std::isfinite(c.value)) {
    AppendValueText(out, c.index, c.value);
  } else {
    out += "null";
  }
  out += ",\"from\":";
  AppendJsonString(out, LimitStateName(c.from));
  out += ",\"to\":";
  AppendJsonString(out, LimitStateName(c.to));
  out += '}';
  return out;
}

int RunCheckCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::optional<CheckOptions> o;
  try {
    o = ParseCheckArgs(args);
  } catch (const UsageError& e) {
    err << "kestrova-cli: " << e.message() << "\nTry 'kestrova-cli --help'.\n";
    return kExitUsage;
  }
  const std::shared_ptr<const LimitSet> limits = LoadLimitsForCli(*o->limits, err);
  if (!limits) return kExitFileError;

  LimitChecker checker(limits);
  DecoderState state;
  CheckSink sink(checker, o->json, out);
  bool allRead = true;
  if (o->live) {
    // Each change goes out as soon as the beacon that made it has been read.
    const LiveRun run{*o->live, o->reconnect, o->kissOut, [&] { out.flush(); }};
    const LiveOutcome live = ReadLive(run, state, sink, BeaconTarget::kStream);
    if (!live.error.empty()) err << "kestrova-cli: " << o->liveText << ": " << live.error << '\n';
    allRead = live.ok;
  } else {
    for (const std::string& file : o->files) {
      const InputLoadResult r = LoadInputFile(file, state, &sink, BeaconTarget::kStream);
      if (!r.ok) {
        err << "kestrova-cli: " << file << ": " << r.error << '\n';
        allRead = false;
      }
      if (r.archive && r.archive->rejected > 0) {
        err << "kestrova-cli: " << file << ": " << r.archive->rejected
            << " lines skipped: not TIMESTAMP|HEX\n";
      }
    }
  }
  out.flush();
  WarnOutOfOrder(checker, err);
  // What could not be read might have held anything: no status may claim it was in range.
  if (!allRead) return kExitFileError;
  switch (checker.WorstReached()) {
    case LimitState::kRed:
      return kExitRedSeen;
    case LimitState::kYellow:
      return kExitYellowSeen;
    default:
      return kExitOk;
  }
}

}  // namespace kestrova
