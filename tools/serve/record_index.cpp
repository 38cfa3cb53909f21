#include "serve/record_index.h"

#include "host/cache_failure_text.h"

namespace serve {
namespace {

// How long a write waits for another process's write to end; as the page cache waits.
constexpr int kBusyTimeoutMs = 10'000;

// AUTOINCREMENT: an id is never handed out twice, even after its row is gone.
constexpr char kCreate[] =
    "CREATE TABLE IF NOT EXISTS api_record_ids ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " text_address TEXT NOT NULL, karaoke_address TEXT NOT NULL,"
    " artist TEXT NOT NULL, album TEXT NOT NULL, title TEXT NOT NULL,"
    " UNIQUE (text_address, karaoke_address))";
// Looked up first and inserted only when missing: an insert that meets the row another
// process made meanwhile does nothing, and an attempted insert would use up an id.
constexpr char kFindId[] = "SELECT id FROM api_record_ids WHERE text_address = ?1 AND karaoke_address = ?2";
constexpr char kInsert[] =
    "INSERT INTO api_record_ids (text_address, karaoke_address, artist, album, title)"
    " VALUES (?1, ?2, ?3, ?4, ?5) ON CONFLICT DO NOTHING";
constexpr char kRename[] =
    "UPDATE api_record_ids SET artist = ?3, album = ?4, title = ?5"
    " WHERE text_address = ?1 AND karaoke_address = ?2 AND (artist, album, title) IS NOT (?3, ?4, ?5)";
constexpr char kSelect[] =
    "SELECT text_address, karaoke_address, artist, album, title FROM api_record_ids WHERE id = ?1";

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

record_index::record_index(const std::string& file, host::cache_trouble* trouble) : file_(file), trouble_(trouble) {
  sqlite3* opened = nullptr;
  const int result = sqlite3_open_v2(file.c_str(), &opened, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  db_.reset(opened);
  check(result);
  sqlite3_busy_timeout(db_.get(), kBusyTimeoutMs);
  check(sqlite3_exec(db_.get(), kCreate, nullptr, nullptr, nullptr));
}

void record_index::check(int result) const {
  if (result == SQLITE_OK || result == SQLITE_DONE || result == SQLITE_ROW) return;
  const std::string cause =
      db_ ? host::cache_failure_text(sqlite3_extended_errcode(db_.get()), sqlite3_errmsg(db_.get()),
                                     sqlite3_system_errno(db_.get()), file_)
          : sqlite3_errstr(result);
  throw record_index_error("record table in " + file_ + ": " + cause);
}

template <typename Use>
void record_index::with_file(Use&& use) {
  try {
    use();
  } catch (const record_index_error& error) {
    if (trouble_ == nullptr) throw;
    trouble_->cache_failed(error.what());
  }
}

void record_index::keep(std::uint32_t id, const record_sources& sources) {
  // With a file, the memory only spares it reads and stands in when it fails: bounded.
  constexpr std::size_t kMostKept = 10'000;
  if (db_ && records_.size() >= kMostKept) {
    ids_.clear();
    records_.clear();
  }
  ids_[{sources.text_address, sources.karaoke_address}] = id;
  records_[id] = sources;
}

std::optional<std::uint32_t> record_index::id_for(const record_sources& sources) {
  const std::lock_guard<std::mutex> lock(mutex_);
  // Known with the same names: an id never changes, so the file has nothing to add.
  const auto seen = ids_.find({sources.text_address, sources.karaoke_address});
  if (seen != ids_.end()) {
    const record_sources& kept = records_[seen->second];
    if (kept.artist == sources.artist && kept.album == sources.album && kept.title == sources.title) {
      return seen->second;
    }
  }
  std::optional<std::uint32_t> id;
  if (db_) {
    with_file([&] {
      const auto run = [&](const char* sql) {
        statement step;
        check(sqlite3_prepare_v2(db_.get(), sql, -1, &step.handle, nullptr));
        bind_text(step.handle, 1, sources.text_address);
        bind_text(step.handle, 2, sources.karaoke_address);
        if (sqlite3_bind_parameter_count(step.handle) >= 5) {
          bind_text(step.handle, 3, sources.artist);
          bind_text(step.handle, 4, sources.album);
          bind_text(step.handle, 5, sources.title);
        }
        const int result = sqlite3_step(step.handle);
        check(result);
        return result == SQLITE_ROW ? sqlite3_column_int64(step.handle, 0) : sqlite3_int64{0};
      };
      sqlite3_int64 given = run(kFindId);
      if (given == 0) {
        run(kInsert);
        given = run(kFindId);
      } else {
        run(kRename);  // the latest names the site gave for the record
      }
      if (given >= 1 && given <= kMostRecordId) id = static_cast<std::uint32_t>(given);
    });
  }
  if (!id) {
    // No file, or it failed: the id this process gave already, or the next of its own.
    const auto known = ids_.find({sources.text_address, sources.karaoke_address});
    if (known != ids_.end()) {
      id = known->second;
    } else if (db_ == nullptr && next_in_memory_ <= kMostRecordId) {
      id = next_in_memory_++;
    } else if (db_ != nullptr && next_stand_in_ >= next_in_memory_) {
      id = next_stand_in_--;
    } else {
      return std::nullopt;
    }
  }
  keep(*id, sources);
  return id;
}

std::optional<record_sources> record_index::find(std::uint32_t id) {
  const std::lock_guard<std::mutex> lock(mutex_);
  std::optional<record_sources> sources;
  if (db_) {
    with_file([&] {
      statement select;
      check(sqlite3_prepare_v2(db_.get(), kSelect, -1, &select.handle, nullptr));
      sqlite3_bind_int64(select.handle, 1, static_cast<sqlite3_int64>(id));
      const int result = sqlite3_step(select.handle);
      check(result);
      if (result != SQLITE_ROW) return;
      sources = record_sources{column_text(select.handle, 0), column_text(select.handle, 1),
                               column_text(select.handle, 2), column_text(select.handle, 3),
                               column_text(select.handle, 4)};
    });
  }
  if (sources) {
    keep(id, *sources);
    return sources;
  }
  const auto found = records_.find(id);
  if (found == records_.end()) return std::nullopt;
  return found->second;
}

}  // namespace serve
