/*
 * Wraps an SQLite connection and its prepared statements, and turns SQLite's failures into
 * exceptions with its own message text. Opening the database also creates missing tables. A
 * statement is prepared, bound, then stepped, and its columns are read while it stands on a row;
 * its destructor finalizes it. Statements borrow the connection, so they must be gone before the
 * Database is.
 */
#include "database.h"

#include <sqlite3.h>

namespace grolt_server {
namespace {

// Names are compared regardless of case by the column's collation, so two
// accounts can never differ only in case.
constexpr const char* schema = R"(
  PRAGMA foreign_keys = ON;
  CREATE TABLE IF NOT EXISTS accounts (
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL UNIQUE COLLATE NOCASE,
    password_hash TEXT NOT NULL,
    created INTEGER NOT NULL);
  CREATE TABLE IF NOT EXISTS sessions (
    token_hash BLOB PRIMARY KEY,
    account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    created INTEGER NOT NULL,
    expires INTEGER NOT NULL);
  CREATE INDEX IF NOT EXISTS sessions_by_account ON sessions(account_id);
  CREATE TABLE IF NOT EXISTS attempts (
    kind TEXT NOT NULL,
    key TEXT NOT NULL,
    at INTEGER NOT NULL);
  CREATE INDEX IF NOT EXISTS attempts_by_key ON attempts(kind, key, at);
  CREATE TABLE IF NOT EXISTS games (
    id INTEGER PRIMARY KEY,
    player TEXT NOT NULL,
    started INTEGER NOT NULL,
    ended INTEGER,
    how TEXT NOT NULL);
  CREATE INDEX IF NOT EXISTS games_by_player ON games(player, how);
)";

// SQLite leaves the handle null when it had no memory for it, so there is no message to ask for.
std::string error_text(sqlite3* db, std::string_view what) {
  return std::string(what) + ": " + (db != nullptr ? sqlite3_errmsg(db) : "out of memory");
}

}  // namespace

Statement::Statement(sqlite3* db, std::string_view sql) : db_(db) {
  // The length is passed, so the SQL need not end in a zero byte. On failure SQLite sets the
  // statement to null, and nothing is left to finalize.
  if (sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &statement_, nullptr) != SQLITE_OK)
    throw DatabaseError(error_text(db_, "cannot prepare a query"));
}

Statement::~Statement() { sqlite3_finalize(statement_); }

Statement& Statement::bind(int index, std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite copy the text, so the caller's buffer may go before the
  // statement is run.
  if (sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) != SQLITE_OK)
    throw DatabaseError(error_text(db_, "cannot bind a value"));
  return *this;
}

Statement& Statement::bind(int index, std::int64_t number) {
  if (sqlite3_bind_int64(statement_, index, number) != SQLITE_OK)
    throw DatabaseError(error_text(db_, "cannot bind a value"));
  return *this;
}

Statement& Statement::bind_blob(int index, std::string_view bytes) {
  if (sqlite3_bind_blob(statement_, index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT) != SQLITE_OK)
    throw DatabaseError(error_text(db_, "cannot bind a value"));
  return *this;
}

bool Statement::step() {
  int result = sqlite3_step(statement_);
  if (result == SQLITE_ROW) return true;
  if (result == SQLITE_DONE) return false;
  throw DatabaseError(error_text(db_, "a query failed"));
}

void Statement::run() {
  // Rows, if there are any, are stepped over unread.
  while (step()) {
  }
}

std::string Statement::text(int column) const {
  // The text is fetched before its length, since the fetch may convert the value and so change the
  // byte count. NULL comes back as an empty string; is_null tells the two apart.
  const unsigned char* value = sqlite3_column_text(statement_, column);
  if (value == nullptr) return {};
  return std::string(reinterpret_cast<const char*>(value),
                     static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)));
}

// NULL reads as 0 here, so a column that may be NULL needs is_null first.
std::int64_t Statement::number(int column) const { return sqlite3_column_int64(statement_, column); }

bool Statement::is_null(int column) const { return sqlite3_column_type(statement_, column) == SQLITE_NULL; }

Database::Database(const std::filesystem::path& file) {
  if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW, nullptr) !=
      SQLITE_OK) {
    // A failed open usually still yields a handle that holds the message, so the text is copied
    // before the handle is closed.
    std::string message = error_text(db_, "cannot open " + file.string());
    sqlite3_close(db_);
    throw DatabaseError(message);
  }
  // A statement that meets another connection's lock retries for up to 5000 ms before it fails.
  sqlite3_busy_timeout(db_, 5000);
  sqlite3_extended_result_codes(db_, 1);
  // Run on every open: foreign key checks are a setting of the connection, not of the file, and
  // the cascade from accounts to sessions depends on it. Existing tables are left as they are.
  execute(schema);
}

// sqlite3_close refuses to close while a statement is not finalized.
Database::~Database() { sqlite3_close(db_); }

std::int64_t Database::last_insert_id() const { return sqlite3_last_insert_rowid(db_); }

int Database::changes() const { return sqlite3_changes(db_); }

void Database::execute(const char* sql) {
  char* message = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
    std::string text = std::string("cannot set up the database: ") + (message != nullptr ? message : "");
    // SQLite allocated the message, so it is released with sqlite3_free once copied.
    sqlite3_free(message);
    throw DatabaseError(text);
  }
}

}  // namespace grolt_server
