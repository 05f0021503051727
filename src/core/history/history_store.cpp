// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/history_store.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <thread>

#include "archive/satnogs_archive.h"
#include "history/history_schema.h"
#include "history/sqlite_db.h"
#include "telemetry/beacon_layouts.h"
#include "text/date_time.h"
#include "text/text_encoding.h"
#include "version.h"

namespace kestrova {

namespace fs = std::filesystem;

namespace {

// Open compares an existing file's first 16 bytes with this whole array, its terminating NUL
// included, so a file that begins with the text but differs in the sixteenth byte is refused.
constexpr char kSqliteMagic[] = "SQLite format 3";  // 16 bytes with its NUL
// Rebuild reports progress after every this many scanned frames, and once more when its scan ends.
constexpr std::int64_t kProgressStep = 10000;
// A key taken by other bytes moves the frame to the next free value; far more probes than
// the 32-bit hash in the key ever needs.
constexpr int kMaxHashProbes = 64;
// String-literal concatenation fixes the version at build time; the text is written into each
// import row and into the meta row created_by of a new file.
constexpr char kProgram[] = "Kestrova " KESTROVA_VERSION;

// Wall-clock milliseconds since the Unix epoch from system_clock, so the value jumps if the system
// clock is set; it stamps import rows and a new file's created_ms.
std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// A path as an SQLite URI: every byte but the unreserved ones and '/' percent-encoded.
std::string FileUri(const fs::path& path) {
  // Upper-case digits, indexed by a nibble value 0 to 15.
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri = "file:";
  // fs::absolute resolves a relative path against the working directory at the time of the call;
  // each byte of the native string is encoded on its own, so a multi-byte UTF-8 character becomes
  // several %XX groups.
  for (const char c : fs::absolute(path).string()) {
    // The cast to unsigned char keeps std::isalnum defined for bytes above 127, which a plain char
    // may hold as negative values.
    const auto b = static_cast<unsigned char>(c);
    if (std::isalnum(b) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
      uri += c;
    } else {
      // Example: a space, byte 0x20, becomes "%20"; byte 0xC3 becomes "%C3".
      uri += '%';
      // The high nibble first, then the low one: 0x3F gives '3' then 'F'.
      uri += kHex[b >> 4];
      uri += kHex[b & 15];
    }
  }
  // Returned with no query part; openReadOnly appends "?immutable=1" to it.
  return uri;
}

// What a failed step means for the user; SQLite's own words where nothing plainer fits.
std::string Describe(int code, const sql::Database& db) {
  // The checks run in turn and the first match wins; a code that matches none of them falls
  // through to the connection's last message.
  if (sql::IsCode(code, SQLITE_FULL)) return "the disk is full";
  if (sql::IsCode(code, SQLITE_BUSY) || sql::IsCode(code, SQLITE_LOCKED)) {
    // Integer division: a busy timeout below 1000 ms would read as "0 s".
    return "another program kept the history busy for longer than " +
           std::to_string(kHistoryBusyTimeoutMs / 1000) + " s";
  }
  if (sql::IsCode(code, SQLITE_READONLY)) return "the file cannot be written";
  if (sql::IsCode(code, SQLITE_CORRUPT) || sql::IsCode(code, SQLITE_NOTADB)) {
    return "the file is damaged (" + db.Message() + ")";
  }
  if (sql::IsCode(code, SQLITE_IOERR))
    return "cannot read or write the file (" + db.Message() + ")";
  if (sql::IsCode(code, SQLITE_CANTOPEN)) return "cannot open the file (" + db.Message() + ")";
  if (sql::IsCode(code, SQLITE_NOMEM)) return "not enough memory";
  // The plain SQLite message for every other code, such as a constraint or misuse.
  return db.Message();
}

// The value of parameter `index` as its column takes it: whole counts as integers, so
// that data tools see integers; SQLite keeps a NaN as NULL.
void BindValue(sql::Statement& s, int at, int index, double v) {
  // 2^63 is exact as a double; the half-open range [-2^63, 2^63) is what keeps the cast to int64
  // defined, since 2^63 itself is one above INT64_MAX.
  constexpr double kLimit = 9223372036854775808.0;  // 2^63
  // Example: 3.0 for an INTEGER column binds as the integer 3; 2.5, NaN, infinity or 1e19 bind as
  // a double instead.
  if (!HistoryColumnIsReal(index) && std::isfinite(v) && v == std::trunc(v) && v >= -kLimit &&
      v < kLimit) {
    // Exact: v has no fraction and lies in range, so the integer equals the double.
    s.BindInt(at, static_cast<std::int64_t>(v));
  } else {
    // REAL columns, and any value of an INTEGER column that cannot be an int64 without loss.
    s.BindDouble(at, v);
  }
}

// An empty time text (a date beyond the years 1 to 9999) is stored as no text.
void BindTextOrNull(sql::Statement& s, int at, const std::string& text) {
  text.empty() ? s.BindNull(at) : s.BindText(at, text);
}

// A NULL column comes back as nullopt, so a caller can tell a missing time from a time of 0.
std::optional<std::int64_t> OptionalInt(const sql::Statement& s, int column) {
  if (s.IsNull(column)) return std::nullopt;
  return s.Int(column);
}

// The columns a read of type `type` takes, after frame_id, spacecraft, spacecraft_id,
// rx_time_ms, obc_time_ms and (type 1) sw_version.
std::string ValueColumns(int type, const std::vector<int>& parameters) {
  // The order here is the order ReadBeacon reads by position: the five fixed columns at 0 to 4,
  // sw_version at 5 for type 1, then one column a parameter; Check appends two time texts after
  // them.
  std::string columns = "frame_id, spacecraft, spacecraft_id, rx_time_ms, obc_time_ms";
  if (type == 1) columns += ", sw_version";
  for (const int i : parameters) {
    columns += ", ";
    // The parameter's key is the column name itself, put into the SQL text unquoted.
    columns += Parameter(i).key;
  }
  return columns;
}

// Columns are read by position, so valueCount must equal the number of parameters passed to
// ValueColumns for the same statement, or values land in the wrong slots.
void ReadBeacon(const sql::Statement& s, int type, std::size_t valueCount, HistoryBeacon& b) {
  b.type = type;
  b.frameId = s.Int(0);
  b.spacecraft.assign(s.Text(1));
  b.spacecraftId = static_cast<int>(s.Int(2));
  b.rxTimeMs = OptionalInt(s, 3);
  b.obcTimeMs = OptionalInt(s, 4);
  int column = 5;
  // Reset first because `b` may be reused from row to row, as ForEachBeacon's cursors do; a type-1
  // NULL then leaves no version from an earlier row.
  b.swVersion.reset();
  if (type == 1) {
    if (!s.IsNull(column)) b.swVersion = std::string(s.Text(column));
    ++column;
  }
  // One slot a parameter; every slot is overwritten below, NULL becoming nullopt.
  b.values.resize(valueCount);
  for (std::size_t v = 0; v < valueCount; ++v, ++column) b.values[v] = s.OptionalDouble(column);
}

// The beacon in `frame` decoded alone, as the history stores it: the frame in a zeroed
// buffer, and a field past the frame's end is no value.
struct DecodedFrame {
  // The decoder's output for the whole buffer, including fields past the frame's end decoded from
  // the zero padding; callers drop those with FieldInsideFrame.
  TelemetryRecord record;
  // Set only when the four clock bytes lie inside the frame.
  std::optional<std::int64_t> obcTimeMs;
  // Set only for type 1, and only when the version's first byte lies inside the frame.
  std::optional<std::string> swVersion;
};

// `buffer` and `out` are scratch shared through Impl by recording, Check, BeaconOfFrame and
// Newest, so each result holds only until the next call.
void DecodeAlone(int type, std::span<const std::uint8_t> frame, FrameBuffer& buffer,
                 DecodedFrame& out) {
  // Zeroing means bytes past this frame read as zeros, not as leftovers of the previous frame
  // decoded into the same buffer.
  buffer.fill(0);
  // Buffer offset 0 is the command byte, so the frame goes in from offset 1; at most
  // kFrameBufferSize - 1 bytes fit, and a longer frame is cut there.
  const std::size_t n = std::min<std::size_t>(frame.size(), kFrameBufferSize - 1);
  std::memcpy(buffer.data() + 1, frame.data(), n);
  DecodeBeacon(type, buffer, static_cast<std::int64_t>(frame.size()), {}, out.record);
  // The untruncated length: every inside-the-frame test below uses the frame's own size.
  const auto length = static_cast<std::int64_t>(frame.size());
  // The header's time fields: the type-1 clock lies after the type byte, the others before.
  const int obcEnd = type == 1 ? kObcClockOffset + 4 : kObcMillisecondsOffset + 4;
  out.obcTimeMs.reset();
  // A frame of n bytes fills offsets 1..n. Example: a clock at offset 10 spans 10..13, obcEnd 14;
  // a 13-byte frame passes (14 <= 14), a 12-byte frame does not.
  if (obcEnd <= length + 1) out.obcTimeMs = out.record.ObcTimeMs;
  out.swVersion.reset();
  if (type == 1 && kSwVersionOffset <= length) {
    // How many characters of the version field lie inside the frame. Example: an 8-character field
    // at offset 40 in a 44-byte frame keeps 44 + 1 - 40 = 5 characters.
    const auto inside = static_cast<std::size_t>(std::min<std::int64_t>(
        static_cast<std::int64_t>(out.record.SwVersion.size()), length + 1 - kSwVersionOffset));
    std::string_view text(out.record.SwVersion.data(), inside);
    // Cut at the first NUL; with none, find gives npos and substr keeps the whole text.
    text = text.substr(0, text.find('\0'));
    // The bytes are taken as CP1252 and stored as UTF-8 text.
    out.swVersion = Cp1252ToUtf8(text);
  }
}

}  // namespace

// ---- free functions ----

HistoryRxTime HistoryRxTime::FromText(std::string_view text) {
  // ParseArchiveTime gives microseconds; a text it cannot parse leaves the time undated.
  if (const std::optional<std::int64_t> us = ParseArchiveTime(text)) {
    // Floor division: times before 1970 stay in their own millisecond.
    std::int64_t ms = *us / 1000;
    // Example: -1500 µs gives -1500 / 1000 = -1 with remainder -500, so ms becomes -2, the
    // millisecond that holds the instant, where plain truncation would give -1.
    if (*us % 1000 < 0) --ms;
    return {ms, {}};
  }
  // No milliseconds, only the text as UTF-8: Add then keys the reception by this text and counts
  // the frame as undated.
  return {std::nullopt, Cp1252ToUtf8(text)};
}

// Adds every counter; Counts and Committed fold pending counts into committed ones with it.
HistoryCounts& HistoryCounts::operator+=(const HistoryCounts& o) {
  frames += o.frames;
  newFrames += o.newFrames;
  beacons += o.beacons;
  newBeacons += o.newBeacons;
  newReceptions += o.newReceptions;
  undated += o.undated;
  skipped += o.skipped;
  return *this;
}

std::string_view FrameSpacecraft(std::span<const std::uint8_t> frame) {
  // Frames too short for the spacecraft word, and ids with no known name, both give
  // kUnknownSpacecraft.
  if (frame.size() > kSpacecraftWordOffset) {
    const std::string_view name = SpacecraftName(FrameSpacecraftId(frame));
    if (!name.empty()) return name;
  }
  return kUnknownSpacecraft;
}

int FrameSpacecraftId(std::span<const std::uint8_t> frame) {
  // The word needs frame bytes kSpacecraftWordOffset - 1 and kSpacecraftWordOffset; a frame index
  // is its buffer offset minus one.
  if (frame.size() <= kSpacecraftWordOffset) return 0;
  const int word = (frame[kSpacecraftWordOffset - 1] << 8) | frame[kSpacecraftWordOffset];
  // The mask keeps bits 4 to 13 and the division drops the low four, giving 0 to 1023. Example:
  // bytes 0x12 0x34 make 0x1234, masked 0x1230, divided 0x123 = 291.
  return (word & 0x3FF0) / 16;
}

std::optional<int> SpacecraftIdOfName(std::string_view name) {
  // A linear scan of the known list; any name not in it, however spelled, gives nullopt.
  for (const KnownSpacecraft& s : kKnownSpacecraft) {
    if (s.name == name) return s.id;
  }
  return std::nullopt;
}

int FrameBeaconType(std::span<const std::uint8_t> frame) {
  // As the reader tells a beacon: the signature, and a frame that reaches the type byte.
  if (frame.size() <= static_cast<std::size_t>(kBeaconTypeOffset)) return 0;
  // Both signature bytes must hold exactly the values shown; the indexes are buffer offsets minus
  // one.
  if (frame[kSignatureOffset1 - 1] != 3 || frame[kSignatureOffset2 - 1] != 25) return 0;
  const int type = frame[kBeaconTypeOffset - 1];
  // A type byte outside 1..kBeaconTypeCount counts as no beacon: the frame is still stored, but
  // gets no decoded row.
  return type >= 1 && type <= kBeaconTypeCount ? type : 0;
}

bool FieldInsideFrame(int index, std::int64_t frameLength) {
  // Buffer offsets count the command byte as 0: a frame of n bytes fills offsets 1..n.
  const LayoutRow* row = LayoutRowOf(index);
  // A parameter with no layout row is never inside a frame, so it is stored and read as NULL.
  if (!row) return false;
  // Example: a field at offset 20 of width 2 spans 20..21 and needs a frame of at least 21 bytes:
  // 20 + 2 <= 21 + 1.
  return FieldOffset(index, frameLength) + FieldWidth(row->decoder) <= frameLength + 1;
}

std::int64_t FrameKey(std::span<const std::uint8_t> frame) {
  // The 64-bit FNV-1a offset basis; the multiplier below is its prime.
  std::uint64_t h = 0xCBF29CE484222325ULL;  // FNV-1a
  for (const std::uint8_t b : frame) {
    h ^= b;
    h *= 0x100000001B3ULL;
  }
  // Frame bytes 22-25 are a beacon's on-board day and the upper half of its milliseconds:
  // frames received in order get keys in order, so the index grows at its end instead of
  // being rewritten all over at every commit.
  std::uint64_t upper = 0;
  // Frames shorter than 26 bytes get 0 in the upper half, so their key is the folded hash alone.
  if (frame.size() >= 26) {
    upper = (std::uint64_t{frame[22]} << 24) | (std::uint64_t{frame[23]} << 16) |
            (std::uint64_t{frame[24]} << 8) | frame[25];
  }
  // The low 32 bits fold the 64-bit hash, high half XORed into the low; the high 32 bits are the
  // four time bytes. Example: bytes 00 01 02 03 give a key of 0x00010203 followed by the hash's 32
  // bits.
  return static_cast<std::int64_t>((upper << 32) | ((h ^ (h >> 32)) & 0xFFFFFFFFULL));
}

fs::path DefaultHistoryPath() {
  const char* data = std::getenv("XDG_DATA_HOME");
  // XDG_DATA_HOME counts only when set, non-empty and absolute; otherwise the HOME default below
  // applies.
  if (data && *data && fs::path(data).is_absolute()) {
    return fs::path(data) / "kestrova" / "history.sqlite";
  }
  const char* home = std::getenv("HOME");
  if (home && *home) return fs::path(home) / ".local" / "share" / "kestrova" / "history.sqlite";
  // An empty path when neither variable is usable; callers must test for it.
  return {};
}

// With nothing asked, every parameter of the type in catalogue order; otherwise only the asked
// ones of this type, in asked order, duplicates kept. Example: asked {a of type 2, b of type 1}
// and type 1 give {b}; none of the type gives an empty list.
std::vector<int> ParametersOfType(int type, const std::vector<int>& asked) {
  std::vector<int> out;
  const ParameterRange g = ParameterRangeOf(type);
  if (asked.empty()) {
    for (int i = g.first; i <= g.last; ++i) out.push_back(i);
  }
  for (const int i : asked) {
    if (BeaconTypeOf(i) == type) out.push_back(i);
  }
  return out;
}

// ---- the store ----

struct HistoryStore::Impl {
  // The one connection of the store; every statement below is prepared on it.
  sql::Database db;
  // Set only at the end of a successful Open, after every fallback to reading.
  bool writable = false;
  // Registered by each HistoryRecorder's constructor and removed by its destructor; Commit, a
  // failed Add and Close call back into every one listed.
  std::vector<HistoryRecorder*> recorders;
  // Frames added by all recorders since the last commit or rollback; batch commits compare this
  // shared count, not a recorder's own.
  std::size_t framesInTransaction = 0;

  // Recording, prepared at the first frame.
  bool prepared = false;
  sql::Statement findFrame;
  sql::Statement insertFrame;
  sql::Statement insertReception;
  sql::Statement setFrameTime;
  sql::Statement insertImport;
  sql::Statement updateImport;
  // Indexed by beacon type minus one, like setBeaconTime.
  std::array<sql::Statement, kBeaconTypeCount> insertBeacon;
  std::array<sql::Statement, kBeaconTypeCount> setBeaconTime;
  // The decode scratch handed to DecodeAlone; see there for how long its contents hold.
  FrameBuffer buffer{};
  DecodedFrame decoded;

  // The second connection of long series, opened at the first (HistoryStore::SplitReader).
  sql::Database splitReader;
  // Set at the first attempt, so a second connection that failed to open is not tried again.
  bool splitReaderTried = false;

  bool Prepare(std::string& error);
  // Runs a statement that returns at most one row of one integer.
  std::optional<std::int64_t> QueryInt(std::string_view sqlText, int& code) const;
  bool InsertBeacon(int type, std::int64_t frameId, std::string_view spacecraft,
                    std::span<const std::uint8_t> frame, std::optional<std::int64_t> rxMs,
                    int& code);
};

std::optional<std::int64_t> HistoryStore::Impl::QueryInt(std::string_view sqlText,
                                                         int& code) const {
  // Only the first row is stepped; any further rows are not read.
  sql::Statement s(db, sqlText, false);
  code = s.Step();
  if (code == SQLITE_ROW) {
    // A NULL value and no row both come back as nullopt with SQLITE_OK, so callers that use
    // value_or cannot tell them apart.
    const std::optional<std::int64_t> v = OptionalInt(s, 0);
    code = SQLITE_OK;
    return v;
  }
  // A finished statement with no row is success; any other code is left for the caller.
  if (code == SQLITE_DONE) code = SQLITE_OK;
  return std::nullopt;
}

bool HistoryStore::Impl::Prepare(std::string& error) {
  // Prepared once per opening and kept across transactions; a failure leaves `prepared` false, so
  // the next Add tries again.
  if (prepared) return true;
  // With the frame, whether it holds this reception already: one statement for both.
  findFrame = sql::Statement(
      db,
      "SELECT frame_id, bytes, rx_time_ms, beacon_type, EXISTS (SELECT 1 FROM receptions r "
      "WHERE r.frame_id = f.frame_id AND r.rx_key = ?2 AND r.station = ?3) "
      "FROM frames f WHERE bytes_key = ?1");
  // OR IGNORE: on a taken key Step still gives SQLITE_DONE but changes no row, which Add's
  // insertFrame turns into SQLITE_CONSTRAINT.
  insertFrame = sql::Statement(db,
                               "INSERT OR IGNORE INTO frames (spacecraft, beacon_type, rx_time_ms, "
                               "bytes_key, bytes) VALUES (?1, ?2, ?3, ?4, ?5)");
  // OR IGNORE: an insert that cannot fail on a constraint needs no statement journal.
  insertReception = sql::Statement(db,
                                   "INSERT OR IGNORE INTO receptions (frame_id, rx_key, station, "
                                   "rx_time_ms, import_id) VALUES (?1, ?2, ?3, ?4, ?5)");
  setFrameTime = sql::Statement(db, "UPDATE frames SET rx_time_ms = ?2 WHERE frame_id = ?1");
  insertImport =
      sql::Statement(db, "INSERT INTO imports (source, started_ms, program) VALUES (?1, ?2, ?3)");
  // Adds to the counts rather than setting them, since Commit runs once per batch for the same
  // import row.
  updateImport = sql::Statement(db,
                                "UPDATE imports SET frames = frames + ?2, new_frames = "
                                "new_frames + ?3, new_receptions = new_receptions + ?4 "
                                "WHERE import_id = ?1");
  // A single statement that fails to prepare, such as one naming a missing table or column, fails
  // the whole set.
  bool ok = findFrame.Valid() && insertFrame.Valid() && insertReception.Valid() &&
            setFrameTime.Valid() && insertImport.Valid() && updateImport.Valid();
  for (int type = 1; type <= kBeaconTypeCount && ok; ++type) {
    const std::string table = HistoryTableName(type);
    // Seven fixed columns in the order InsertBeacon binds them: ?1 to ?7.
    std::string columns =
        "spacecraft, frame_id, spacecraft_id, rx_time_ms, rx_time_utc, obc_time_ms, obc_time_utc";
    std::string values = "?1, ?2, ?3, ?4, ?5, ?6, ?7";
    int n = 7;
    if (type == 1) {
      columns += ", sw_version";
      // Example: for type 1 sw_version is ?8 and the first parameter ?9; for the other types the
      // first parameter is ?8.
      values += ", ?" + std::to_string(++n);
    }
    const ParameterRange g = ParameterRangeOf(type);
    for (int i = g.first; i <= g.last; ++i) {
      columns += ", ";
      columns += Parameter(i).key;
      values += ", ?" + std::to_string(++n);
    }
    insertBeacon[type - 1] = sql::Statement(
        db, "INSERT OR IGNORE INTO " + table + " (" + columns + ") VALUES (" + values + ")");
    setBeaconTime[type - 1] =
        sql::Statement(db, "UPDATE " + table +
                               " SET rx_time_ms = ?3, rx_time_utc = ?4 WHERE spacecraft_id = "
                               "?1 AND frame_id = ?2");
    ok = insertBeacon[type - 1].Valid() && setBeaconTime[type - 1].Valid();
  }
  if (!ok) {
    error = "the history's tables are not as this program made them (" + db.Message() + ")";
    return false;
  }
  prepared = true;
  return true;
}

bool HistoryStore::Impl::InsertBeacon(int type, std::int64_t frameId, std::string_view spacecraft,
                                      std::span<const std::uint8_t> frame,
                                      std::optional<std::int64_t> rxMs, int& code) {
  // Decoded once; the binds below read the shared scratch.
  DecodeAlone(type, frame, buffer, decoded);
  sql::Statement& s = insertBeacon[type - 1];
  // Resets the statement on every way out, so the same prepared insert serves the next frame.
  sql::ResetOnExit reset(s);
  // Bound without a copy, so the view must stay valid until Step returns, which it does here.
  s.BindTextNoCopy(1, spacecraft);
  s.BindInt(2, frameId);
  // The decoder's spacecraft id, where setBeaconTime later matches rows by the id
  // FrameSpacecraftId takes from the bytes.
  s.BindInt(3, decoded.record.SpacecraftId);
  rxMs ? s.BindInt(4, *rxMs) : s.BindNull(4);
  // With no receive time, both the milliseconds and the UTC text are NULL.
  BindTextOrNull(s, 5, rxMs ? IsoUtcText(*rxMs, true) : std::string());
  decoded.obcTimeMs ? s.BindInt(6, *decoded.obcTimeMs) : s.BindNull(6);
  BindTextOrNull(s, 7,
                 decoded.obcTimeMs ? ObcTimeUtcText(type, *decoded.obcTimeMs) : std::string());
  int at = 8;
  if (type == 1) {
    decoded.swVersion ? s.BindTextNoCopy(at, *decoded.swVersion) : s.BindNull(at);
    ++at;
  }
  const auto length = static_cast<std::int64_t>(frame.size());
  const ParameterRange g = ParameterRangeOf(type);
  // Every parameter of the type gets a value or NULL: one whose field lies past the frame's end is
  // NULL, not the value decoded from padding.
  for (int i = g.first; i <= g.last; ++i, ++at) {
    if (FieldInsideFrame(i, length)) {
      BindValue(s, at, i, decoded.record.Values[i]);
    } else {
      s.BindNull(at);
    }
  }
  code = s.Step();
  // A DONE that changed no row means OR IGNORE skipped an existing row; it is turned into
  // SQLITE_CONSTRAINT so the caller takes its failure path.
  if (code == SQLITE_DONE && db.Changes() != 1) code = SQLITE_CONSTRAINT;  // cannot happen
  return code == SQLITE_DONE;
}

HistoryStore::HistoryStore() = default;

// Closing on destruction commits any open transaction first.
HistoryStore::~HistoryStore() { Close(); }

bool HistoryStore::IsOpen() const { return impl_ && impl_->db.IsOpen(); }

bool HistoryStore::Writable() const { return IsOpen() && impl_->writable; }

void HistoryStore::Close() {
  if (!impl_) return;
  // A pending transaction is committed before the recorders are detached; if that commit fails it
  // rolls back and marks every recorder failed.
  if (impl_->writable && !impl_->db.AutoCommit()) Commit();
  // Recorders may outlive the store, but record no more.
  for (HistoryRecorder* r : impl_->recorders) r->Detach();
  // Drops the connections and every prepared statement with them.
  impl_.reset();
}

HistoryOpenResult HistoryStore::Open(const fs::path& path, HistoryAccess access) {
  // Before SQLite starts: without counting memory, an allocation takes no global lock.
  static const int configured = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
  (void)configured;
  // A store that already has a file closes it, committing pending frames, before opening another.
  Close();
  path_ = path;
  error_.clear();
  HistoryOpenResult result;
  // Each refusal drops any connection made, sets kRefused with the reason and keeps the reason as
  // the store's error.
  const auto refuse = [&](std::string why) {
    impl_.reset();
    result.status = HistoryOpenStatus::kRefused;
    result.reason = std::move(why);
    error_ = result.reason;
    return result;
  };

  // Look before SQLite does: it would take any file for a database to be made.
  std::error_code ec;
  const fs::file_status st = fs::status(path, ec);
  const bool exists = fs::exists(st);
  // A directory, device or other non-regular path is refused before SQLite sees it.
  if (exists && !fs::is_regular_file(st)) return refuse("is not a regular file");
  if (exists) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return refuse(std::string("cannot be read: ") + std::strerror(errno));
    char head[16] = {};
    in.read(head, sizeof head);
    const std::streamsize got = in.gcount();
    // A zero-byte file passes as a database still to be made; a shorter or different header is
    // refused without being touched.
    if (got > 0 && (got < 16 || std::memcmp(head, kSqliteMagic, 16) != 0)) {
      return refuse("is not an SQLite database, so it is no history; it was left as it is");
    }
  } else if (access == HistoryAccess::kReadOnly) {
    // A missing file cannot be read, so read-only access is refused before any open.
    return refuse("does not exist: nothing has been recorded there yet");
  }

  impl_ = std::make_unique<Impl>();
  sql::Database& db = impl_->db;
  std::string readOnlyReason;
  // Lowered below wherever writing turns out impossible; readOnlyReason keeps why, for the
  // result's reason.
  bool wantWrite = access == HistoryAccess::kReadWrite;

  const auto openReadOnly = [&]() -> int {
    int code = db.Open(path.string(), SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX);
    if (code == SQLITE_OK) {
      // A write-ahead log needs its index beside the file; where that cannot be made, the
      // file is read as it stands, without locks.
      db.SetBusyTimeout(kHistoryBusyTimeoutMs);
      int probe = SQLITE_OK;
      // This first read makes SQLite open the log's index; when that fails with CANTOPEN or
      // READONLY the file is opened again as immutable.
      impl_->QueryInt("SELECT count(*) FROM sqlite_schema", probe);
      if (sql::IsCode(probe, SQLITE_CANTOPEN) || sql::IsCode(probe, SQLITE_READONLY)) {
        // With immutable=1 SQLite takes no locks and assumes the file never changes, so changes
        // another program makes while it is open may go unseen.
        code = db.Open(FileUri(path) + "?immutable=1",
                       SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX);
      }
    }
    return code;
  };

  int code = SQLITE_OK;
  if (wantWrite) {
    // CREATE makes the file when it is missing.
    code = db.Open(path.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX);
    if (code != SQLITE_OK) {
      if (!exists) {
        // fs::absolute reports into ec instead of throwing, so a bad path falls through to the
        // second message.
        const fs::path folder = fs::absolute(path, ec).parent_path();
        if (!fs::is_directory(folder, ec)) {
          return refuse("cannot be created: its folder " + folder.string() + " does not exist");
        }
        return refuse("cannot be created: " + db.Message() + " (is its folder writable?)");
      }
      // An existing file that cannot be opened for writing is opened for reading, with the reason
      // kept.
      readOnlyReason = "it cannot be opened for writing (" + db.Message() + ")";
      wantWrite = false;
      code = openReadOnly();
    } else if (sqlite3_db_readonly(db.Get(), "main") == 1) {
      readOnlyReason = "the file is read-only";
      wantWrite = false;
    }
  } else {
    code = openReadOnly();
  }
  if (code != SQLITE_OK) return refuse("cannot be opened: " + db.Message());
  // Every wait for a lock on this connection lasts at most this long before SQLITE_BUSY.
  db.SetBusyTimeout(kHistoryBusyTimeoutMs);

  // The first read: a damaged file or one that is not SQLite shows here.
  int applicationId = 0;
  int userVersion = 0;
  std::int64_t tables = 0;
  // Three reads that stop at the first error; each value stays 0 when it is NULL or absent.
  const auto readHeader = [&]() -> int {
    int c = SQLITE_OK;
    applicationId = static_cast<int>(impl_->QueryInt("PRAGMA application_id", c).value_or(0));
    if (c == SQLITE_OK) {
      userVersion = static_cast<int>(impl_->QueryInt("PRAGMA user_version", c).value_or(0));
    }
    if (c == SQLITE_OK)
      tables = impl_->QueryInt("SELECT count(*) FROM sqlite_schema", c).value_or(0);
    return c;
  };
  code = readHeader();
  if (sql::IsCode(code, SQLITE_CANTOPEN) || sql::IsCode(code, SQLITE_READONLY)) {
    // The log's index cannot be made beside the file: its folder is read-only.
    if (readOnlyReason.empty()) readOnlyReason = "its folder cannot be written";
    wantWrite = false;
    code = openReadOnly();
    if (code == SQLITE_OK) code = readHeader();
  }
  if (code != SQLITE_OK) {
    if (sql::IsCode(code, SQLITE_NOTADB) || sql::IsCode(code, SQLITE_CORRUPT)) {
      return refuse("is damaged or not an SQLite database (" + db.Message() +
                    "); it was left as it is");
    }
    return refuse("cannot be read: " + Describe(code, db));
  }
  // No schema objects and user_version 0: a new or zero-byte file, the only kind allowed to lack
  // the application id.
  bool empty = tables == 0 && userVersion == 0;
  // Example: a file of another program with tables and application_id 0 is refused; an empty file
  // with id 0 is set up below.
  if (applicationId != kHistoryApplicationId && !empty) {
    return refuse(
        "is an SQLite database of another program, not a Kestrova history; it was "
        "left as it is");
  }
  // An empty file needs its tables made, which reading alone cannot do.
  if (empty && !wantWrite) {
    return refuse(readOnlyReason.empty() ? "holds no history yet"
                                         : "holds no history yet, and " + readOnlyReason);
  }
  // A newer schema is only read: writing could break tables this program does not know.
  if (userVersion > kHistorySchemaVersion) {
    const std::string newer = "it was written by a newer Kestrova (history schema " +
                              std::to_string(userVersion) + "; this Kestrova writes schema " +
                              std::to_string(kHistorySchemaVersion) + ")";
    if (wantWrite) {
      readOnlyReason = newer;
      wantWrite = false;
      code = openReadOnly();
      // The header values read earlier still hold, so they are not read again on the new
      // connection.
      if (code != SQLITE_OK) return refuse("cannot be opened: " + db.Message());
    } else if (readOnlyReason.empty()) {
      readOnlyReason = newer;
    }
  }

  if (wantWrite) {
    // WAL: readers never wait for the writer, and a killed writer loses only what it had
    // not committed. NORMAL: a commit is not flushed to the disk; the file stays whole.
    // 16 KiB pages in a new file (an existing one keeps its own): a beacon row of some 600
    // bytes leaves a 4 KiB page two-thirds used at best; larger pages mean fewer page splits
    // on import and fewer pages to read for a series.
    db.Exec(("PRAGMA page_size=" + std::to_string(kHistoryPageSize)).c_str());
    sql::Statement wal(db, "PRAGMA journal_mode=WAL", false);
    code = wal.Step();
    const bool inWal = code == SQLITE_ROW && wal.Text(0) == "wal";
    wal.Reset();
    if (!inWal) {
      readOnlyReason =
          sql::IsCode(code, SQLITE_FULL) ? "the disk is full" : "its folder cannot be written";
      wantWrite = false;
      code = openReadOnly();
      // The header is read again on the read-only connection, as a first read of a new connection.
      if (code == SQLITE_OK) code = readHeader();
      if (code != SQLITE_OK) return refuse("cannot be read: " + Describe(code, db));
    }
  }
  if (wantWrite) {
    db.Exec("PRAGMA synchronous=NORMAL");
    db.Exec("PRAGMA cache_size=-32768");  // 32 MiB: the hot pages of every index stay in memory
    // A checkpoint (the log copied into the file, flushed to the disk) every 16 MiB rather
    // than 4: four times rarer, so almost no live commit waits for one.
    db.Exec("PRAGMA wal_autocheckpoint=4000");
  }
  // Only a file to set up or migrate takes the write lock now: a reader never waits for a
  // writer, and a second importer waits at its first frame.
  if (wantWrite && userVersion < kHistorySchemaVersion) {
    // IMMEDIATE takes the write lock at once, waiting up to the busy timeout, so setup or
    // migration cannot interleave with another writer.
    code = db.Exec("BEGIN IMMEDIATE");
    if (code != SQLITE_OK) {
      // A file held by another writer is refused rather than opened read-only: the file itself is
      // not at fault.
      if (sql::IsCode(code, SQLITE_BUSY)) return refuse(Describe(code, db));
      readOnlyReason = "it cannot be written (" + Describe(code, db) + ")";
      wantWrite = false;
      code = openReadOnly();
      if (code == SQLITE_OK) code = readHeader();
      if (code != SQLITE_OK) return refuse("cannot be read: " + Describe(code, db));
    } else {
      // Another program may have set the file up while this one waited for the lock.
      code = readHeader();
      if (code != SQLITE_OK) {
        const std::string why = Describe(code, db);
        db.Exec("ROLLBACK");
        return refuse("cannot be read: " + why);
      }
      // When another program set the file up meanwhile, userVersion is now current, the loops
      // below do nothing and the open transaction is simply committed.
      empty = tables == 0 && userVersion == 0;
    }
  }
  // A transaction is open here only from the BEGIN IMMEDIATE above.
  if (wantWrite && !db.AutoCommit()) {
    // Migrations, and the tables of a new file, in one transaction.
    for (int v = userVersion; v < kHistorySchemaVersion && code == SQLITE_OK; ++v) {
      code = db.Exec(HistoryMigrationSql(v).c_str());
    }
    if (code == SQLITE_OK && userVersion < kHistorySchemaVersion) {
      const std::string pragmas = "PRAGMA application_id=" + std::to_string(kHistoryApplicationId) +
                                  "; PRAGMA user_version=" + std::to_string(kHistorySchemaVersion) +
                                  ";";
      code = db.Exec(pragmas.c_str());
      sql::Statement meta(db, "INSERT OR REPLACE INTO meta (key, value) VALUES (?1, ?2)", false);
      // After the first failure each later put does nothing, and `code` keeps that failure.
      const auto put = [&](std::string_view key, std::string_view value) {
        if (code != SQLITE_OK) return;
        meta.BindText(1, key);
        meta.BindText(2, value);
        const int c = meta.Step();
        code = c == SQLITE_DONE ? SQLITE_OK : c;
        meta.Reset();
      };
      // Creation facts and the decoder version are written only for a new file; a migrated file
      // keeps its own decoder version, so a stale one still shows.
      if (empty) {
        put("decoder_version", std::to_string(kDecoderVersion));
        put("created_ms", std::to_string(NowMs()));
        put("created_by", kProgram);
      }
      put("schema_version", std::to_string(kHistorySchemaVersion));
    }
    if (code == SQLITE_OK) code = db.Exec("COMMIT");
    // A failure anywhere in setup rolls back every step together, so the file is left at its
    // earlier version.
    if (code != SQLITE_OK) {
      const std::string why = Describe(code, db);
      db.Exec("ROLLBACK");
      impl_.reset();
      // Only a file this call created is removed, with its log and index; an existing file is
      // never deleted here.
      if (!exists) {
        // Leave no empty database behind where there was nothing.
        fs::remove(path, ec);
        fs::remove(path.string() + "-wal", ec);
        fs::remove(path.string() + "-shm", ec);
      }
      return refuse("cannot be set up: " + why);
    }
    result.created = empty;
    // A file that was set up or migrated is now at the current version.
    userVersion = std::max(userVersion, kHistorySchemaVersion);
  }

  impl_->writable = wantWrite;
  result.schemaVersion = userVersion;
  // A missing meta row reads as decoder version 0, which counts as stale.
  const std::optional<std::int64_t> decoder = impl_->QueryInt(
      "SELECT CAST(value AS INTEGER) FROM meta WHERE key = 'decoder_version'", code);
  result.decoderVersion = static_cast<int>(decoder.value_or(0));
  result.decodedStale = result.decoderVersion != kDecoderVersion;

  // The read-only fallback is reported first; a rebuild is asked for only when the file can be
  // written, since only then can Rebuild run.
  if (access == HistoryAccess::kReadWrite && !wantWrite) {
    result.status = HistoryOpenStatus::kReadOnly;
    result.reason = "opened read-only: " + readOnlyReason;
  } else if (wantWrite && result.decodedStale) {
    result.status = HistoryOpenStatus::kRebuildNeeded;
    result.reason = "its values were decoded by decoder version " +
                    std::to_string(result.decoderVersion) + "; this program's is " +
                    std::to_string(kDecoderVersion);
  } else {
    result.status = HistoryOpenStatus::kOk;
    if (!readOnlyReason.empty()) result.reason = readOnlyReason;
  }
  // A read-only opening still mentions stale values, though they cannot be decoded again through
  // this connection.
  if (!wantWrite && result.decodedStale) {
    if (!result.reason.empty()) result.reason += "; ";
    result.reason += "its values were decoded by decoder version " +
                     std::to_string(result.decoderVersion) + " (this program's is " +
                     std::to_string(kDecoderVersion) + ") and cannot be decoded again here";
  }
  return result;
}

bool HistoryStore::Commit() {
  if (!IsOpen()) return false;
  Impl& im = *impl_;
  // Outside a transaction there is nothing to commit, which counts as success.
  if (im.db.AutoCommit()) return true;
  int code = SQLITE_OK;
  for (HistoryRecorder* r : im.recorders) {
    // Each recorder's pending counts go into its import row inside the same transaction, so the
    // import totals match what the commit stores.
    if (r->importId_ == 0 || r->pending_.frames == 0) continue;
    sql::Statement& s = im.updateImport;
    sql::ResetOnExit reset(s);
    s.BindInt(1, r->importId_);
    s.BindInt(2, static_cast<std::int64_t>(r->pending_.frames));
    s.BindInt(3, static_cast<std::int64_t>(r->pending_.newFrames));
    s.BindInt(4, static_cast<std::int64_t>(r->pending_.newReceptions));
    code = s.Step();
    if (code != SQLITE_DONE) break;
    code = SQLITE_OK;
  }
  // COMMIT only after every import row was updated.
  if (code == SQLITE_OK) code = im.db.Exec("COMMIT");
  if (code != SQLITE_OK) {
    error_ = Describe(code, im.db);
    // A COMMIT that fails may leave the transaction open, so it is rolled back only when one
    // remains.
    if (!im.db.AutoCommit()) im.db.Exec("ROLLBACK");
    im.framesInTransaction = 0;
    // The rollback undid every recorder's pending frames, so all of them are marked failed, not
    // only the one that asked to commit.
    for (HistoryRecorder* r : im.recorders) r->RolledBack(error_);
    return false;
  }
  im.framesInTransaction = 0;
  // Each recorder folds its pending counts into its committed ones.
  for (HistoryRecorder* r : im.recorders) r->Committed();
  return true;
}

// ---- recording ----

HistoryRecorder::HistoryRecorder(HistoryStore& store, std::string source, std::size_t batchFrames)
    : store_(&store), source_(std::move(source)), batchFrames_(batchFrames) {
  // A recorder made without an open history starts failed and is not registered.
  if (store_->impl_) {
    store_->impl_->recorders.push_back(this);
  } else {
    store_ = nullptr;
    failed_ = true;
    error_ = "no history is open";
  }
}

HistoryRecorder::~HistoryRecorder() {
  // Commits the store's whole transaction, which holds the other recorders' pending frames too.
  if (!failed_ && pending_.frames > 0) Commit();
  // Unregisters, so the store never calls back into a destroyed recorder.
  if (store_ && store_->impl_) std::erase(store_->impl_->recorders, this);
}

HistoryCounts HistoryRecorder::Counts() const {
  // Committed counts plus those still waiting in the open transaction.
  HistoryCounts c = committed_;
  c += pending_;
  return c;
}

void HistoryRecorder::Committed() {
  committed_ += pending_;
  pending_ = {};
}

void HistoryRecorder::Detach() {
  // Later calls return false at once, since store_ is null.
  store_ = nullptr;
  if (!failed_) {
    failed_ = true;
    error_ = "the history was closed";
  }
}

void HistoryRecorder::RolledBack(const std::string& why) {
  // An import row made in the transaction went with it.
  if (committed_.frames == 0) importId_ = 0;
  pending_ = {};
  failed_ = true;
  error_ = why;
}

bool HistoryRecorder::Commit() {
  // Commit through a recorder commits every recorder's pending frames, as the transaction is
  // shared.
  if (failed_ || !store_) return false;
  return store_->Commit();
}

bool HistoryRecorder::Add(std::span<const std::uint8_t> frame, const HistoryRxTime& rx,
                          std::string_view station) {
  if (failed_ || !store_) return false;
  // An empty frame is neither stored nor counted, and is not a failure.
  if (frame.empty()) return true;
  HistoryStore& store = *store_;
  if (!store.Writable()) {
    failed_ = true;
    error_ = "the history is open for reading only";
    return false;
  }
  HistoryStore::Impl& im = *store.impl_;
  sql::Database& db = im.db;
  // A failed step rolls back the shared transaction and marks every recorder failed, this one
  // included.
  const auto fail = [&](int code) {
    const std::string why = Describe(code, db);
    if (!db.AutoCommit()) db.Exec("ROLLBACK");
    im.framesInTransaction = 0;
    store.error_ = why;
    for (HistoryRecorder* r : im.recorders) r->RolledBack(why);
    return false;
  };
  // Statements are prepared at the first frame; a failure leaves this recorder failed, with the
  // message also kept on the store.
  if (!im.Prepare(store.error_)) {
    failed_ = true;
    error_ = store.error_;
    return false;
  }
  int code = SQLITE_OK;
  // The first frame after a commit begins the transaction; later frames join it until the next
  // commit.
  if (db.AutoCommit()) {
    code = db.Exec("BEGIN IMMEDIATE");
    if (code != SQLITE_OK) return fail(code);
  }
  // The import row is made at the first frame inside the transaction, so a rollback before any
  // commit takes it away.
  if (importId_ == 0) {
    sql::Statement& s = im.insertImport;
    sql::ResetOnExit reset(s);
    s.BindText(1, source_);
    s.BindInt(2, NowMs());
    s.BindText(3, kProgram);
    code = s.Step();
    if (code != SQLITE_DONE) return fail(code);
    importId_ = db.LastInsertRowId();
  }

  // The frame, if the history holds it: the key finds it, the bytes confirm it. A frame
  // that is new is stored at the first free key from its own.
  std::int64_t key = FrameKey(frame);
  std::int64_t frameId = 0;
  std::optional<std::int64_t> frameRx;
  int type = FrameBeaconType(frame);
  const std::string_view spacecraft = FrameSpacecraft(frame);
  bool found = false;
  bool newReception = true;
  // Stores the frame at the current `key` and, when stored, records its new frame_id.
  const auto insertFrame = [&]() -> int {  // SQLITE_DONE when stored, SQLITE_CONSTRAINT when taken
    sql::Statement& s = im.insertFrame;
    sql::ResetOnExit reset(s);
    s.BindTextNoCopy(1, spacecraft);
    // A frame that is no beacon gets beacon_type NULL.
    type ? s.BindInt(2, type) : s.BindNull(2);
    rx.ms ? s.BindInt(3, *rx.ms) : s.BindNull(3);
    s.BindInt(4, key);
    // Bound without a copy; the caller's frame stays valid until Step returns.
    s.BindBlobNoCopy(5, frame);
    const int c = s.Step();
    if (c != SQLITE_DONE) return c;
    // OR IGNORE turned a taken key into a DONE with no change.
    if (db.Changes() != 1) return SQLITE_CONSTRAINT;
    frameId = db.LastInsertRowId();
    return SQLITE_DONE;
  };
  // While frames keep being new (a first import), storing at once saves looking first; the
  // few that turn out to be there are looked up after all.
  bool stored = false;
  // After a new frame the next one is inserted straight away; a taken key falls through to the
  // lookup below, which starts at that same key.
  if (lastWasNew_) {
    code = insertFrame();
    if (code != SQLITE_DONE && code != SQLITE_CONSTRAINT) return fail(code);
    stored = code == SQLITE_DONE;
  }
  // Each pass looks at `key`, then `key + 1` and so on, until the same bytes are found or a free
  // key takes the frame.
  for (int probe = 0; !stored && !found; ++probe) {
    if (probe == kMaxHashProbes) {
      // Never seen: it would take 64 other frames of one on-board second sharing a hash.
      failed_ = true;
      error_ = "too many frames share the key of this one";
      return false;
    }
    sql::Statement& s = im.findFrame;
    sql::ResetOnExit reset(s);
    s.BindInt(1, key);
    // Undated receptions are keyed by their time text, so the EXISTS test also tells an undated
    // reception seen before.
    rx.ms ? s.BindInt(2, *rx.ms) : s.BindTextNoCopy(2, rx.text);
    s.BindTextNoCopy(3, station);
    code = s.Step();
    if (code == SQLITE_DONE) {
      s.Reset();
      code = insertFrame();
      if (code != SQLITE_DONE) return fail(code);  // the key was just seen free
      stored = true;
    } else if (code != SQLITE_ROW) {
      return fail(code);
    } else if (const auto bytes = s.Blob(1);
               bytes.size() == frame.size() &&
               std::memcmp(bytes.data(), frame.data(), frame.size()) == 0) {
      found = true;
      frameId = s.Int(0);
      frameRx = OptionalInt(s, 2);
      type = s.IsNull(3) ? 0 : static_cast<int>(s.Int(3));
      // The EXISTS column: 0 means this station and time have not yet been recorded for the frame.
      newReception = s.Int(4) == 0;
    } else {
      // Unsigned addition wraps instead of overflowing: a key of INT64_MAX moves on to INT64_MIN.
      key = static_cast<std::int64_t>(static_cast<std::uint64_t>(key) + 1);
    }
  }
  // A run of frames already held, as in a second import of the same data, goes straight to
  // lookups.
  lastWasNew_ = stored;

  if (stored) {
    // Only beacons get a decoded row; its failure rolls back the frame too.
    if (type != 0 && !im.InsertBeacon(type, frameId, spacecraft, frame, rx.ms, code)) {
      return fail(code);
    }
    ++pending_.newFrames;
    if (type != 0) ++pending_.newBeacons;
  }

  // A new frame always takes its first reception; a known one only when this station and time are
  // new.
  if (newReception) {
    sql::Statement& s = im.insertReception;
    sql::ResetOnExit reset(s);
    s.BindInt(1, frameId);
    rx.ms ? s.BindInt(2, *rx.ms) : s.BindTextNoCopy(2, rx.text);
    s.BindTextNoCopy(3, station);
    // Undated receptions keep rx_time_ms NULL while their key holds the text.
    rx.ms ? s.BindInt(4, *rx.ms) : s.BindNull(4);
    s.BindInt(5, importId_);
    code = s.Step();
    if (code != SQLITE_DONE) return fail(code);
  }
  if (newReception) ++pending_.newReceptions;

  // A frame's time is its earliest reception.
  if (found && newReception && rx.ms && (!frameRx || *rx.ms < *frameRx)) {
    {
      sql::Statement& s = im.setFrameTime;
      sql::ResetOnExit reset(s);
      s.BindInt(1, frameId);
      s.BindInt(2, *rx.ms);
      code = s.Step();
      if (code != SQLITE_DONE) return fail(code);
    }
    if (type != 0) {
      sql::Statement& s = im.setBeaconTime[type - 1];
      sql::ResetOnExit reset(s);
      // The beacon row is found by the spacecraft id taken from the frame's bytes and the frame
      // id.
      s.BindInt(1, FrameSpacecraftId(frame));
      s.BindInt(2, frameId);
      s.BindInt(3, *rx.ms);
      BindTextOrNull(s, 4, IsoUtcText(*rx.ms, true));
      code = s.Step();
      if (code != SQLITE_DONE) return fail(code);
    }
  }

  // Every frame counts, including one already held; `undated` counts frames whose receive time is
  // only text.
  ++pending_.frames;
  if (type != 0) ++pending_.beacons;
  if (!rx.ms) ++pending_.undated;
  ++im.framesInTransaction;
  // batchFrames_ 0 leaves committing to the caller; the count is shared, so any recorder may
  // commit every recorder's frames.
  if (batchFrames_ > 0 && im.framesInTransaction >= batchFrames_) {
    // A failed commit has already rolled back and marked every recorder failed.
    if (!store.Commit()) return false;
    // A moment without the write lock, so that another writer waiting for it gets it.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// ---- maintenance ----

bool HistoryStore::Rebuild(const HistoryProgress& progress) {
  // The decoded tables are dropped and made again, which needs write access.
  if (!Writable()) {
    error_ = IsOpen() ? "the history is open for reading only" : "no history is open";
    return false;
  }
  // Pending frames are committed first, so the rebuild's transaction holds only the rebuild.
  if (!Commit()) return false;
  Impl& im = *impl_;
  sql::Database& db = im.db;
  // The recording statements name the tables about to be dropped.
  im.prepared = false;
  im.findFrame = {};
  im.insertFrame = {};
  im.insertReception = {};
  im.setFrameTime = {};
  im.insertImport = {};
  im.updateImport = {};
  for (auto& s : im.insertBeacon) s = {};
  for (auto& s : im.setBeaconTime) s = {};

  const auto fail = [&](int code) {
    error_ = Describe(code, db);
    if (!db.AutoCommit()) db.Exec("ROLLBACK");
    return false;
  };
  // One transaction for the whole rebuild: any failure rolls back to the old decoded tables.
  int code = db.Exec("BEGIN IMMEDIATE");
  if (code != SQLITE_OK) return fail(code);
  // Counted first, only for the progress callback.
  const std::int64_t total = im.QueryInt("SELECT count(*) FROM frames", code).value_or(0);
  if (code != SQLITE_OK) return fail(code);
  std::string drop;
  for (int type = 1; type <= kBeaconTypeCount; ++type) {
    drop += "DROP TABLE IF EXISTS " + HistoryTableName(type) + ";\n";
  }
  code = db.Exec(drop.c_str());
  if (code != SQLITE_OK) return fail(code);
  // The decoded tables as a new file has them.
  const std::string schema = HistorySchemaSql();
  // Only the schema text from the first decoded table's CREATE TABLE onward runs, so frames,
  // receptions and the other kept tables are not made again.
  const std::size_t first = schema.find("CREATE TABLE " + HistoryTableName(1));
  code = db.Exec(schema.substr(first).c_str());
  if (code != SQLITE_OK) return fail(code);
  std::string error;
  // The recording statements are prepared on the new tables; InsertBeacon needs them.
  if (!im.Prepare(error)) {
    db.Exec("ROLLBACK");
    error_ = error;
    return false;
  }

  // The spacecraft and the kind of a frame follow from its bytes by rules that may change
  // with the decoder: set again where they differ, after the scan.
  struct Change {
    std::int64_t frameId;
    std::string spacecraft;
    int type;
  };
  std::vector<Change> changes;
  {
    // The scan reads frames while the same transaction inserts into the decoded tables; frames
    // themselves are changed only after it ends.
    sql::Statement scan(
        db, "SELECT frame_id, bytes, rx_time_ms, beacon_type, spacecraft FROM frames", false);
    std::int64_t done = 0;
    for (code = scan.Step(); code == SQLITE_ROW; code = scan.Step()) {
      const std::int64_t frameId = scan.Int(0);
      const std::span<const std::uint8_t> frame = scan.Blob(1);
      const int storedType = scan.IsNull(3) ? 0 : static_cast<int>(scan.Int(3));
      const int type = FrameBeaconType(frame);
      const std::string_view spacecraft = FrameSpacecraft(frame);
      // A frame whose decoded type or spacecraft now differs from the stored columns is noted for
      // the update after the scan.
      if (type != storedType || spacecraft != scan.Text(4)) {
        changes.push_back({frameId, std::string(spacecraft), type});
      }
      if (type != 0) {
        int insertCode = SQLITE_OK;
        // A beacon row takes the frame's stored receive time, the earliest of its receptions.
        if (!im.InsertBeacon(type, frameId, spacecraft, frame, OptionalInt(scan, 2), insertCode)) {
          code = insertCode;
          break;
        }
      }
      // Progress every kProgressStep frames, when a callback was given.
      if (++done % kProgressStep == 0 && progress) progress(done, total);
    }
    // The loop ends on SQLITE_DONE, on a read error, or on an insert failure put into `code`.
    if (code != SQLITE_DONE) return fail(code);
    if (progress) progress(done, total);
  }
  {
    // Done after the scan, so frames is not updated while the scan is still walking it.
    sql::Statement set(
        db, "UPDATE frames SET spacecraft = ?2, beacon_type = ?3 WHERE frame_id = ?1", false);
    for (const Change& c : changes) {
      set.BindInt(1, c.frameId);
      set.BindText(2, c.spacecraft);
      c.type ? set.BindInt(3, c.type) : set.BindNull(3);
      code = set.Step();
      set.Reset();
      if (code != SQLITE_DONE) return fail(code);
    }
  }
  // The new decoder version is committed with the new tables, so a stale flag and a rebuilt table
  // never disagree.
  const std::string version =
      "INSERT OR REPLACE INTO meta (key, value) VALUES "
      "('decoder_version', '" +
      std::to_string(kDecoderVersion) + "')";
  code = db.Exec(version.c_str());
  if (code == SQLITE_OK) code = db.Exec("COMMIT");
  if (code != SQLITE_OK) return fail(code);
  return true;
}

HistoryCheckResult HistoryStore::Check(int sample, const HistoryProgress& progress) {
  HistoryCheckResult result;
  const auto problem = [&](std::string text) {
    result.ok = false;
    result.problems.push_back(std::move(text));
  };
  if (!IsOpen()) {
    problem("no history is open");
    return result;
  }
  // A writable store commits first, so the checks see every recorded frame.
  if (Writable() && !Commit()) {
    problem(error_);
    return result;
  }
  Impl& im = *impl_;
  sql::Database& db = im.db;
  {
    // At most 100 problems are reported; a sound file yields the single row "ok".
    sql::Statement check(db, "PRAGMA integrity_check(100)", false);
    int code = check.Step();
    for (; code == SQLITE_ROW; code = check.Step()) {
      if (check.Text(0) != "ok") problem("integrity: " + std::string(check.Text(0)));
    }
    if (code != SQLITE_DONE) {
      problem("integrity check failed: " + Describe(code, db));
      return result;
    }
  }
  int code = SQLITE_OK;
  const std::int64_t decoder =
      im.QueryInt("SELECT CAST(value AS INTEGER) FROM meta WHERE key = 'decoder_version'", code)
          .value_or(0);
  if (decoder != kDecoderVersion) {
    problem("values decoded by decoder version " + std::to_string(decoder) +
            ", this program's is " + std::to_string(kDecoderVersion) + ": run history rebuild");
  }
  // Every beacon frame has one row in its table, and no row lacks its frame.
  for (int type = 1; type <= kBeaconTypeCount; ++type) {
    const std::string table = HistoryTableName(type);
    const std::int64_t frames =
        im.QueryInt("SELECT count(*) FROM frames WHERE beacon_type = " + std::to_string(type), code)
            .value_or(0);
    const std::int64_t rows = im.QueryInt("SELECT count(*) FROM " + table, code).value_or(0);
    const std::int64_t orphans =
        im.QueryInt("SELECT count(*) FROM " + table +
                        " t WHERE NOT EXISTS (SELECT 1 FROM frames f "
                        "WHERE f.frame_id = t.frame_id AND f.beacon_type = " +
                        std::to_string(type) + ")",
                    code)
            .value_or(0);
    if (code != SQLITE_OK) {
      problem("cannot read " + table + ": " + Describe(code, db));
      return result;
    }
    // Example: 500 type-2 frames with 498 rows reads "498 rows for 500 beacon frames of type 2".
    if (frames != rows || orphans != 0) {
      problem(table + ": " + std::to_string(rows) + " rows for " + std::to_string(frames) +
              " beacon frames of type " + std::to_string(type) +
              (orphans ? ", " + std::to_string(orphans) + " without their frame" : ""));
    }
  }

  // A sample spread over the frame ids, decoded again.
  const std::int64_t minId = im.QueryInt("SELECT min(frame_id) FROM frames", code).value_or(0);
  const std::int64_t maxId = im.QueryInt("SELECT max(frame_id) FROM frames", code).value_or(-1);
  sql::Statement next(db,
                      "SELECT frame_id, bytes, spacecraft, beacon_type, rx_time_ms FROM frames "
                      "WHERE frame_id >= ?1 ORDER BY frame_id LIMIT 1",
                      false);
  sql::Statement earliest(
      db, "SELECT min(rx_time_ms), count(*) FROM receptions WHERE frame_id = ?1", false);
  // One lookup per type, its columns as ValueColumns orders them, with rx_time_utc and
  // obc_time_utc after them.
  std::array<sql::Statement, kBeaconTypeCount> rows;
  for (int type = 1; type <= kBeaconTypeCount; ++type) {
    rows[type - 1] =
        sql::Statement(db,
                       "SELECT " + ValueColumns(type, ParametersOfType(type, {})) +
                           ", rx_time_utc, obc_time_utc FROM " + HistoryTableName(type) +
                           " WHERE spacecraft_id = ?1 AND frame_id = ?2",
                       false);
  }
  const std::int64_t span = maxId - minId + 1;
  // Never more positions than ids; a negative sample compares nothing.
  const std::int64_t count = std::max<std::int64_t>(0, std::min<std::int64_t>(sample, span));
  std::int64_t lastId = minId - 1;
  for (std::int64_t k = 0; k < count; ++k) {
    // Evenly spread targets. Example: ids 1..1000 and a sample of 4 give targets 1, 251, 501 and
    // 751.
    const std::int64_t target = minId + span * k / count;
    // Where ids are sparse the previous frame found may already lie past this target; it is
    // skipped so no frame is compared twice.
    if (target <= lastId) continue;
    sql::ResetOnExit resetNext(next);
    next.BindInt(1, target);
    code = next.Step();
    // No frame at or past the target: the sample ends.
    if (code == SQLITE_DONE) break;
    if (code != SQLITE_ROW) {
      problem("cannot read the frames: " + Describe(code, db));
      break;
    }
    const std::int64_t frameId = next.Int(0);
    lastId = frameId;
    // The frame's bytes are copied out of the row for the comparisons below.
    const std::vector<std::uint8_t> frame(next.Blob(1).begin(), next.Blob(1).end());
    const std::string spacecraft(next.Text(2));
    const int storedType = next.IsNull(3) ? 0 : static_cast<int>(next.Int(3));
    const std::optional<std::int64_t> frameRx = OptionalInt(next, 4);
    const std::string where = "frame " + std::to_string(frameId) + ": ";
    ++result.framesCompared;

    const int type = FrameBeaconType(frame);
    if (type != storedType) {
      problem(where + "beacon type " + std::to_string(storedType) + " stored, " +
              std::to_string(type) + " decoded");
    }
    if (spacecraft != FrameSpacecraft(frame)) {
      problem(where + "spacecraft " + spacecraft + " stored, " +
              std::string(FrameSpacecraft(frame)) + " decoded");
    }
    {
      sql::ResetOnExit resetEarliest(earliest);
      earliest.BindInt(1, frameId);
      // A frame must have at least one reception, and its time must equal the earliest of them:
      // NULL when none is dated.
      if (earliest.Step() == SQLITE_ROW) {
        if (earliest.Int(1) == 0) problem(where + "no reception");
        if (OptionalInt(earliest, 0) != frameRx)
          problem(where + "time is not its earliest reception");
      }
    }
    // The decoded row is compared only when the stored and the decoded type agree on a beacon.
    if (type == 0 || type != storedType) continue;
    sql::Statement& row = rows[type - 1];
    sql::ResetOnExit resetRow(row);
    row.BindInt(1, FrameSpacecraftId(frame));
    row.BindInt(2, frameId);
    if (row.Step() != SQLITE_ROW) {
      problem(where + "no row in " + HistoryTableName(type));
      continue;
    }
    HistoryBeacon stored;
    const std::vector<int> parameters = ParametersOfType(type, {});
    ReadBeacon(row, type, parameters.size(), stored);
    // The column of rx_time_utc. Example: type 1 with 50 parameters puts it at 5 + 1 + 50 = 56,
    // obc_time_utc at 57.
    const int texts = 5 + (type == 1 ? 1 : 0) + static_cast<int>(parameters.size());
    const auto text = [&](int column) {
      return row.IsNull(column) ? std::nullopt : std::optional(std::string(row.Text(column)));
    };
    // Decoded with the same routine that made the row, so any difference comes from the stored
    // data.
    DecodeAlone(type, frame, im.buffer, im.decoded);
    std::vector<std::string> differing;
    if (stored.rxTimeMs != frameRx) differing.emplace_back("rx_time_ms");
    const auto orNone = [](std::string t) {
      return t.empty() ? std::nullopt : std::optional(std::move(t));
    };
    // An empty time text counts as NULL, as BindTextOrNull stored it.
    if (text(texts) != orNone(frameRx ? IsoUtcText(*frameRx, true) : "")) {
      differing.emplace_back("rx_time_utc");
    }
    if (text(texts + 1) !=
        orNone(im.decoded.obcTimeMs ? ObcTimeUtcText(type, *im.decoded.obcTimeMs) : "")) {
      differing.emplace_back("obc_time_utc");
    }
    if (stored.obcTimeMs != im.decoded.obcTimeMs) differing.emplace_back("obc_time_ms");
    if (stored.spacecraftId != im.decoded.record.SpacecraftId) {
      differing.emplace_back("spacecraft_id");
    }
    if (type == 1 && stored.swVersion != im.decoded.swVersion) differing.emplace_back("sw_version");
    for (std::size_t v = 0; v < parameters.size(); ++v) {
      const int i = parameters[v];
      std::optional<double> expected;
      const double d = im.decoded.record.Values[i];
      // The value the row should hold: NULL for a field past the frame's end or a NaN, as
      // BindValue stored them.
      if (FieldInsideFrame(i, static_cast<std::int64_t>(frame.size())) && !std::isnan(d)) {
        expected = d;
      }
      // Compared exactly: whole values round-trip as integers, and a double comes back bit for
      // bit.
      if (stored.values[v] != expected) differing.emplace_back(Parameter(i).key);
    }
    if (!differing.empty()) {
      std::string list;
      for (const std::string& d : differing) list += (list.empty() ? "" : ", ") + d;
      problem(where + "stored values differ from its bytes: " + list);
    }
    // Progress every 100 sample positions, counting skipped ones.
    if (progress && (k + 1) % 100 == 0) progress(k + 1, count);
  }
  if (progress) progress(count, count);
  return result;
}

// ---- acknowledged alarms ----

std::optional<std::vector<HistoryAlarmAck>> HistoryStore::AlarmAcks() {
  if (!IsOpen()) {
    error_ = "no history is open";
    return std::nullopt;
  }
  sql::Database& db = impl_->db;
  std::vector<HistoryAlarmAck> acks;
  int code = SQLITE_OK;
  // The table comes from schema step 1 to 2; a file opened read-only at schema 1 lacks it and
  // yields an empty list.
  const bool kept = impl_
                        ->QueryInt(
                            "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = "
                            "'alarm_acks'",
                            code)
                        .value_or(0) > 0;
  if (code != SQLITE_OK) {
    error_ = Describe(code, db);
    return std::nullopt;
  }
  if (!kept) return acks;
  sql::Statement s(db,
                   "SELECT spacecraft_id, key, since_ms, state, acked_ms, ended_ms FROM "
                   "alarm_acks ORDER BY spacecraft_id, key, since_ms",
                   false);
  for (code = s.Step(); code == SQLITE_ROW; code = s.Step()) {
    HistoryAlarmAck a;
    a.spacecraftId = static_cast<int>(s.Int(0));
    a.key.assign(s.Text(1));
    a.sinceMs = s.Int(2);
    a.state.assign(s.Text(3));
    a.ackedMs = s.Int(4);
    a.endedMs = OptionalInt(s, 5);
    acks.push_back(std::move(a));
  }
  if (code != SQLITE_DONE) {
    error_ = Describe(code, db);
    return std::nullopt;
  }
  return acks;
}

bool HistoryStore::SaveAlarmAcks(std::span<const HistoryAlarmAck> acks) {
  if (!Writable()) {
    error_ = IsOpen() ? "the history is open for reading only" : "no history is open";
    return false;
  }
  // Nothing to save: no transaction is begun.
  if (acks.empty()) return true;
  sql::Database& db = impl_->db;
  // Recorded frames are committed first, so the acknowledgements get a transaction of their own.
  if (!db.AutoCommit() && !Commit()) return false;
  int code = db.Exec("BEGIN IMMEDIATE");
  if (code == SQLITE_OK) {
    sql::Statement s(db,
                     "INSERT OR REPLACE INTO alarm_acks (spacecraft_id, spacecraft, key, "
                     "since_ms, state, acked_ms, ended_ms) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
                     false);
    for (const HistoryAlarmAck& a : acks) {
      const std::string_view name = SpacecraftName(a.spacecraftId);
      s.BindInt(1, a.spacecraftId);
      // The name comes from the id; an id with no known name is stored as kUnknownSpacecraft.
      s.BindText(2, name.empty() ? kUnknownSpacecraft : name);
      s.BindText(3, a.key);
      s.BindInt(4, a.sinceMs);
      s.BindText(5, a.state);
      s.BindInt(6, a.ackedMs);
      a.endedMs ? s.BindInt(7, *a.endedMs) : s.BindNull(7);
      code = s.Step();
      // Reset after each row, so the one statement serves them all.
      s.Reset();
      if (code != SQLITE_DONE) break;
      code = SQLITE_OK;
    }
  }
  if (code == SQLITE_OK) code = db.Exec("COMMIT");
  if (code != SQLITE_OK) {
    error_ = Describe(code, db);
    if (!db.AutoCommit()) db.Exec("ROLLBACK");
    return false;
  }
  return true;
}

void HistoryStore::SetBusyTimeout(int ms) {
  // Only the main connection; the split reader keeps kHistoryBusyTimeoutMs.
  if (IsOpen()) impl_->db.SetBusyTimeout(ms);
}

// ---- reading ----

std::optional<HistoryStats> HistoryStore::Stats() {
  if (!IsOpen()) {
    error_ = "no history is open";
    return std::nullopt;
  }
  Impl& im = *impl_;
  sql::Database& db = im.db;
  HistoryStats st;
  int code = SQLITE_OK;
  st.schemaVersion = static_cast<int>(im.QueryInt("PRAGMA user_version", code).value_or(0));
  st.decoderVersion = static_cast<int>(
      im.QueryInt("SELECT CAST(value AS INTEGER) FROM meta WHERE key = 'decoder_version'", code)
          .value_or(0));
  st.frames = im.QueryInt("SELECT count(*) FROM frames", code).value_or(0);
  st.receptions = im.QueryInt("SELECT count(*) FROM receptions", code).value_or(0);
  st.imports = im.QueryInt("SELECT count(*) FROM imports", code).value_or(0);
  const auto failed = [&](int c) {
    error_ = Describe(c, db);
    return std::nullopt;
  };
  if (code != SQLITE_OK) return failed(code);
  {
    sql::Statement s(db, "SELECT spacecraft, count(*) FROM frames GROUP BY spacecraft", false);
    for (code = s.Step(); code == SQLITE_ROW; code = s.Step()) {
      st.framesBySpacecraft.emplace_back(std::string(s.Text(0)), s.Int(1));
    }
    if (code != SQLITE_DONE) return failed(code);
  }
  {
    sql::Statement s(db, "SELECT min(rx_time_ms), max(rx_time_ms) FROM frames", false);
    code = s.Step();
    if (code != SQLITE_ROW) return failed(code);
    st.firstRxMs = OptionalInt(s, 0);
    st.lastRxMs = OptionalInt(s, 1);
  }
  for (int type = 1; type <= kBeaconTypeCount; ++type) {
    sql::Statement s(db,
                     "SELECT spacecraft, count(*), count(*) - count(rx_time_ms) FROM " +
                         HistoryTableName(type) + " GROUP BY spacecraft",
                     false);
    for (code = s.Step(); code == SQLITE_ROW; code = s.Step()) {
      st.beacons.push_back({type, std::string(s.Text(0)), s.Int(1), s.Int(2)});
      // count(*) minus count(rx_time_ms) is the number of rows whose receive time is NULL.
      st.undatedBeacons += s.Int(2);
    }
    if (code != SQLITE_DONE) return failed(code);
  }
  {
    sql::Statement s(db, "SELECT station, count(*) FROM receptions GROUP BY station", false);
    for (code = s.Step(); code == SQLITE_ROW; code = s.Step()) {
      st.stations.push_back({std::string(s.Text(0)), s.Int(1)});
    }
    if (code != SQLITE_DONE) return failed(code);
  }
  std::error_code ec;
  // The file plus its write-ahead log; a missing log sets ec and adds nothing, and the -shm index
  // is not counted.
  for (const std::string suffix : {"", "-wal"}) {
    const auto size = fs::file_size(path_.string() + suffix, ec);
    if (!ec) st.fileBytes += static_cast<std::int64_t>(size);
  }
  return st;
}

std::optional<std::vector<HistoryPoint>> HistoryStore::ParameterSeries(
    std::string_view spacecraft, int index, std::optional<std::int64_t> fromMs,
    std::optional<std::int64_t> toMs) {
  const int indexes[] = {index};
  const std::optional<HistorySeries> series = Series(spacecraft, indexes, fromMs, toMs);
  if (!series) return std::nullopt;
  std::vector<HistoryPoint> points;
  points.reserve(series->Size());
  const std::vector<double>& values = series->values.front();
  for (std::size_t k = 0; k < series->Size(); ++k) {
    // Missing values come back as NaN from Series and are left out, so points may be fewer than
    // beacons.
    if (!std::isnan(values[k])) points.push_back({series->timesMs[k], values[k]});
  }
  return points;
}

namespace {

// The first and the last value of `ordered`, a query of one integer column ending in its
// ORDER BY (in an index, so each end is one search); none without rows, or when a read
// fails (its code in `failure` when given).
template <typename Bind>
std::optional<std::pair<std::int64_t, std::int64_t>> FirstAndLast(sql::Database& db,
                                                                  const std::string& ordered,
                                                                  Bind bind,
                                                                  int* failure = nullptr) {
  // Two searches, ascending then descending; appending " DESC" works only because `ordered` ends
  // with its ORDER BY column.
  std::optional<std::int64_t> ends[2];
  for (int e = 0; e < 2; ++e) {
    sql::Statement s(db, ordered + (e == 0 ? " LIMIT 1" : " DESC LIMIT 1"), false);
    bind(s);
    const int code = s.Step();
    if (code == SQLITE_ROW) {
      ends[e] = s.Int(0);
    } else if (code != SQLITE_DONE) {
      if (failure) *failure = code;
      return std::nullopt;
    }
  }
  // Either end missing means no rows; a failure is reported through `failure` only when it is
  // given.
  if (!ends[0] || !ends[1]) return std::nullopt;
  return std::pair(*ends[0], *ends[1]);
}

// The earliest and the latest receive time of a spacecraft's dated beacons in `table`.
std::optional<std::pair<std::int64_t, std::int64_t>> RxTimeEnds(sql::Database& db,
                                                                const std::string& table,
                                                                std::string_view spacecraft,
                                                                int* failure = nullptr) {
  // Undated rows are left out, so a spacecraft with only undated beacons has no ends.
  return FirstAndLast(
      db,
      "SELECT rx_time_ms FROM " + table +
          " WHERE spacecraft = ?1 AND rx_time_ms IS NOT NULL ORDER BY rx_time_ms",
      [&](sql::Statement& s) { s.BindText(1, spacecraft); }, failure);
}

}  // namespace

// Whether [fromMs, toMs) holds so much of a spacecraft's beacons of a type that reading all
// of them in their stored order (and leaving out the others) is quicker than finding each in
// the time index: a row found through the index costs a search of the table, some ten times
// a row read in order.
bool HistoryStore::WideRange(const std::string& table, std::string_view spacecraft,
                             std::optional<std::int64_t> fromMs, std::optional<std::int64_t> toMs) {
  // With no bounds the whole spacecraft is read, which is always wide.
  if (!fromMs && !toMs) return true;
  const auto ends = RxTimeEnds(impl_->db, table, spacecraft);
  // No dated beacons: the index path is taken.
  if (!ends) return false;
  const double first = static_cast<double>(ends->first);
  // One past the last time, so the spacecraft's span is half-open like [fromMs, toMs).
  const double last = static_cast<double>(ends->second) + 1.0;
  const double from = std::max(first, fromMs ? static_cast<double>(*fromMs) : first);
  const double to = std::min(last, toMs ? static_cast<double>(*toMs) : last);
  constexpr double kWideShare = 0.15;
  // Example: beacons from 0 to 999999 ms give a span of 1000000; [100000, 300000) covers 200000 >=
  // 150000, so it is wide; [0, 100000) is not; a range outside the span gives a negative width and
  // is not.
  return to - from >= kWideShare * (last - first);
}

// The first and last frame of a spacecraft's rows in `table`, each found in the table's key.
std::optional<std::pair<std::int64_t, std::int64_t>> HistoryStore::FrameSpan(
    const std::string& table, int spacecraftId) {
  // The rows of one spacecraft, ends found by spacecraft_id and frame_id.
  return FirstAndLast(
      impl_->db, "SELECT frame_id FROM " + table + " WHERE spacecraft_id = ?1 ORDER BY frame_id",
      [&](sql::Statement& s) { s.BindInt(1, spacecraftId); });
}

// A second read-only connection to the file, opened at its first use; none on a single core
// or where it cannot be opened.
sql::Database* HistoryStore::SplitReader() {
  // The outcome of the first attempt is kept: the same connection, or none, from then on.
  if (impl_->splitReaderTried) {
    return impl_->splitReader.IsOpen() ? &impl_->splitReader : nullptr;
  }
  impl_->splitReaderTried = true;
  // hardware_concurrency returns 0 when unknown, which also counts as a single core.
  if (std::thread::hardware_concurrency() < 2) return nullptr;
  sql::Database& db = impl_->splitReader;
  // A plain read-only open, without the immutable fallback Open uses.
  if (db.Open(path_.string(), SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX) != SQLITE_OK) {
    return nullptr;
  }
  db.SetBusyTimeout(kHistoryBusyTimeoutMs);
  return &db;
}

namespace {

// A series query ready to run on any connection to the file.
struct SeriesQuery {
  std::string text;
  // A view of the caller's name, so the query must not outlive the call to Series.
  std::string_view spacecraft;
  std::optional<int> spacecraftId;  // set: read in stored order, between two frames
  std::optional<std::int64_t> fromMs, toMs;
  // The number of value columns after rx_time_ms and frame_id.
  std::size_t parameters = 0;
};

// Passed as the first or last frame for an open end, so only the other bound limits the read.
constexpr std::int64_t kFirstFrame = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kLastFrame = std::numeric_limits<std::int64_t>::max();

HistorySeries BlankSeries(int type, std::span<const int> indexes) {
  HistorySeries s;
  s.type = type;
  s.parameters.assign(indexes.begin(), indexes.end());
  // One empty value list per parameter, in the order of `indexes`.
  s.values.resize(indexes.size());
  return s;
}

// The dated rows of `q` among frames [firstFrame, lastFrame], added to `into`; SQLite's code.
int ReadSeriesRows(sql::Database& db, const SeriesQuery& q, std::int64_t firstFrame,
                   std::int64_t lastFrame, HistorySeries& into) {
  sql::Statement s(db, q.text, false);
  // ?1 is the id on the stored-order path and the name on the index path, matching the WHERE
  // clause Series built.
  q.spacecraftId ? s.BindInt(1, *q.spacecraftId) : s.BindText(1, q.spacecraft);
  if (q.fromMs || q.toMs) {
    // An open end becomes the extreme int64, so the half-open test keeps every dated row on that
    // side.
    s.BindInt(2, q.fromMs.value_or(std::numeric_limits<std::int64_t>::min()));
    s.BindInt(3, q.toMs.value_or(std::numeric_limits<std::int64_t>::max()));
  }
  if (q.spacecraftId) {
    s.BindInt(4, firstFrame);
    s.BindInt(5, lastFrame);
  }
  int code = s.Step();
  for (; code == SQLITE_ROW; code = s.Step()) {
    // The stored-order query without time bounds also returns undated rows; they are skipped here.
    if (s.IsNull(0)) continue;
    into.timesMs.push_back(s.Int(0));
    into.frameIds.push_back(s.Int(1));
    for (std::size_t p = 0; p < q.parameters; ++p) {
      // A NULL value becomes NaN, so every parameter's list stays as long as timesMs.
      into.values[p].push_back(s.OptionalDouble(2 + static_cast<int>(p))
                                   .value_or(std::numeric_limits<double>::quiet_NaN()));
    }
  }
  return code;
}

void AppendSeries(HistorySeries& to, const HistorySeries& from) {
  const auto append = [](auto& a, const auto& b) { a.insert(a.end(), b.begin(), b.end()); };
  append(to.timesMs, from.timesMs);
  append(to.frameIds, from.frameIds);
  // The later part goes after the earlier; SortSeries restores time order afterwards.
  for (std::size_t p = 0; p < to.values.size(); ++p) append(to.values[p], from.values[p]);
}

// Orders a series by time, then frame; a history recorded as received is in order already.
void SortSeries(HistorySeries& series) {
  const std::size_t n = series.Size();
  bool sorted = true;
  // One pass checks for strictly increasing (time, frame) pairs; a series already in order costs
  // no sort.
  for (std::size_t k = 1; k < n && sorted; ++k) {
    sorted = std::pair(series.timesMs[k - 1], series.frameIds[k - 1]) <
             std::pair(series.timesMs[k], series.frameIds[k]);
  }
  if (sorted) return;
  // Indexes are sorted, not values, so times, frame ids and each parameter list are permuted
  // alike.
  std::vector<std::size_t> order(n);
  for (std::size_t k = 0; k < n; ++k) order[k] = k;
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return std::pair(series.timesMs[a], series.frameIds[a]) <
           std::pair(series.timesMs[b], series.frameIds[b]);
  });
  const auto permute = [&](auto& v) {
    // A new vector of the same type and size, filled in sorted order.
    std::remove_reference_t<decltype(v)> out(n);
    for (std::size_t k = 0; k < n; ++k) out[k] = v[order[k]];
    v = std::move(out);
  };
  permute(series.timesMs);
  permute(series.frameIds);
  for (std::vector<double>& v : series.values) permute(v);
}

}  // namespace

std::optional<HistorySeries> HistoryStore::Series(std::string_view spacecraft,
                                                  std::span<const int> indexes,
                                                  std::optional<std::int64_t> fromMs,
                                                  std::optional<std::int64_t> toMs) {
  if (!IsOpen()) {
    error_ = "no history is open";
    return std::nullopt;
  }
  // The type of the first parameter; with none it is 0 and the request is refused below.
  const int type = indexes.empty() ? 0 : BeaconTypeOf(indexes.front());
  for (const int i : indexes) {
    // Parameters of two types, or one with no type, cannot share a table.
    if (BeaconTypeOf(i) == 0 || BeaconTypeOf(i) != type) {
      error_ = "the parameters of a series are of one beacon type";
      return std::nullopt;
    }
  }
  if (type == 0) {
    error_ = "a series needs a parameter";
    return std::nullopt;
  }
  error_.clear();
  const std::string table = HistoryTableName(type);
  // Filled in member order: text, spacecraft, no id yet, the bounds and the parameter count.
  SeriesQuery q{"SELECT rx_time_ms, frame_id", spacecraft, {}, fromMs, toMs, indexes.size()};
  for (const int i : indexes) {
    q.text += ", ";
    q.text += Parameter(i).key;
  }
  // The rows of a known spacecraft lie together in the table, ordered by frame: read in that
  // order and sorted here when the range holds much of them, else found through the index.
  const std::optional<int> id = SpacecraftIdOfName(spacecraft);
  // Stored order needs the spacecraft_id of a known name and a range wide enough to pay for
  // reading the rows it does not want.
  if (id && WideRange(table, spacecraft, fromMs, toMs)) q.spacecraftId = id;
  q.text +=
      " FROM " + table + (q.spacecraftId ? " WHERE spacecraft_id = ?1" : " WHERE spacecraft = ?1");
  // Half-open: a beacon at exactly toMs is left out.
  if (fromMs || toMs) q.text += " AND rx_time_ms >= ?2 AND rx_time_ms < ?3";
  if (q.spacecraftId) {
    q.text += " AND frame_id >= ?4 AND frame_id <= ?5";
  } else {
    // The index path without bounds excludes undated rows here; with bounds the comparisons
    // already exclude NULL.
    q.text += (fromMs || toMs ? "" : " AND rx_time_ms IS NOT NULL");
    q.text += " ORDER BY rx_time_ms, frame_id";
  }

  HistorySeries series = BlankSeries(type, indexes);
  // Most of the time of a long series goes into SQLite walking each row to its columns:
  // with a second core, the later half of the frames is read by a second connection. Not
  // while this one writes: the other would not see what it has not committed.
  const auto frames = q.spacecraftId ? FrameSpan(table, *id) : std::nullopt;
  sql::Database* helper =
      frames && frames->second - frames->first >= kHistorySplitFrameSpan && impl_->db.AutoCommit()
          ? SplitReader()
          : nullptr;
  int code = SQLITE_DONE;
  if (helper) {
    // Split by frame id, not by row count. Example: ids 100 to 1000100 give a middle of 500100;
    // this connection reads up to it, the second one the rest.
    const std::int64_t middle = frames->first + (frames->second - frames->first) / 2;
    HistorySeries later = BlankSeries(type, indexes);
    int laterCode = SQLITE_DONE;
    std::jthread worker(  // joined on every way out
        [&] { laterCode = ReadSeriesRows(*helper, q, middle + 1, kLastFrame, later); });
    code = ReadSeriesRows(impl_->db, q, kFirstFrame, middle, series);
    // Joined here, before `later` and laterCode are read.
    worker.join();
    // A failure of the second connection is retried here; a failure of this connection is reported
    // whatever the other did.
    if (laterCode != SQLITE_DONE && code == SQLITE_DONE) {
      // Whatever kept the second connection from reading, this one may still.
      later = BlankSeries(type, indexes);
      code = ReadSeriesRows(impl_->db, q, middle + 1, kLastFrame, later);
    }
    AppendSeries(series, later);
  } else {
    code = ReadSeriesRows(impl_->db, q, kFirstFrame, kLastFrame, series);
  }
  if (code != SQLITE_DONE) {
    error_ = Describe(code, impl_->db);
    return std::nullopt;
  }
  // Stored order is frame order, which is time order for a history recorded as received;
  // frames of older recordings imported later come out of it.
  SortSeries(series);
  return series;
}

std::optional<std::int64_t> HistoryStore::CountBeacons(std::string_view spacecraft, int type,
                                                       std::optional<std::int64_t> fromMs,
                                                       std::optional<std::int64_t> toMs) {
  if (!IsOpen() || type < 1 || type > kBeaconTypeCount) {
    error_ = IsOpen() ? "no beacon type " + std::to_string(type) : "no history is open";
    return std::nullopt;
  }
  const bool bounded = fromMs || toMs;
  // Without bounds undated beacons are counted too; with bounds the comparisons leave them out.
  sql::Statement s(impl_->db,
                   "SELECT count(*) FROM " + HistoryTableName(type) + " WHERE spacecraft = ?1" +
                       (bounded ? " AND rx_time_ms >= ?2 AND rx_time_ms < ?3" : ""),
                   false);
  s.BindText(1, spacecraft);
  if (bounded) {
    s.BindInt(2, fromMs.value_or(std::numeric_limits<std::int64_t>::min()));
    s.BindInt(3, toMs.value_or(std::numeric_limits<std::int64_t>::max()));
  }
  const int code = s.Step();
  if (code != SQLITE_ROW) {
    error_ = Describe(code, impl_->db);
    return std::nullopt;
  }
  return s.Int(0);
}

std::optional<std::vector<std::string>> HistoryStore::SpacecraftWithBeacons() {
  if (!IsOpen()) {
    error_ = "no history is open";
    return std::nullopt;
  }
  std::vector<std::string> names;
  // Only known names and kUnknownSpacecraft are tried; a name in the tables outside this list is
  // not found.
  for (const KnownSpacecraft& s : kKnownSpacecraft) names.emplace_back(s.name);
  names.emplace_back(kUnknownSpacecraft);
  std::vector<std::string> found;
  for (const std::string& name : names) {
    // The first type that has a row settles the spacecraft; the other types are not searched.
    for (int type = 1; type <= kBeaconTypeCount; ++type) {
      sql::Statement s(impl_->db,
                       "SELECT 1 FROM " + HistoryTableName(type) + " WHERE spacecraft = ?1 LIMIT 1",
                       false);
      s.BindText(1, name);
      const int code = s.Step();
      if (code == SQLITE_ROW) {
        found.push_back(name);
        break;
      }
      if (code != SQLITE_DONE) {
        error_ = Describe(code, impl_->db);
        return std::nullopt;
      }
    }
  }
  return found;
}

std::optional<std::pair<std::int64_t, std::int64_t>> HistoryStore::BeaconTimeSpan(
    std::string_view spacecraft) {
  // Cleared first, so nullopt with an empty error means no dated beacon rather than a failure.
  error_.clear();
  if (!IsOpen()) {
    error_ = "no history is open";
    return std::nullopt;
  }
  std::optional<std::int64_t> first, last;
  for (int type = 1; type <= kBeaconTypeCount; ++type) {
    int failure = SQLITE_OK;
    const auto ends = RxTimeEnds(impl_->db, HistoryTableName(type), spacecraft, &failure);
    if (failure != SQLITE_OK) {
      error_ = Describe(failure, impl_->db);
      return std::nullopt;
    }
    if (!ends) continue;
    // The earliest first and the latest last over all types.
    first = first ? std::min(*first, ends->first) : ends->first;
    last = last ? std::max(*last, ends->second) : ends->second;
  }
  if (!first || !last) return std::nullopt;
  return std::pair(*first, *last);
}

std::optional<std::int64_t> HistoryStore::LastPassStart(std::string_view spacecraft,
                                                        std::int64_t gapMs) {
  error_.clear();
  if (!IsOpen()) {
    error_ = "no history is open";
    return std::nullopt;
  }
  // The receive times of all five types, newest first, merged; a pass is short, so few rows
  // are read.
  struct Cursor {
    sql::Statement statement;
    std::optional<std::int64_t> time;
  };
  std::vector<Cursor> cursors;
  int code = SQLITE_OK;
  // A failure is kept in `code` and stops the merge; at the end of its rows a cursor has no time.
  const auto step = [&](Cursor& c) {
    const int result = c.statement.Step();
    c.time.reset();
    if (result == SQLITE_ROW) c.time = c.statement.Int(0);
    if (result != SQLITE_ROW && result != SQLITE_DONE) code = result;
  };
  for (int type = 1; type <= kBeaconTypeCount; ++type) {
    Cursor& c = cursors.emplace_back();
    c.statement = sql::Statement(impl_->db,
                                 "SELECT rx_time_ms FROM " + HistoryTableName(type) +
                                     " WHERE spacecraft = ?1 AND rx_time_ms IS NOT NULL"
                                     " ORDER BY rx_time_ms DESC",
                                 false);
    c.statement.BindText(1, spacecraft);
    step(c);
  }
  std::optional<std::int64_t> start;
  while (code == SQLITE_OK) {
    Cursor* next = nullptr;
    for (Cursor& c : cursors) {
      if (c.time && (!next || *c.time > *next->time)) next = &c;
    }
    if (!next) break;
    // A gap larger than gapMs ends the pass. Example: times 5000000, 4900000, 4000000 with a gap
    // of 600000 give 4900000: 100000 fits, 900000 does not.
    if (start && *start - *next->time > gapMs) break;
    start = next->time;
    step(*next);
  }
  if (code != SQLITE_OK) {
    error_ = Describe(code, impl_->db);
    return std::nullopt;
  }
  // Without a dated beacon this is nullopt with no error set.
  return start;
}

std::optional<HistoryBeacon> HistoryStore::BeaconOfFrame(std::int64_t frameId) {
  // Cleared first, so nullopt with an empty error means the frame is missing or is no beacon.
  error_.clear();
  if (!IsOpen()) {
    error_ = "no history is open";
    return std::nullopt;
  }
  sql::Statement s(
      impl_->db,
      "SELECT bytes, rx_time_ms, spacecraft, beacon_type FROM frames WHERE frame_id = ?1", false);
  s.BindInt(1, frameId);
  const int code = s.Step();
  if (code != SQLITE_ROW) {
    if (code != SQLITE_DONE) error_ = Describe(code, impl_->db);
    return std::nullopt;
  }
  // A frame stored as no beacon has no values to give.
  if (s.IsNull(3)) return std::nullopt;
  const int type = static_cast<int>(s.Int(3));
  if (type < 1 || type > kBeaconTypeCount) return std::nullopt;
  Impl& im = *impl_;
  const std::span<const std::uint8_t> frame = s.Blob(0);
  // Decoded from the stored bytes by this program's decoder, not read from the table, so stale
  // stored rows do not show here.
  DecodeAlone(type, frame, im.buffer, im.decoded);
  HistoryBeacon b;
  b.type = type;
  b.frameId = frameId;
  b.spacecraft.assign(s.Text(2));
  b.spacecraftId = im.decoded.record.SpacecraftId;
  b.rxTimeMs = OptionalInt(s, 1);
  b.obcTimeMs = im.decoded.obcTimeMs;
  b.swVersion = im.decoded.swVersion;
  const ParameterRange g = ParameterRangeOf(type);
  // One slot per parameter of the type, slot i - g.first for parameter i.
  b.values.resize(static_cast<std::size_t>(g.last - g.first + 1));
  const auto length = static_cast<std::int64_t>(frame.size());
  for (int i = g.first; i <= g.last; ++i) {
    const double v = im.decoded.record.Values[i];
    // Fields past the frame's end and NaN values stay nullopt, as the stored rows hold them.
    if (FieldInsideFrame(i, length) && !std::isnan(v)) b.values[i - g.first] = v;
  }
  return b;
}

std::optional<std::vector<HistoryReception>> HistoryStore::Receptions(std::int64_t frameId) {
  if (!IsOpen()) {
    error_ = "no history is open";
    return std::nullopt;
  }
  // The JOIN leaves out any reception whose import row is missing; dated receptions come first, by
  // time, then station.
  sql::Statement s(impl_->db,
                   "SELECT r.rx_time_ms, CAST(r.rx_key AS TEXT), r.station, i.source, "
                   "i.started_ms FROM receptions r JOIN imports i ON i.import_id = r.import_id "
                   "WHERE r.frame_id = ?1 ORDER BY r.rx_time_ms IS NULL, r.rx_time_ms, r.station",
                   false);
  s.BindInt(1, frameId);
  std::vector<HistoryReception> out;
  int code = s.Step();
  for (; code == SQLITE_ROW; code = s.Step()) {
    HistoryReception& r = out.emplace_back();
    r.rxTimeMs = OptionalInt(s, 0);
    // For an undated reception the key holds its time text, read through the CAST.
    if (!r.rxTimeMs) r.rxText.assign(s.Text(1));
    r.station.assign(s.Text(2));
    r.source.assign(s.Text(3));
    r.importedMs = s.Int(4);
  }
  if (code != SQLITE_DONE) {
    error_ = Describe(code, impl_->db);
    return std::nullopt;
  }
  return out;
}

std::optional<std::int64_t> HistoryStore::DataVersion() {
  if (!IsOpen()) {
    error_ = "no history is open";
    return std::nullopt;
  }
  int code = SQLITE_OK;
  // The value changes when another connection commits to the file; comparing two readings tells
  // whether the history changed.
  const std::optional<std::int64_t> v = impl_->QueryInt("PRAGMA data_version", code);
  if (code != SQLITE_OK) {
    error_ = Describe(code, impl_->db);
    return std::nullopt;
  }
  return v;
}

bool HistoryStore::FileMoved() const { return IsOpen() && impl_->db.FileMoved(); }

std::optional<std::vector<HistoryBeacon>> HistoryStore::Newest(std::string_view spacecraft,
                                                               int type, int count) {
  if (!IsOpen() || type < 1 || type > kBeaconTypeCount) {
    error_ = IsOpen() ? "no beacon type " + std::to_string(type) : "no history is open";
    return std::nullopt;
  }
  // The rows are found through the time index alone and their values decoded from the
  // frames, the record the decoded tables are made from: far quicker than reading some 70
  // columns a row.
  sql::Statement s(impl_->db,
                   "SELECT b.frame_id, b.spacecraft, b.rx_time_ms, f.bytes FROM " +
                       HistoryTableName(type) +
                       " b JOIN frames f ON f.frame_id = b.frame_id"
                       " WHERE b.spacecraft = ?1 AND b.rx_time_ms IS NOT NULL"
                       " ORDER BY b.rx_time_ms DESC, b.frame_id DESC LIMIT ?2",
                   false);
  s.BindText(1, spacecraft);
  // A negative count becomes LIMIT 0, giving an empty list.
  s.BindInt(2, std::max(0, count));
  std::vector<HistoryBeacon> rows;
  rows.reserve(static_cast<std::size_t>(std::max(0, count)));
  const ParameterRange g = ParameterRangeOf(type);
  Impl& im = *impl_;
  int code = s.Step();
  for (; code == SQLITE_ROW; code = s.Step()) {
    const std::span<const std::uint8_t> frame = s.Blob(3);
    // Values decoded from the frame, as in BeaconOfFrame, rather than read from the table's
    // columns.
    DecodeAlone(type, frame, im.buffer, im.decoded);
    HistoryBeacon& b = rows.emplace_back();
    b.type = type;
    b.frameId = s.Int(0);
    b.spacecraft.assign(s.Text(1));
    b.spacecraftId = im.decoded.record.SpacecraftId;
    // Never NULL: the query keeps dated rows only.
    b.rxTimeMs = s.Int(2);
    b.obcTimeMs = im.decoded.obcTimeMs;
    b.swVersion = im.decoded.swVersion;
    b.values.resize(static_cast<std::size_t>(g.last - g.first + 1));
    const auto length = static_cast<std::int64_t>(frame.size());
    for (int i = g.first; i <= g.last; ++i) {
      const double v = im.decoded.record.Values[i];
      if (FieldInsideFrame(i, length) && !std::isnan(v)) b.values[i - g.first] = v;
    }
  }
  if (code != SQLITE_DONE) {
    error_ = Describe(code, impl_->db);
    return std::nullopt;
  }
  // Newest first from the query, returned oldest first.
  std::reverse(rows.begin(), rows.end());
  return rows;
}

bool HistoryStore::ForEachBeacon(const HistoryQuery& query,
                                 const std::function<void(const HistoryBeacon&)>& row,
                                 const HistoryPage& page) {
  if (!IsOpen()) {
    error_ = "no history is open";
    return false;
  }
  std::vector<int> types = query.types;
  // No types asked means all five.
  if (types.empty()) types = {1, 2, 3, 4, 5};
  const bool bounded = query.fromMs || query.toMs;
  struct Cursor {
    int type;
    std::vector<int> parameters;
    sql::Statement statement;
    HistoryBeacon current;
    bool live = false;
  };
  std::vector<Cursor> cursors;
  int code = SQLITE_OK;
  // A row or the end counts as success; any other code ends the walk.
  const auto step = [&](Cursor& c) {
    code = c.statement.Step();
    c.live = code == SQLITE_ROW;
    if (c.live) ReadBeacon(c.statement, c.type, c.parameters.size(), c.current);
    if (code == SQLITE_ROW || code == SQLITE_DONE) code = SQLITE_OK;
  };
  // Dated beacons first, through the time index, then (unbounded) the undated ones; each
  // part merged over the types by time, then frame id.
  const std::optional<HistoryRowKey>& after = page.after;
  // The page limit: each row handed out lowers it, 0 stops at once, and a negative limit never
  // reaches 0, so every row is given.
  std::int64_t left = page.limit;
  for (const bool dated : {true, false}) {
    // A time range leaves out undated beacons.
    if (!dated && bounded) break;
    if (dated && after && !after->rxTimeMs) continue;  // past every dated row
    // Only the part the page key belongs to resumes after it; after a dated key the undated part
    // starts from its first row.
    const bool afterHere = after && (dated || !after->rxTimeMs);
    cursors.clear();
    for (const int type : types) {
      if (type < 1 || type > kBeaconTypeCount) continue;
      Cursor& c = cursors.emplace_back();
      c.type = type;
      c.parameters = ParametersOfType(type, query.parameters);
      // Unbounded dated reads use the whole int64 range, which also excludes NULL times.
      std::string where = dated ? " WHERE spacecraft = ?1 AND rx_time_ms >= ?2 AND rx_time_ms < ?3"
                                : " WHERE spacecraft = ?1 AND rx_time_ms IS NULL";
      if (afterHere)
        where += dated ? " AND (rx_time_ms, frame_id) > (?4, ?5)" : " AND frame_id > ?5";
      where += dated ? " ORDER BY rx_time_ms, frame_id" : " ORDER BY frame_id";
      c.statement = sql::Statement(
          impl_->db,
          "SELECT " + ValueColumns(type, c.parameters) + " FROM " + HistoryTableName(type) + where,
          false);
      c.statement.BindText(1, query.spacecraft);
      if (dated) {
        c.statement.BindInt(2, query.fromMs.value_or(std::numeric_limits<std::int64_t>::min()));
        c.statement.BindInt(3, query.toMs.value_or(std::numeric_limits<std::int64_t>::max()));
      }
      if (afterHere) {
        if (dated) c.statement.BindInt(4, *after->rxTimeMs);
        c.statement.BindInt(5, after->frameId);
      }
      step(c);
      // A failed first step ends the setup; the error is reported below.
      if (code != SQLITE_OK) break;
    }
    while (code == SQLITE_OK && left != 0) {
      Cursor* next = nullptr;
      for (Cursor& c : cursors) {
        if (!c.live) continue;
        // Within a part all times are set or all are NULL, so the pair orders by time, then frame
        // id.
        if (!next || std::pair(c.current.rxTimeMs, c.current.frameId) <
                         std::pair(next->current.rxTimeMs, next->current.frameId)) {
          next = &c;
        }
      }
      if (!next) break;
      // The row lives in the cursor and is overwritten by its next step, so the callback must copy
      // whatever it keeps.
      row(next->current);
      if (left > 0) --left;
      step(*next);
    }
    if (code != SQLITE_OK) {
      error_ = Describe(code, impl_->db);
      return false;
    }
  }
  return true;
}

}  // namespace kestrova
