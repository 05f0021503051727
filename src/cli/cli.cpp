// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <string_view>

#include "archive/input_file.h"
#include "check_command.h"
#include "command_line.h"
#include "data_formats.h"
#include "export/plain_csv.h"
#include "export/table_text.h"
#include "export/whole_file.h"
#include "history_command.h"
#include "kiss/kiss_reader.h"
#include "kiss/kiss_recorder.h"
#include "live_source.h"
#include "telemetry/beacon_layouts.h"
#include "telemetry/decoder_state.h"
#include "telemetry/parameter_catalogue.h"
#include "telemetry/value_text.h"
#include "text/number_text.h"
#include "text/text_encoding.h"
#include "version.h"

namespace kestrova {

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFileError = 1;
constexpr int kExitUsage = 2;

struct Options {
  std::string command;
  int type = kCsvTableType;
  int record = 1;
  bool plain = false;  // csv: RFC 4180 for data tools
  ListingForm listing = ListingForm::kTable;
  std::optional<std::string> output;
  std::vector<std::string> files;
  std::optional<TcpSource> live;  // tcp://HOST:PORT, read in place of files
  std::string liveText;           // as given, for messages
  bool reconnect = true;
  std::optional<std::string> kissOut;
  std::optional<std::string> limits;  // json: the limits file
};

Options ParseArgs(const std::vector<std::string>& args) {
  Options o;
  if (args.empty()) throw UsageError("no command given");
  o.command = args[0];
  static const char* const kCommands[] = {"summary", "csv",        "tlm", "json",
                                          "log",     "parameters", "kiss"};
  bool known = false;
  for (const char* c : kCommands) known = known || o.command == c;
  if (!known) throw UsageError("unknown command '" + o.command + "'");

  LiveOperand live;
  const auto operand = [&](const std::string& file) { o.files.push_back(file); };
  ScanCommandLine(args, 1, operand, live, [&](CommandOption& option) {
    const std::string& name = option.Name();
    const bool value = option.HasInlineValue();
    if (name == "--type" && o.command == "csv") {
      o.type = ParseWholeNumber(option.TakeValue(), 1, kBeaconTypeCount, "--type");
    } else if (name == "--record" && o.command == "tlm") {
      o.record = ParseWholeNumber(option.TakeValue(), 1, RecordStore::kCapacity, "--record");
    } else if ((name == "-o" || name == "--output") &&
               (o.command == "csv" || o.command == "tlm" || o.command == "kiss")) {
      o.output = option.TakeValue();
    } else if (name == "--plain" && !value && o.command == "csv") {
      o.plain = true;
    } else if (name == "--no-reconnect" && !value && o.command != "parameters") {
      o.reconnect = false;
    } else if (name == "--kiss-out" && o.command != "parameters") {
      o.kissOut = option.TakeValue();
    } else if (name == "--limits" && o.command == "json") {
      o.limits = option.TakeValue();
    } else if ((name == "--json" || name == "--markdown") && !value && o.command == "parameters") {
      o.listing = name == "--json" ? ListingForm::kJsonLines : ListingForm::kMarkdown;
    } else {
      throw UsageError("unknown option '" + option.Text() + "' for " + o.command);
    }
  });
  o.live = live.source;
  o.liveText = live.text;
  if (o.command == "parameters") {
    if (!o.files.empty() || o.live) throw UsageError("parameters takes no FILE");
  } else {
    CheckSources(o.files.size(), live, o.reconnect, o.kissOut.has_value(),
                 o.command + " needs at least one FILE or a tcp:// source");
  }
  return o;
}

// Where a command writes: the -o file, or standard output. A file made from file inputs
// is written whole or not at all, so a failed run leaves an earlier file as it was and an
// output that is also an input is read before it is replaced. A live source's file is
// written as beacons arrive, for a session may end any time.
class Output {
 public:
  Output(const Options& o, std::ostream& stdOut) : stream_(&stdOut) {
    if (!o.output) return;
    path_ = *o.output;
    if (o.live) {
      live_ = std::make_unique<std::ofstream>(*o.output, std::ios::binary | std::ios::trunc);
      if (live_->is_open()) {
        stream_ = live_.get();
      } else {
        error_ = std::strerror(errno);
      }
      return;
    }
    whole_ = std::make_unique<WholeFileWriter>(*o.output);
    if (whole_->Open()) {
      stream_ = &whole_->Stream();
    } else {
      error_ = whole_->Error();
    }
  }
  std::ostream& stream() { return *stream_; }
  bool Opened() const { return error_.empty(); }
  /// Finishes the output; false when it could not be written.
  bool Close() {
    if (!error_.empty()) return false;
    stream_->flush();
    if (whole_) {
      if (!whole_->Commit()) error_ = whole_->Error();
    } else {
      if (live_) live_->close();
      if (stream_->fail()) error_ = std::strerror(errno);
    }
    return error_.empty();
  }
  /// Drops a file output: an earlier file of that name stays as it was.
  void Discard() {
    if (whole_) whole_->Discard();
  }
  /// "cannot write PATH: REASON".
  std::string Failure() const {
    std::string text = "cannot write " + path_;
    if (!error_.empty()) text += ": " + error_;
    return text;
  }

 private:
  std::unique_ptr<WholeFileWriter> whole_;
  std::unique_ptr<std::ofstream> live_;
  std::ostream* stream_;
  std::string path_ = "standard output";
  std::string error_;
};

// Ends a command's output: a file is put in place only when every input was read, so an
// earlier file survives a failed run.
int Finish(Output& output, bool allRead, std::ostream& err) {
  if (!allRead) {
    output.Discard();
    return kExitFileError;
  }
  if (!output.Close()) {
    err << "kestrova-cli: " << output.Failure() << '\n';
    return kExitFileError;
  }
  return kExitOk;
}

// What reading the files of a command gave.
struct ReadOutcome {
  bool allRead = true;
  std::size_t filesRead = 0;
  ReadCounts total;
  std::optional<ArchiveCounts> archive;  // summed over the SatNOGS files, if any
  std::optional<LiveCounters> live;      // what a live session counted
};

// "-" is standard input; every other name is a path.
constexpr std::string_view kStandardInput = "-";

// How messages name an input.
std::string InputName(const std::string& file) {
  return file == kStandardInput ? std::string("standard input") : file;
}

void AddCounts(ReadCounts& sum, const ReadCounts& c) {
  sum.frames += c.frames;
  sum.receiveTimeFrames += c.receiveTimeFrames;
  sum.payloadFrames += c.payloadFrames;
  for (int t = 0; t < kBeaconTypeCount; ++t) sum.beacons[t] += c.beacons[t];
}

// Reads every file in order, KISS files and SatNOGS exports alike; a file that cannot be
// read is named on `err` and the others are still read. KISS files are decoded as they
// are read, the frames of all SatNOGS files together after the last file, each once.
ReadOutcome ReadFiles(const Options& o, DecoderState& state, ReaderSink& sink, BeaconTarget target,
                      std::ostream& err, const std::function<void(const std::string&)>& onFile = {},
                      const std::function<void()>& onLiveFrames = {}) {
  ReadOutcome outcome;
  if (o.live) {
    if (onFile) onFile(o.liveText);
    LiveRun run{*o.live, o.reconnect, o.kissOut, onLiveFrames};
    const LiveOutcome live = ReadLive(run, state, sink, target);
    if (!live.error.empty()) err << "kestrova-cli: " << o.liveText << ": " << live.error << '\n';
    outcome.allRead = live.ok;
    outcome.total = live.counts;
    outcome.live = live.counters;
    return outcome;
  }
  InputLoad load(state, &sink, target);
  for (const std::string& file : o.files) {
    if (onFile) onFile(file);
    const InputLoadResult r =
        file == kStandardInput ? load.Read(stdin, file) : load.Read(std::filesystem::path(file));
    const std::string name = InputName(file);
    if (r.ok) {
      ++outcome.filesRead;
    } else {
      err << "kestrova-cli: " << name << ": " << r.error << '\n';
      outcome.allRead = false;
    }
    if (!r.note.empty()) err << "kestrova-cli: " << name << ": " << r.note << '\n';
    AddCounts(outcome.total, r.counts);
    if (r.archive) {
      for (const std::string& note : RejectedLineNotes(r.kind, *r.archive)) {
        err << "kestrova-cli: " << name << ": " << note << '\n';
      }
    }
  }
  if (const std::optional<ArchiveReplay> replay = load.Finish()) {
    AddCounts(outcome.total, replay->counts);
    outcome.archive = replay->totals;
  }
  return outcome;
}

// ---- summary ----

class SummarySink : public ReaderSink {
 public:
  bool WantsLogLines() const override { return false; }
  void OnBeacon(int type, const TelemetryRecord* record, std::uint64_t) override {
    if (!record) return;
    ++bySpacecraft[type - 1][record->SpacecraftId];
  }
  void OnReceiveTime(std::string_view rx) override {
    if (!firstRx) firstRx = std::string(rx);
    lastRx = std::string(rx);
  }
  std::array<std::map<int, std::uint64_t>, kBeaconTypeCount> bySpacecraft;
  std::optional<std::string> firstRx;
  std::string lastRx;
};

int RunSummary(const Options& o, std::ostream& out, std::ostream& err) {
  DecoderState state;
  SummarySink sink;
  const ReadOutcome read = ReadFiles(o, state, sink, BeaconTarget::kStream, err);
  const ReadCounts& total = read.total;
  std::uint64_t beacons = 0;
  for (auto n : total.beacons) beacons += n;
  if (read.live) {
    out << "source: " << o.liveText << '\n';
    out << "connections: " << read.live->connections << ", errors: " << read.live->Errors() << '\n';
  } else {
    out << "files read: " << read.filesRead << " of " << o.files.size() << '\n';
  }
  if (read.archive) {
    out << "export lines read: " << read.archive->lines << '\n';
    out << "export frames: " << read.archive->frames << '\n';
    // Frames heard per station, a frame heard by two stations counting for both.
    const auto& stations = read.archive->stations;
    if (stations.size() > 1 || (stations.size() == 1 && !stations.begin()->first.empty())) {
      for (const auto& [station, n] : stations) {
        if (station.empty()) {
          out << "  no station: " << n << '\n';
        } else {
          out << "  station \"" << station << "\": " << n << '\n';
        }
      }
    }
    out << "duplicates dropped: " << read.archive->duplicates << '\n';
    out << "lines rejected: " << read.archive->rejected << '\n';
  }
  out << "frames: " << total.frames << '\n';
  out << "receive-time frames: " << total.receiveTimeFrames << '\n';
  out << "beacons: " << beacons << '\n';
  for (int t = 0; t < kBeaconTypeCount; ++t) {
    out << "  type " << t + 1 << ": " << total.beacons[t];
    const auto& ids = sink.bySpacecraft[t];
    if (!ids.empty()) {
      out << " (";
      bool first = true;
      for (const auto& [id, n] : ids) {
        if (!first) out << ", ";
        first = false;
        const std::string_view name = SpacecraftName(id);
        if (name.empty()) {
          out << "spacecraft " << id;
        } else {
          out << name;
        }
        out << ": " << n;
      }
      out << ')';
    }
    out << '\n';
  }
  out << "payload frames: " << total.payloadFrames << '\n';
  if (sink.firstRx) {
    out << "receive times: " << Cp1252ToUtf8(*sink.firstRx) << " -> " << Cp1252ToUtf8(sink.lastRx)
        << '\n';
  } else {
    out << "receive times: none\n";
  }
  return read.allRead ? kExitOk : kExitFileError;
}

// ---- csv ----

// Writes the beacons of one type as they are read, in the classic or the plain form.
class CsvSink : public ReaderSink {
 public:
  CsvSink(int type, bool plain, char separator, std::ostream& out)
      : type_(type), plain_(plain), separator_(separator), out_(out) {}
  bool WantsLogLines() const override { return false; }
  void OnBeacon(int type, const TelemetryRecord* record, std::uint64_t) override {
    if (type != type_ || !record) return;
    if (plain_) {
      AppendPlainCsvLine(pending_, type_, *record);
    } else {
      AppendCsvRecordLine(pending_, *record, separator_);
    }
    if (pending_.size() > (1 << 20)) Flush();
  }
  void Flush() {
    out_.write(pending_.data(), static_cast<std::streamsize>(pending_.size()));
    pending_.clear();
  }

 private:
  int type_;
  bool plain_;
  char separator_;
  std::ostream& out_;
  std::string pending_;
};

int RunCsv(const Options& o, std::ostream& out, std::ostream& err) {
  Output output(o, out);
  if (!output.Opened()) {
    err << "kestrova-cli: " << output.Failure() << '\n';
    return kExitFileError;
  }
  output.stream() << (o.plain ? PlainCsvHeader(o.type) : CsvHeaderLine());
  DecoderState state;
  CsvSink sink(o.type, o.plain, LocaleDecimalSeparator(), output.stream());
  // Live, every row goes out as its beacon arrives.
  const bool allRead = ReadFiles(o, state, sink, BeaconTarget::kStream, err, {}, [&] {
                         sink.Flush();
                         output.stream().flush();
                       }).allRead;
  sink.Flush();
  return Finish(output, allRead, err);
}

// ---- tlm ----

int RunTlm(const Options& o, std::ostream& out, std::ostream& err) {
  DecoderState state;
  struct : ReaderSink {
    bool WantsLogLines() const override { return false; }
  } sink;
  const bool allRead = ReadFiles(o, state, sink, BeaconTarget::kStores, err).allRead;
  const char separator = LocaleDecimalSeparator();
  std::vector<std::string> texts(kParameterCount);
  for (int i = 0; i < kParameterCount; ++i) {
    const TelemetryRecord* r = state.Store(BeaconTypeOf(i)).Slot(o.record);
    texts[i] = FormatValue(i, r->Values[i], separator);
  }
  Output output(o, out);
  if (!output.Opened()) {
    err << "kestrova-cli: " << output.Failure() << '\n';
    return kExitFileError;
  }
  output.stream() << BuildTlm(texts);
  return Finish(output, allRead, err);
}

// ---- json ----

class JsonSink : public ReaderSink {
 public:
  JsonSink(std::ostream& out, LimitChecker* limits) : out_(out), limits_(limits) {}
  bool WantsLogLines() const override { return false; }
  void SetFile(const std::string& file) {
    file_ = file;
    station_.clear();
  }
  // The frames of SatNOGS files come after the last file, each with its own file and station.
  void OnReceptionSource(const ReceptionSource& source) override {
    file_.assign(source.file);
    station_.assign(source.station);
  }
  void OnBeacon(int type, const TelemetryRecord* r, std::uint64_t frame) override {
    if (!r) return;
    line_.clear();
    AppendBeaconJson(line_, file_, frame, type, *r, station_);
    if (limits_) {
      // The states after this beacon go inside its object, after the values.
      limits_->FeedBeacon(type, *r);
      line_.pop_back();
      AppendLimitsMember(line_, *limits_, r->SpacecraftId, type);
      line_ += '}';
    }
    line_ += '\n';
    out_ << line_;
  }

 private:
  std::ostream& out_;
  LimitChecker* limits_;
  std::string file_;
  std::string station_;
  std::string line_;
};

int RunJson(const Options& o, std::ostream& out, std::ostream& err) {
  std::optional<LimitChecker> checker;
  if (o.limits) {
    auto limits = LoadLimitsForCli(*o.limits, err);
    if (!limits) return kExitFileError;
    checker.emplace(std::move(limits));
  }
  DecoderState state;
  JsonSink sink(out, checker ? &*checker : nullptr);
  const bool allRead = ReadFiles(
                           o, state, sink, BeaconTarget::kStream, err,
                           [&](const std::string& file) { sink.SetFile(file); },
                           [&] { out.flush(); })  // live: each line as soon as it is made
                           .allRead;
  out.flush();
  if (checker) WarnOutOfOrder(*checker, err);
  return allRead ? kExitOk : kExitFileError;
}

// ---- log ----

// The frame log goes out as it is read; the two payload views are collected in temporary
// files so that memory stays bounded, and follow it.
class LogSink : public ReaderSink {
 public:
  explicit LogSink(std::ostream& out)
      : out_(out), hex_(std::tmpfile(), &std::fclose), text_(std::tmpfile(), &std::fclose) {}
  bool Ready() const { return hex_ && text_; }
  void OnLogLine(std::string_view line) override { out_ << Cp1252ToUtf8(line) << '\n'; }
  void OnPayloadFrame(std::string_view hex, std::string_view text) override {
    std::fwrite(hex.data(), 1, hex.size(), hex_.get());
    std::fputc('\n', hex_.get());
    const std::string utf8 = Cp1252ToUtf8(text);
    std::fwrite(utf8.data(), 1, utf8.size(), text_.get());
    hasText_ = true;
  }
  void WritePayloadViews() {
    out_ << "[payload hex]\n";
    Copy(hex_.get());
    out_ << "[payload text]\n";
    Copy(text_.get());
    if (hasText_) out_ << '\n';
  }

 private:
  void Copy(std::FILE* f) {
    std::rewind(f);
    char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
      out_.write(buffer, std::streamsize(n));
  }
  std::ostream& out_;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> hex_;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> text_;
  bool hasText_ = false;
};

int RunLog(const Options& o, std::ostream& out, std::ostream& err) {
  LogSink sink(out);
  if (!sink.Ready()) {
    err << "kestrova-cli: cannot create a temporary file\n";
    return kExitFileError;
  }
  DecoderState state;
  out << "[debug]\n";
  const bool allRead =
      ReadFiles(o, state, sink, BeaconTarget::kStream, err, {}, [&] { out.flush(); }).allRead;
  sink.WritePayloadViews();
  out.flush();
  return allRead ? kExitOk : kExitFileError;
}

// ---- kiss ----

int RunKiss(const Options& o, std::ostream& out, std::ostream& err) {
  Output output(o, out);
  if (!output.Opened()) {
    err << "kestrova-cli: " << output.Failure() << '\n';
    return kExitFileError;
  }
  DecoderState state;
  KissRecorder sink(output.stream());
  const bool allRead = ReadFiles(o, state, sink, BeaconTarget::kStream, err, {}, [&] {
                         sink.Flush();
                         output.stream().flush();
                       }).allRead;
  if (!sink.Flush()) {
    output.Close();  // fails, and learns why
    output.Discard();
    err << "kestrova-cli: " << output.Failure() << '\n';
    return kExitFileError;
  }
  const int code = Finish(output, allRead, err);
  if (sink.CutFrames() > 0) {
    err << "kestrova-cli: " << sink.CutFrames()
        << " frames longer than 32 769 bytes were written cut to that length\n";
  }
  return code;
}

}  // namespace

std::string CliHelpText() {
  const std::string types =
      "1-" + std::to_string(kBeaconTypeCount) + ", default " + std::to_string(kCsvTableType);
  return "Usage: kestrova-cli COMMAND [OPTIONS] FILE...\n"
         "Decodes the housekeeping telemetry of AISTECHSAT-2 and LUME-1 from KISS files and\n"
         "SatNOGS DB exports (frames CSV, saved API JSON), read in the order given; a FILE\n"
         "named - is standard input, and pipes and FIFOs are read like files. Each file's\n"
         "kind is told from its content. KISS files are decoded as they are read, every\n"
         "frame; the frames of all exports come after the last file, oldest first, each\n"
         "identical frame once at its earliest receive time.\n"
         "\n"
         "Commands:\n"
         "  summary FILE...                 frames, receive-time frames, beacons of each type\n"
         "                                  and spacecraft, payload frames, receive-time span;\n"
         "                                  for exports lines, frames (per station, when the\n"
         "                                  lines name one), duplicates, rejects\n"
         "  csv [--type N] [--plain] [-o OUT] FILE...\n"
         "                                  table of every beacon of type N (" +
         types +
         "):\n"
         "                                  semicolon-separated captions, Windows-1252, CR LF;\n"
         "                                  with --plain RFC 4180 CSV for data tools (UTF-8,\n"
         "                                  \",\", \".\"): rx_time (the receive time as the file\n"
         "                                  gives it), rx_time_utc (the same in ISO 8601 UTC,\n"
         "                                  empty when it is no date), obc_time_utc (the\n"
         "                                  on-board time), spacecraft, then one column per\n"
         "                                  parameter key\n"
         "  tlm [--record N] [-o OUT] FILE...\n"
         "                                  TLM snapshot of record N (1-1000, default 1) of\n"
         "                                  every store\n"
         "  json [--limits LIMITS] FILE...  one JSON object per beacon (JSON Lines), values\n"
         "                                  keyed by parameter key; \"station\" when the\n"
         "                                  export line or API element names one; with\n"
         "                                  --limits, a member \"limits\" maps the keys of\n"
         "                                  the beacon's type that are yellow or red after it\n"
         "                                  to their state (none when all are green)\n"
         "  log FILE...                     frame log, payload hex lines and payload text\n"
         "  kiss [-o OUT] FILE...           what was read as a KISS file with receive-time\n"
         "                                  frames (exports ordered, duplicates dropped)\n"
         "  parameters [--json|--markdown]  the 187 parameters: key, caption, unit, beacon\n"
         "                                  type and the field that fills each\n"
         "  check --limits LIMITS [--json] FILE...\n"
         "                                  one line per change of a parameter's limit state:\n"
         "                                  receive time, spacecraft, key, value, previous and\n"
         "                                  new state (green, yellow, red); with --json JSON\n"
         "                                  Lines (rx_time_utc, obc_time_utc, spacecraft,\n"
         "                                  spacecraft_id, key, value, from, to)\n" +
         HistoryHelpCommands() +
         "\n"
         "A source tcp://HOST:PORT (IPv6 in brackets, port 8100 if none) is a KISS server\n"
         "read live in place of files, until SIGINT or SIGTERM; json, log and csv write\n"
         "each beacon as it arrives, check each change, summary and tlm when the session\n"
         "ends.\n"
         "\n"
         "Limits (check, json --limits, history export --limits, history violations):\n"
         "LIMITS is a YAML file of red and yellow bands per parameter key (an example:\n"
         "limits.example.yaml in docs/ of the source or in\n"
         "/usr/share/doc/kestrova/examples/), refused whole, every fault listed with its\n"
         "line, when any entry is wrong. Each spacecraft's parameters start green; a state\n"
         "changes after `persistence` consecutive samples call for it, in the order read\n"
         "(name files oldest first; beacons read out of receive-time order are counted on\n"
         "standard error). NaN values are no samples.\n"
         "\n"
         "Options:\n"
         "  -o, --output OUT                write to OUT instead of standard output\n"
         "  --no-reconnect                  end when the server closes the connection,\n"
         "                                  instead of trying again (1 s doubling to 30 s)\n"
         "  --kiss-out FILE                 append every frame received to the KISS file\n"
         "  --limits LIMITS                 the limits file (check, json, history export,\n"
         "                                  history violations)\n" +
         HistoryHelpOptions() +
         "  --help                          show this help and exit\n"
         "  --version                       show the version and exit\n"
         "\n"
         "Numbers and dates follow the locale (LC_ALL=C gives \".\" and MM/DD/YY HH:MM:SS),\n"
         "except in json and csv --plain, which always use \".\" and ISO 8601 UTC and write\n"
         "values as sent: a count scaled by 0.1 as its exact tenths (18.9), a 32-bit float\n"
         "by its shortest text (105.611626).\n"
         "Exit status: 0 success, 1 a file could not be read or written (a limits file\n"
         "with a fault included) or history check found a mismatch, 2 usage error; check:\n"
         "0 every parameter stayed green, 3 a yellow state was reached, 4 a red one (1 when\n"
         "a file could not be read), and so history violations for the periods it lists.\n";
}

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  for (const std::string& a : args) {
    if (a == "--") break;
    if (a == "--help" || a == "-h") {
      out << CliHelpText();
      return kExitOk;
    }
    if (a == "--version") {
      out << "kestrova-cli " KESTROVA_VERSION "\n";
      return kExitOk;
    }
  }
  if (!args.empty() && args[0] == "history") return RunHistoryCommand(args, out, err);
  // check parses its own command line (check_command.cpp).
  const bool check = !args.empty() && args[0] == "check";
  Options o;
  try {
    if (!check) o = ParseArgs(args);
  } catch (const UsageError& e) {
    err << "kestrova-cli: " << e.message() << "\nTry 'kestrova-cli --help'.\n";
    return kExitUsage;
  }
  int code = kExitOk;
  if (check) {
    code = RunCheckCommand(args, out, err);
  } else if (o.command == "summary") {
    code = RunSummary(o, out, err);
  } else if (o.command == "csv") {
    code = RunCsv(o, out, err);
  } else if (o.command == "tlm") {
    code = RunTlm(o, out, err);
  } else if (o.command == "json") {
    code = RunJson(o, out, err);
  } else if (o.command == "log") {
    code = RunLog(o, out, err);
  } else if (o.command == "kiss") {
    code = RunKiss(o, out, err);
  } else {
    out << ParameterListing(o.listing);
  }
  // Standard output that cannot be written (a full disk, a closed pipe) is a failure like
  // any other output file.
  if (!out.flush()) {
    err << "kestrova-cli: cannot write standard output\n";
    return kExitFileError;
  }
  return code;
}

}  // namespace kestrova
