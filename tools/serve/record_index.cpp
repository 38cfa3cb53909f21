#include "serve/record_index.h"

namespace serve {
namespace {

// How long a write waits for another process's write to end; as the page cache waits.
constexpr int kBusyTimeoutMs = 10'000;

constexpr char kCreate[] =
    "CREATE TABLE IF NOT EXISTS api_records ("
    " id INTEGER PRIMARY KEY,"
    " text_address TEXT NOT NULL, karaoke_address TEXT NOT NULL,"
    " artist TEXT NOT NULL, album TEXT NOT NULL, title TEXT NOT NULL)";
constexpr char kInsert[] =
    "INSERT OR IGNORE INTO api_records (id, text_address, karaoke_address, artist, album, title)"
    " VALUES (?1, ?2, ?3, ?4, ?5, ?6)";
constexpr char kSelect[] =
    "SELECT text_address, karaoke_address, artist, album, title FROM api_records WHERE id = ?1";

// A statement finalized on every way out.
struct statement {
  sqlite3_stmt* handle = nullptr;
  ~statement() { sqlite3_finalize(handle); }
};

std::string column_text(sqlite3_stmt* row, int column) {
  const unsigned char* text = sqlite3_column_text(row, column);
  return text == nullptr ? std::string()
                         : std::string(reinterpret_cast<const char*>(text),
                                       static_cast<std::size_t>(sqlite3_column_bytes(row, column)));
}

void bind_text(sqlite3_stmt* row, int index, const std::string& text) {
  sqlite3_bind_text(row, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

}  // namespace

record_index::record_index(const std::string& file) : file_(file) {
  sqlite3* opened = nullptr;
  const int result = sqlite3_open_v2(file.c_str(), &opened, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  db_.reset(opened);
  check(result);
  sqlite3_busy_timeout(db_.get(), kBusyTimeoutMs);
  check(sqlite3_exec(db_.get(), kCreate, nullptr, nullptr, nullptr));
}

void record_index::check(int result) const {
  if (result == SQLITE_OK || result == SQLITE_DONE || result == SQLITE_ROW) return;
  throw record_index_error("record table in " + file_ + ": " +
                           (db_ ? sqlite3_errmsg(db_.get()) : sqlite3_errstr(result)));
}

void record_index::remember(const record_sources& sources) {
  const std::uint64_t id = record_id(sources);
  const std::lock_guard<std::mutex> lock(mutex_);
  if (!records_.try_emplace(id, sources).second || !db_) return;
  statement insert;
  check(sqlite3_prepare_v2(db_.get(), kInsert, -1, &insert.handle, nullptr));
  sqlite3_bind_int64(insert.handle, 1, static_cast<sqlite3_int64>(id));
  bind_text(insert.handle, 2, sources.text_address);
  bind_text(insert.handle, 3, sources.karaoke_address);
  bind_text(insert.handle, 4, sources.artist);
  bind_text(insert.handle, 5, sources.album);
  bind_text(insert.handle, 6, sources.title);
  check(sqlite3_step(insert.handle));
}

std::optional<record_sources> record_index::find(std::uint64_t id) {
  const std::lock_guard<std::mutex> lock(mutex_);
  const auto found = records_.find(id);
  if (found != records_.end()) return found->second;
  if (!db_) return std::nullopt;
  statement select;
  check(sqlite3_prepare_v2(db_.get(), kSelect, -1, &select.handle, nullptr));
  sqlite3_bind_int64(select.handle, 1, static_cast<sqlite3_int64>(id));
  const int result = sqlite3_step(select.handle);
  check(result);
  if (result != SQLITE_ROW) return std::nullopt;
  record_sources sources{column_text(select.handle, 0), column_text(select.handle, 1), column_text(select.handle, 2),
                         column_text(select.handle, 3), column_text(select.handle, 4)};
  records_.emplace(id, sources);
  return sources;
}

}  // namespace serve
