// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/sqlite_db.h"

#include <sqlite3.h>

#include <cstdint>

namespace kestrova::sql {

namespace {

// SQLite's own handler sleeps up to 100 ms between tries and so rarely sees the moment
// between two transactions of a busy writer.
extern "C" int RetryEveryMillisecond(void* timeoutMs, int count) {
  // SQLite passes how many times it has already called the handler for this lock, and the limit
  // travels inside the pointer, so with ms = 5000 it sleeps a millisecond up to 5000 times before
  // returning 0 makes the call fail busy.
  if (count >= static_cast<int>(reinterpret_cast<std::intptr_t>(timeoutMs))) return 0;
  sqlite3_sleep(1);
  return 1;
}

}  // namespace

Database& Database::operator=(Database&& other) noexcept {
  if (this != &other) {
    // The old connection is closed before the other's handle is taken, so it is not leaked.
    Close();
    db_ = std::exchange(other.db_, nullptr);
  }
  return *this;
}

int Database::Open(const std::string& path, int flags) {
  Close();
  const int code = sqlite3_open_v2(path.c_str(), &db_, flags | SQLITE_OPEN_EXRESCODE, nullptr);
  if (code != SQLITE_OK) {
    // sqlite3_open_v2 can hand back a handle even on failure; its message is saved before the
    // close, since Message() can only report openError_ once db_ is null.
    openError_ = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
    sqlite3_close_v2(db_);
    db_ = nullptr;
  }
  return code;
}

void Database::Close() {
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
}

void Database::SetBusyTimeout(int ms) {
  // The limit is packed into the pointer argument itself, so nothing is allocated and nothing
  // needs to outlive this call.
  sqlite3_busy_handler(db_, &RetryEveryMillisecond,
                       reinterpret_cast<void*>(static_cast<std::intptr_t>(ms)));
}

int Database::Exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }

std::string Database::Message() const { return db_ ? sqlite3_errmsg(db_) : openError_; }

bool Database::FileMoved() const {
  int moved = 0;
  // With no connection, or a file system that cannot answer, the file counts as not moved.
  if (!db_ || sqlite3_file_control(db_, "main", SQLITE_FCNTL_HAS_MOVED, &moved) != SQLITE_OK) {
    return false;
  }
  return moved != 0;
}

bool Database::AutoCommit() const { return !db_ || sqlite3_get_autocommit(db_) != 0; }

std::int64_t Database::Changes() const { return sqlite3_changes64(db_); }

std::int64_t Database::LastInsertRowId() const { return sqlite3_last_insert_rowid(db_); }

Statement::Statement(const Database& db, std::string_view sql, bool persistent) {
  // The length is passed, so the view need not end in a NUL.
  prepareCode_ = sqlite3_prepare_v3(db.Get(), sql.data(), static_cast<int>(sql.size()),
                                    persistent ? SQLITE_PREPARE_PERSISTENT : 0, &stmt_, nullptr);
  if (prepareCode_ != SQLITE_OK) {
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
  }
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    sqlite3_finalize(stmt_);
    stmt_ = std::exchange(other.stmt_, nullptr);
    prepareCode_ = other.prepareCode_;
  }
  return *this;
}

void Statement::BindNull(int index) { sqlite3_bind_null(stmt_, index); }

void Statement::BindInt(int index, std::int64_t value) { sqlite3_bind_int64(stmt_, index, value); }

void Statement::BindDouble(int index, double value) { sqlite3_bind_double(stmt_, index, value); }

void Statement::BindText(int index, std::string_view text) {
  // An empty text is still a text, not NULL (SQLite takes a null pointer for NULL).
  sqlite3_bind_text64(stmt_, index, text.data() ? text.data() : "", text.size(), SQLITE_TRANSIENT,
                      SQLITE_UTF8);
}

void Statement::BindTextNoCopy(int index, std::string_view text) {
  sqlite3_bind_text64(stmt_, index, text.data() ? text.data() : "", text.size(), SQLITE_STATIC,
                      SQLITE_UTF8);
}

void Statement::BindBlobNoCopy(int index, std::span<const std::uint8_t> bytes) {
  // A blob of no bytes is still a blob, not NULL.
  static const std::uint8_t kNone = 0;
  // A null pointer would bind NULL, so an empty span is given the address of a static byte
  // instead.
  sqlite3_bind_blob64(stmt_, index, bytes.empty() ? &kNone : bytes.data(), bytes.size(),
                      SQLITE_STATIC);
}

// SQL that holds no statement (empty, or only comments) prepares with SQLITE_OK but no handle, so
// Step returns SQLITE_OK rather than SQLITE_DONE.
int Statement::Step() { return stmt_ ? sqlite3_step(stmt_) : prepareCode_; }

void Statement::Reset() {
  if (stmt_) sqlite3_reset(stmt_);
}

bool Statement::IsNull(int column) const {
  return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

std::int64_t Statement::Int(int column) const { return sqlite3_column_int64(stmt_, column); }

double Statement::Double(int column) const { return sqlite3_column_double(stmt_, column); }

std::optional<double> Statement::OptionalDouble(int column) const {
  const double v = sqlite3_column_double(stmt_, column);
  if (v == 0.0 && IsNull(column)) return std::nullopt;
  return v;
}

std::string_view Statement::Text(int column) const {
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  // The length is read only after the text, so it counts the bytes of that UTF-8 conversion; a
  // NULL column gives an empty view.
  if (!p) return {};
  return {p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))};
}

std::span<const std::uint8_t> Statement::Blob(int column) const {
  // SQLite returns a null pointer for a zero-length blob as well as for NULL, so both give an
  // empty span.
  const auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, column));
  if (!p) return {};
  return {p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))};
}

// Extended codes keep the primary code in the low byte, so SQLITE_BUSY_SNAPSHOT, 517, masks to 5,
// which is SQLITE_BUSY.
bool IsCode(int code, int primary) { return (code & 0xFF) == primary; }

}  // namespace kestrova::sql
