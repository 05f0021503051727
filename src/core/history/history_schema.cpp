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
