// SPDX-License-Identifier: GPL-3.0-or-later
// A thin RAII layer over SQLite's C API: a connection and prepared statements, values bound
// by index. Nothing else in the program talks to SQLite directly.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

struct sqlite3;
struct sqlite3_stmt;

namespace kestrova::sql {

/// One connection; closed with the object.
class Database {
 public:
  Database() = default;
  ~Database() { Close(); }
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;
  Database(Database&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}
  Database& operator=(Database&& other) noexcept;

  /// Opens `path` with SQLite's open flags (extended result codes on); returns the result
  /// code. A connection that failed to open is closed again; Message() says why first.
  int Open(const std::string& path, int flags);
  void Close();
  bool IsOpen() const { return db_ != nullptr; }
  sqlite3* Get() const { return db_; }

  /// Waits up to `ms` for a lock another connection holds, trying again every millisecond,
  /// so that a writer between two of another writer's transactions gets its turn.
  void SetBusyTimeout(int ms);
  /// Runs statements that return no rows; the result code of the first failure.
  int Exec(const char* sql);
  /// The message of the connection's latest failure.
  std::string Message() const;
  /// Whether no transaction is open (SQLite rolls back some failures by itself).
  bool AutoCommit() const;
  /// Whether the main database file has been deleted, renamed or replaced since it was
  /// opened (false where the system cannot tell).
  bool FileMoved() const;
  /// Rows changed by the latest INSERT, UPDATE or DELETE.
  std::int64_t Changes() const;
  std::int64_t LastInsertRowId() const;

 private:
  sqlite3* db_ = nullptr;
  std::string openError_;
};

/// A prepared statement. Bind* take parameter indexes from 1; a failed prepare leaves it
/// invalid, with the code in PrepareCode() and every Step() returning that code.
class Statement {
 public:
  Statement() = default;
  /// `persistent`: the statement is kept for the whole session and run many times.
  Statement(const Database& db, std::string_view sql, bool persistent = true);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  Statement(Statement&& other) noexcept
      : stmt_(std::exchange(other.stmt_, nullptr)), prepareCode_(other.prepareCode_) {}
  Statement& operator=(Statement&& other) noexcept;

  bool Valid() const { return stmt_ != nullptr; }
  int PrepareCode() const { return prepareCode_; }

  void BindNull(int index);
  void BindInt(int index, std::int64_t value);
  void BindDouble(int index, double value);
  /// The text is copied.
  void BindText(int index, std::string_view text);
  /// The text is not copied: it must stay until the statement is reset.
  void BindTextNoCopy(int index, std::string_view text);
  /// The bytes are not copied: they must stay until the statement is reset.
  void BindBlobNoCopy(int index, std::span<const std::uint8_t> bytes);

  /// SQLITE_ROW, SQLITE_DONE or a failure's code.
  int Step();
  /// Makes the statement ready to run again; bindings stay.
  void Reset();

  bool IsNull(int column) const;
  std::int64_t Int(int column) const;
  double Double(int column) const;
  /// The column as a number, none when it is NULL: one call into SQLite for most values,
  /// since only a value read as 0 can be a NULL.
  std::optional<double> OptionalDouble(int column) const;
  /// Valid until the next Step or Reset.
  std::string_view Text(int column) const;
  std::span<const std::uint8_t> Blob(int column) const;

 private:
  sqlite3_stmt* stmt_ = nullptr;
  int prepareCode_ = 0;
};

/// Resets a statement when it goes out of scope, so no read stays open on failure paths.
class ResetOnExit {
 public:
  explicit ResetOnExit(Statement& s) : s_(s) {}
  ~ResetOnExit() { s_.Reset(); }
  ResetOnExit(const ResetOnExit&) = delete;
  ResetOnExit& operator=(const ResetOnExit&) = delete;

 private:
  Statement& s_;
};

/// Whether `code` (extended or primary) is SQLite's `primary` code.
bool IsCode(int code, int primary);

}  // namespace kestrova::sql
