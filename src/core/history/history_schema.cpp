// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/history_schema.h"

#include <array>

#include "telemetry/beacon_layouts.h"
#include "telemetry/parameter_catalogue.h"

namespace kestrova {

std::string HistoryTableName(int type) { return "beacon_type" + std::to_string(type); }

namespace {
// Asked for every value recorded: a table made once.
const std::array<bool, kParameterCount> kReal = [] {
  std::array<bool, kParameterCount> r{};
  for (int i = 0; i < kParameterCount; ++i) {
    const LayoutRow* row = LayoutRowOf(i);
    r[i] = row && (row->decoder == FieldDecoder::kFloat || row->scale == FieldScale::kTenth);
  }
  return r;
}();
}  // namespace

bool HistoryColumnIsReal(int index) {
  return index >= 0 && index < kParameterCount && kReal[index];
}

namespace {

// ISO 8601 UTC, as IsoUtcText writes it, without printf: this runs twice for every beacon
// recorded. Days to a date after H. Hinnant's civil_from_days.
std::string UtcText(std::int64_t ms, bool withMilliseconds) {
  std::int64_t days = ms / 86'400'000;
  std::int64_t rest = ms % 86'400'000;
  if (rest < 0) {
    rest += 86'400'000;
    --days;
  }
  days += 719'468;
  const std::int64_t era = (days >= 0 ? days : days - 146'096) / 146'097;
  const std::int64_t dayOfEra = days - era * 146'097;
  const std::int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36'524 - dayOfEra / 146'096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int64_t mp = (5 * dayOfYear + 2) / 153;
  const std::int64_t day = dayOfYear - (153 * mp + 2) / 5 + 1;
  const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
  if (year < 1 || year > 9999) return {};
  char text[24] = "0000-00-00T00:00:00.000";
  const auto put = [&](int at, std::int64_t v, int width) {
    for (int i = at + width - 1; i >= at; --i, v /= 10) text[i] = static_cast<char>('0' + v % 10);
  };
  put(0, year, 4);
  put(5, month, 2);
  put(8, day, 2);
  put(11, rest / 3'600'000, 2);
  put(14, rest / 60'000 % 60, 2);
  put(17, rest / 1000 % 60, 2);
  put(20, rest % 1000, 3);
  std::string out(text, withMilliseconds ? 23 : 19);
  out += 'Z';
  return out;
}

}  // namespace

std::string HistoryRxTimeText(std::int64_t ms) { return UtcText(ms, true); }

std::string HistoryObcTimeText(int type, std::int64_t ms) { return UtcText(ms, type != 1); }

namespace {

// A decoded table is clustered by spacecraft: one spacecraft's beacons of a type lie
// together, so reading one parameter over the whole history reads those rows and no others.
// The key holds the spacecraft's number, which compares much faster than its name; the time
// index holds the name, for queries that name it. The time texts are stored, not generated:
// SQLite would compute a generated column on every insert. Column names come from the
// catalogue only.
std::string DecodedTableSql(int type) {
  const std::string table = HistoryTableName(type);
  std::string sql = "CREATE TABLE " + table +
                    " (\n"
                    "  spacecraft TEXT NOT NULL,\n"
                    "  frame_id INTEGER NOT NULL REFERENCES frames(frame_id),\n"
                    "  spacecraft_id INTEGER NOT NULL,\n"
                    "  rx_time_ms INTEGER,\n"
                    "  rx_time_utc TEXT,\n"
                    "  obc_time_ms INTEGER,\n"
                    "  obc_time_utc TEXT,\n";
  if (type == 1) sql += "  sw_version TEXT,\n";
  const ParameterRange g = ParameterRangeOf(type);
  for (int i = g.first; i <= g.last; ++i) {
    sql += "  ";
    sql += Parameter(i).key;
    sql += HistoryColumnIsReal(i) ? " REAL,\n" : " INTEGER,\n";
  }
  sql += "  PRIMARY KEY (spacecraft_id, frame_id)\n) WITHOUT ROWID;\n";
  // With frame_id, the index is in the order reads want: receive time, then frame.
  sql += "CREATE INDEX " + table + "_time ON " + table + " (spacecraft, rx_time_ms, frame_id);\n";
  return sql;
}

}  // namespace

std::string HistorySchemaSql() {
  std::string sql =
      "CREATE TABLE meta (key TEXT PRIMARY KEY, value) WITHOUT ROWID;\n"
      "CREATE TABLE imports (\n"
      "  import_id INTEGER PRIMARY KEY,\n"
      "  source TEXT NOT NULL,\n"
      "  started_ms INTEGER NOT NULL,\n"
      "  program TEXT NOT NULL,\n"
      "  frames INTEGER NOT NULL DEFAULT 0,\n"
      "  new_frames INTEGER NOT NULL DEFAULT 0,\n"
      "  new_receptions INTEGER NOT NULL DEFAULT 0\n"
      ");\n"
      // bytes last: reading the other columns never touches the frame's bytes.
      "CREATE TABLE frames (\n"
      "  frame_id INTEGER PRIMARY KEY,\n"
      "  spacecraft TEXT NOT NULL,\n"
      "  beacon_type INTEGER,\n"
      "  rx_time_ms INTEGER,\n"
      "  bytes_key INTEGER NOT NULL UNIQUE,\n"
      "  bytes BLOB NOT NULL\n"
      ");\n"
      // rx_key is the receive time in milliseconds, or for a reception without one the text
      // that stood in its place: with the station it tells the receptions of a frame apart.
      "CREATE TABLE receptions (\n"
      "  frame_id INTEGER NOT NULL REFERENCES frames(frame_id),\n"
      "  rx_key NOT NULL,\n"
      "  station TEXT NOT NULL,\n"
      "  rx_time_ms INTEGER,\n"
      "  import_id INTEGER NOT NULL REFERENCES imports(import_id),\n"
      "  PRIMARY KEY (frame_id, rx_key, station)\n"
      ") WITHOUT ROWID;\n";
  for (int type = 1; type <= kBeaconTypeCount; ++type) sql += DecodedTableSql(type);
  return sql;
}

std::string HistoryMigrationSql(int from) {
  switch (from) {
    case 0:
      return HistorySchemaSql();
    case 1:
      // The window's acknowledged alarms, kept across restarts. since_ms names the alarm: the
      // receive time of its parameter's change out of green.
      return "CREATE TABLE alarm_acks (\n"
             "  spacecraft_id INTEGER NOT NULL,\n"
             "  spacecraft TEXT NOT NULL,\n"
             "  key TEXT NOT NULL,\n"
             "  since_ms INTEGER NOT NULL,\n"
             "  state TEXT NOT NULL,\n"
             "  acked_ms INTEGER NOT NULL,\n"
             "  ended_ms INTEGER,\n"
             "  PRIMARY KEY (spacecraft_id, key, since_ms)\n"
             ") WITHOUT ROWID;\n";
    default:
      return {};
  }
}

}  // namespace kestrova
