// SPDX-License-Identifier: GPL-3.0-or-later
// The history: every frame Kestrova has read, kept once per spacecraft and bytes in one
// SQLite file, with each reception of it and its decoded values. Frames are the record;
// the decoded tables are rebuilt from them whenever the decoding changes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "telemetry/parameter_catalogue.h"

namespace kestrova {

namespace sql {
class Database;
}  // namespace sql

/// What a spacecraft is called in the history when its frame does not name a known one.
inline constexpr std::string_view kUnknownSpacecraft = "unknown";

/// Frames a file import commits together.
inline constexpr std::size_t kHistoryFileBatch = 20000;

/// How long a writer waits for another one before it gives up, in milliseconds.
inline constexpr int kHistoryBusyTimeoutMs = 60000;

/// The page size of a new history file, in bytes.
inline constexpr int kHistoryPageSize = 16384;

/// A series read in stored order whose rows span at least this many frame ids is read in two
/// halves at once, on two connections.
inline constexpr std::int64_t kHistorySplitFrameSpan = 10000;

enum class HistoryAccess { kReadWrite, kReadOnly };

enum class HistoryOpenStatus {
  kOk,             // open as asked: for reading and recording, or for reading
  kReadOnly,       // asked for recording, open for reading only; the reason says why
  kRefused,        // not open; the reason says why, and the file was left as it was
  kRebuildNeeded,  // open for recording, but the decoded tables come from another decoder
                   // version: Rebuild() before recording or reading values
};

struct HistoryOpenResult {
  HistoryOpenStatus status = HistoryOpenStatus::kRefused;
  std::string reason;         // empty for kOk
  bool created = false;       // the file was made (or was empty) and now holds the tables
  bool decodedStale = false;  // its decoded values come from another decoder version
  int schemaVersion = 0;      // the file's, after opening
  int decoderVersion = 0;     // of the file's decoded tables
};

/// Work done of work to do; called now and then during long tasks.
using HistoryProgress = std::function<void(std::int64_t done, std::int64_t total)>;

/// A receive time: milliseconds since 1970 (UTC) when the source's text is a date,
/// otherwise that text (UTF-8; empty when there was none) and no time.
struct HistoryRxTime {
  std::optional<std::int64_t> ms;
  std::string text;

  /// From a receive-time text as a KISS file holds it ("YYYY-MM-DD HH:MM:SS" or ISO 8601;
  /// Windows-1252 bytes).
  static HistoryRxTime FromText(std::string_view text);
  static HistoryRxTime FromMs(std::int64_t ms) { return {ms, {}}; }
};

/// What a recorder added. "new" counts what the history did not hold before.
struct HistoryCounts {
  std::uint64_t frames = 0;
  std::uint64_t newFrames = 0;
  std::uint64_t beacons = 0;  // frames that are housekeeping beacons
  std::uint64_t newBeacons = 0;
  std::uint64_t newReceptions = 0;
  std::uint64_t undated = 0;  // frames whose receive time is not a date
  std::uint64_t skipped = 0;  // frames not recorded: longer than a reader shows whole

  HistoryCounts& operator+=(const HistoryCounts& o);
};

struct HistoryTypeCount {
  int type = 0;
  std::string spacecraft;
  std::int64_t beacons = 0;
  std::int64_t undated = 0;
};

struct HistoryStationCount {
  std::string station;  // empty: KISS files and live sessions
  std::int64_t receptions = 0;
};

struct HistoryStats {
  int schemaVersion = 0;
  int decoderVersion = 0;
  std::int64_t frames = 0;
  std::vector<std::pair<std::string, std::int64_t>> framesBySpacecraft;
  std::vector<HistoryTypeCount> beacons;  // by type, then spacecraft
  std::int64_t undatedBeacons = 0;
  std::int64_t receptions = 0;
  std::vector<HistoryStationCount> stations;
  std::int64_t imports = 0;
  std::optional<std::int64_t> firstRxMs;  // over the dated frames
  std::optional<std::int64_t> lastRxMs;
  std::int64_t fileBytes = 0;  // the file and its write-ahead log
};

/// One parameter at one receive time.
struct HistoryPoint {
  std::int64_t rxTimeMs;
  double value;
};

/// Parameters of one beacon type of one spacecraft over a range of dated beacons, oldest
/// first: the beacons' times and frames, and per parameter a value for each beacon (NaN where
/// the beacon holds none).
struct HistorySeries {
  int type = 0;
  std::vector<int> parameters;
  std::vector<std::int64_t> timesMs;
  std::vector<std::int64_t> frameIds;
  std::vector<std::vector<double>> values;  // values[p][beacon]

  std::size_t Size() const { return timesMs.size(); }
};

/// The place of a beacon among the rows of a query: receive time (none for an undated
/// beacon), then frame id.
struct HistoryRowKey {
  std::optional<std::int64_t> rxTimeMs;
  std::int64_t frameId = 0;
};

/// One reception of a frame: when (or the text that stood for the time, for an undated one),
/// which station ('' for KISS files and live sessions), the source it was imported from and
/// when.
struct HistoryReception {
  std::optional<std::int64_t> rxTimeMs;
  std::string rxText;
  std::string station;
  std::string source;
  std::int64_t importedMs = 0;
};

/// One decoded beacon as the history holds it. `values` follow the query's parameters;
/// nullopt for a field past the end of the frame (or a float that is NaN).
struct HistoryBeacon {
  int type = 0;
  std::int64_t frameId = 0;
  std::string spacecraft;
  int spacecraftId = 0;
  std::optional<std::int64_t> rxTimeMs;
  std::optional<std::int64_t> obcTimeMs;
  std::optional<std::string> swVersion;  // type 1, UTF-8, up to its first NUL
  std::vector<std::optional<double>> values;
};

/// Which beacons a query reads: one spacecraft, receive times in [fromMs, toMs), the
/// parameters listed (each type gives its own parameters, in the order listed; all of
/// them when empty).
/// Beacons without a receive time come last, and only when no bound is given.
struct HistoryQuery {
  std::string spacecraft;
  std::optional<std::int64_t> fromMs;
  std::optional<std::int64_t> toMs;
  std::vector<int> types;       // 1..5; empty: all five
  std::vector<int> parameters;  // parameter indexes
};

/// A part of a query's rows, for reading a range page by page: the rows after `after` (from
/// the first when unset), at most `limit` of them (all when negative).
struct HistoryPage {
  std::optional<HistoryRowKey> after;
  std::int64_t limit = -1;
};

/// An acknowledged alarm of the window, as alarm_acks keeps it.
struct HistoryAlarmAck {
  int spacecraftId = 0;
  std::string key;                      // the parameter's key
  std::int64_t sinceMs = 0;             // receive time of the alarm's change out of green
  std::string state;                    // "yellow" or "red": the severity acknowledged
  std::int64_t ackedMs = 0;             // when
  std::optional<std::int64_t> endedMs;  // when the alarm was seen to end
  bool operator==(const HistoryAlarmAck&) const = default;
};

struct HistoryCheckResult {
  bool ok = true;
  std::vector<std::string> problems;  // SQLite's integrity report, then each mismatch
  std::int64_t framesCompared = 0;
};

class HistoryRecorder;

/// One history file, open for reading or for reading and recording. Failures are values:
/// each call that can fail returns false and Error() says why. One thread at a time uses a
/// store and its recorders; other processes and other stores on the same file may read and
/// write it at once.
class HistoryStore {
 public:
  HistoryStore();
  ~HistoryStore();
  HistoryStore(const HistoryStore&) = delete;
  HistoryStore& operator=(const HistoryStore&) = delete;

  /// Opens (or creates) the history at `path`. Nothing is ever written to a file that is
  /// not a Kestrova history: a file that is not SQLite, is damaged or holds another
  /// program's tables is refused. A file that cannot be written (read-only file or folder,
  /// a newer schema) is opened for reading with the reason.
  HistoryOpenResult Open(const std::filesystem::path& path,
                         HistoryAccess access = HistoryAccess::kReadWrite);
  void Close();
  bool IsOpen() const;
  bool Writable() const;
  const std::filesystem::path& Path() const { return path_; }
  /// Why the latest call failed.
  const std::string& Error() const { return error_; }

  /// Decodes every frame again into fresh decoded tables, in one transaction, and records
  /// this program's decoder version.
  bool Rebuild(const HistoryProgress& progress = {});

  /// SQLite's integrity check, then `sample` frames spread over the history decoded again
  /// and compared with the stored frames' tables and values.
  HistoryCheckResult Check(int sample = 1000, const HistoryProgress& progress = {});

  std::optional<HistoryStats> Stats();

  /// Parameter `index` of one spacecraft at every dated beacon in [fromMs, toMs) (all when
  /// unset), oldest first; beacons where it is NULL are left out.
  std::optional<std::vector<HistoryPoint>> ParameterSeries(std::string_view spacecraft, int index,
                                                           std::optional<std::int64_t> fromMs = {},
                                                           std::optional<std::int64_t> toMs = {});

  /// Parameters `indexes` (all of one beacon type) of one spacecraft at every dated beacon in
  /// [fromMs, toMs) (all when unset), oldest first (then by frame id).
  std::optional<HistorySeries> Series(std::string_view spacecraft, std::span<const int> indexes,
                                      std::optional<std::int64_t> fromMs = {},
                                      std::optional<std::int64_t> toMs = {});

  /// How many beacons of one type and spacecraft lie in [fromMs, toMs); unbounded, the
  /// undated ones count too, as ForEachBeacon reads them.
  std::optional<std::int64_t> CountBeacons(std::string_view spacecraft, int type,
                                           std::optional<std::int64_t> fromMs = {},
                                           std::optional<std::int64_t> toMs = {});

  /// The spacecraft the decoded tables hold beacons of, known ones first.
  std::optional<std::vector<std::string>> SpacecraftWithBeacons();

  /// The receive times of the oldest and newest dated beacon of a spacecraft, any type;
  /// nullopt (with an empty Error()) when it has none.
  std::optional<std::pair<std::int64_t, std::int64_t>> BeaconTimeSpan(std::string_view spacecraft);

  /// Where the newest pass of a spacecraft begins: its newest dated beacon, and going back
  /// from it every beacon until two neighbours lie more than `gapMs` apart; nullopt (with an
  /// empty Error()) when it has no dated beacon.
  std::optional<std::int64_t> LastPassStart(std::string_view spacecraft, std::int64_t gapMs);

  /// The beacon of frame `frameId`, with every parameter of its type; nullopt when the frame
  /// is no beacon (Error() empty) or cannot be read.
  std::optional<HistoryBeacon> BeaconOfFrame(std::int64_t frameId);

  /// Every reception of frame `frameId`, oldest first.
  std::optional<std::vector<HistoryReception>> Receptions(std::int64_t frameId);

  /// A number that changes whenever another connection (another program, another store on
  /// the same file) has committed to the history since the last call.
  std::optional<std::int64_t> DataVersion();
  /// Whether the file open is no longer the one at its path (deleted, renamed, or replaced
  /// by another): a reader that should follow the path opens it again.
  bool FileMoved() const;

  /// The newest `count` dated beacons of one type and spacecraft, oldest first, with every
  /// parameter of the type, decoded from their frames (the decoded tables hold the same
  /// values once the decoder version is the program's).
  std::optional<std::vector<HistoryBeacon>> Newest(std::string_view spacecraft, int type,
                                                   int count);

  /// Calls `row` for each beacon of `query` (of `page` of it), ordered by receive time, then
  /// frame id, over the types asked for. False when reading failed (Error() says why).
  bool ForEachBeacon(const HistoryQuery& query,
                     const std::function<void(const HistoryBeacon&)>& row,
                     const HistoryPage& page = {});

  /// Every acknowledged alarm kept, by spacecraft, key and time; none in a file from before
  /// they were kept (opened read-only, so not migrated).
  std::optional<std::vector<HistoryAlarmAck>> AlarmAcks();
  /// Keeps `acks` in one transaction, each in place of the one of its spacecraft, key and
  /// since time. What the recorders added is committed first.
  bool SaveAlarmAcks(std::span<const HistoryAlarmAck> acks);

  /// How long a call waits for another connection's write lock, in milliseconds
  /// (kHistoryBusyTimeoutMs from Open on): a caller that must not stall sets less and
  /// tries again later.
  void SetBusyTimeout(int ms);

  /// Commits what the recorders added so far. Recorders call it by themselves.
  bool Commit();

 private:
  friend class HistoryRecorder;
  bool WideRange(const std::string& table, std::string_view spacecraft,
                 std::optional<std::int64_t> fromMs, std::optional<std::int64_t> toMs);
  std::optional<std::pair<std::int64_t, std::int64_t>> FrameSpan(const std::string& table,
                                                                 int spacecraftId);
  sql::Database* SplitReader();

  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::filesystem::path path_;
  std::string error_;
};

/// The parameters of beacon type `type` among `asked`, in the order asked; all of them, in
/// index order, when none are asked for: the values a HistoryBeacon of that type holds.
std::vector<int> ParametersOfType(int type, const std::vector<int>& asked);

/// Feeds one source into a store frame by frame: a file (committed in batches, and at the
/// end) or a live session (Commit() after each beacon). Several recorders may feed one
/// store; a commit commits them all. After a failure (a full disk, a lost file) the
/// uncommitted frames are rolled back, Failed() is true and every Add returns false; so
/// also once the store is closed. Make it after the store is opened.
class HistoryRecorder {
 public:
  /// `source`: the file's path or "tcp://host:port", kept with each new reception.
  /// `batchFrames`: frames per automatic commit; 0 for commits by Commit() alone.
  HistoryRecorder(HistoryStore& store, std::string source,
                  std::size_t batchFrames = kHistoryFileBatch);
  /// Commits what is left.
  ~HistoryRecorder();
  HistoryRecorder(const HistoryRecorder&) = delete;
  HistoryRecorder& operator=(const HistoryRecorder&) = delete;

  /// One frame: its bytes without the KISS command byte, when it was received and by which
  /// station (empty for KISS files and live sessions). Empty frames are ignored.
  bool Add(std::span<const std::uint8_t> frame, const HistoryRxTime& rx,
           std::string_view station = {});
  /// Counts a frame that could not be recorded (see HistoryCounts::skipped).
  void Skip() { ++pending_.skipped; }
  bool Commit();

  /// Everything added, committed or not (uncommitted frames are forgotten on failure).
  HistoryCounts Counts() const;
  bool Failed() const { return failed_; }
  const std::string& Error() const { return error_; }

 private:
  friend class HistoryStore;
  void Committed();
  void RolledBack(const std::string& why);
  void Detach();

  HistoryStore* store_;  // null once the store is closed
  std::string source_;
  std::size_t batchFrames_;
  std::int64_t importId_ = 0;  // 0 until the first frame
  bool lastWasNew_ = true;     // whether the frame before was new to the history
  HistoryCounts committed_;
  HistoryCounts pending_;
  bool failed_ = false;
  std::string error_;
};

/// The spacecraft a frame (without the command byte) is kept under: the known spacecraft
/// its header word names, else kUnknownSpacecraft.
std::string_view FrameSpacecraft(std::span<const std::uint8_t> frame);

/// The spacecraft identifier in a frame's header word (bits 13 to 4 of frame bytes 4-5), 0
/// for a frame too short to hold it.
int FrameSpacecraftId(std::span<const std::uint8_t> frame);

/// The identifier of a known spacecraft's name ("LUME-1": 65), nullopt for any other text.
std::optional<int> SpacecraftIdOfName(std::string_view name);

/// The beacon type (1..5) of a frame without the command byte, or 0 when it is none.
int FrameBeaconType(std::span<const std::uint8_t> frame);

/// Whether parameter `index`'s field lies inside a frame of `frameLength` bytes (without
/// the command byte). The history's only test of where a field lies.
bool FieldInsideFrame(int index, std::int64_t frameLength);

/// The key a frame is found by, frames.bytes_key (the next free value when another frame
/// holds it): frame bytes 22-25 in the upper 32 bits (a beacon's on-board day and coarse
/// time; 0 for frames shorter than 26 bytes), FNV-1a of all bytes folded to 32 bits below.
std::int64_t FrameKey(std::span<const std::uint8_t> frame);

/// The default history file: $XDG_DATA_HOME/kestrova/history.sqlite, or
/// ~/.local/share/kestrova/history.sqlite; empty when neither variable is set.
std::filesystem::path DefaultHistoryPath();

}  // namespace kestrova
