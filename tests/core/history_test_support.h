// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers of the history tests: frames made by hand, recordings made by the demo generator,
// and looks into a history file with plain SQL, as any other reader of it would take.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "demo_recording.h"
#include "history/sqlite_db.h"
#include "test_support.h"

namespace kestrova::test {

inline constexpr std::string_view kLumeWord = "0411";        // spacecraft 65
inline constexpr std::string_view kAistechsatWord = "0010";  // spacecraft 1

/// A beacon of `type` as the history takes it (no command byte): the test header, then body
/// bytes counting up from `seed` up to `length` bytes in all.
inline Bytes BeaconFrame(int type, std::string_view word = kLumeWord, std::size_t length = 130,
                         std::uint8_t seed = 1) {
  Bytes frame = Hex(HeaderHex(type, word));
  frame.erase(frame.begin());  // the command byte
  for (std::uint8_t b = seed; frame.size() < length; ++b) frame.push_back(b);
  frame.resize(length);
  return frame;
}

/// A demo recording of `beacons` beacons of both spacecraft, all five types in turn.
inline Bytes DemoRecording(std::uint64_t beacons, std::uint64_t seed = demo::kDefaultSeed) {
  demo::RecordingOptions options;
  options.beacons = beacons;
  options.seed = seed;
  return demo::MakeRecording(options);
}

/// The one integer a query gives, read with a connection of its own; nullopt for NULL or no
/// row. The test fails when the query does.
inline std::optional<std::int64_t> QueryInt(const std::filesystem::path& file,
                                            const std::string& sql) {
  sql::Database db;
  if (db.Open(file.string(), SQLITE_OPEN_READONLY) != SQLITE_OK) {
    ADD_FAILURE() << "cannot open " << file << ": " << db.Message();
    return std::nullopt;
  }
  db.SetBusyTimeout(10000);
  sql::Statement s(db, sql, false);
  const int code = s.Step();
  if (code == SQLITE_ROW) {
    if (s.IsNull(0)) return std::nullopt;
    return s.Int(0);
  }
  if (code != SQLITE_DONE) ADD_FAILURE() << sql << ": " << db.Message();
  return std::nullopt;
}

/// Runs statements on the file with a connection of its own, as another program would.
inline void ExecSql(const std::filesystem::path& file, const std::string& sql) {
  sql::Database db;
  ASSERT_EQ(db.Open(file.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE), SQLITE_OK)
      << db.Message();
  ASSERT_EQ(db.Exec(sql.c_str()), SQLITE_OK) << sql << ": " << db.Message();
}

}  // namespace kestrova::test
