// SPDX-License-Identifier: GPL-3.0-or-later
// The layout of a history file: its tables, built from the parameter catalogue, and the
// versions that say what a file holds.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kestrova {

/// The layout of the tables, in PRAGMA user_version. Raise it with a migration step.
inline constexpr int kHistorySchemaVersion = 2;

/// PRAGMA application_id of a history file ("KstH"): tells it from other SQLite files.
inline constexpr std::int32_t kHistoryApplicationId = 0x4B737448;

/// "beacon_type1" ... "beacon_type5".
std::string HistoryTableName(int type);

/// Whether parameter `index` is stored as REAL (floats and scaled values) rather than
/// INTEGER (whole counts).
bool HistoryColumnIsReal(int index);

/// Every statement that creates the tables and indexes of schema version 1, in order.
std::string HistorySchemaSql();

/// The statements that take a file from schema version `from` to `from + 1` (0 to 1: the
/// tables of a new file; 1 to 2: alarm_acks); empty when there is no such step.
std::string HistoryMigrationSql(int from);

}  // namespace kestrova
