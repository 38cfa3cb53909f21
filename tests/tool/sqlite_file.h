// An SQLite file read directly, apart from the code under test: what the tests check a page
// cache file with.
#pragma once

#include <sqlite3.h>

#include <stdexcept>
#include <string>

// The first column of the first row that the first statement of `sql` gives on `file`, as
// text; empty without rows. The file must be there unless `create`.
inline std::string sqlite_value(const std::string& file, const std::string& sql, bool create = false) {
  sqlite3* db = nullptr;
  const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
  if (sqlite3_open_v2(file.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    const std::string cause = db != nullptr ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close(db);
    throw std::runtime_error(file + ": " + cause);
  }
  sqlite3_busy_timeout(db, 10'000);
  sqlite3_stmt* statement = nullptr;
  std::string value;
  int result = sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr);
  if (result == SQLITE_OK) result = sqlite3_step(statement);
  if (result == SQLITE_ROW && sqlite3_column_text(statement, 0) != nullptr) {
    value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
  }
  const bool failed = result != SQLITE_ROW && result != SQLITE_DONE;
  const std::string cause = sqlite3_errmsg(db);
  sqlite3_finalize(statement);
  sqlite3_close(db);
  if (failed) throw std::runtime_error(file + ": " + sql + ": " + cause);
  return value;
}

// "ok" when SQLite finds the whole file sound, else the first problem it names.
inline std::string integrity_of(const std::string& file) { return sqlite_value(file, "PRAGMA integrity_check"); }
