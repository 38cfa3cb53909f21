#include "host/page_cache.h"

#include "host/cache_failure_text.h"

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace host {
namespace {

// Marks the file as ours ("MLDC"), so that another program's database is never taken for a
// cache and written into.
constexpr std::int64_t kApplicationId = 0x4D4C4443;
// The layout of the table below; a file of another layout is refused rather than rewritten.
constexpr std::int64_t kSchemaVersion = 1;
// How long a change waits for another process's write to end before it fails. Writes are
// single small transactions, so only a stopped or very slow process holds one this long.
constexpr int kBusyTimeoutMs = 10'000;

constexpr char kCreateTable[] =
    "CREATE TABLE pages ("
    " address TEXT PRIMARY KEY NOT NULL,"
    " body BLOB NOT NULL,"
    " fetched INTEGER NOT NULL,"  // seconds since 1970, UTC
    " etag TEXT,"
    " last_modified TEXT)";

constexpr char kFind[] = "SELECT body, fetched, etag, last_modified FROM pages WHERE address = ?1";
constexpr char kStore[] =
    "INSERT INTO pages (address, body, fetched, etag, last_modified) VALUES (?1, ?2, ?3, ?4, ?5)"
    " ON CONFLICT (address) DO UPDATE SET body = excluded.body, fetched = excluded.fetched,"
    " etag = excluded.etag, last_modified = excluded.last_modified";
constexpr char kConfirm[] =
    "UPDATE pages SET fetched = ?2, etag = coalesce(?3, etag), last_modified = coalesce(?4, last_modified)"
    " WHERE address = ?1";
constexpr char kForget[] = "DELETE FROM pages WHERE address = ?1";
constexpr char kSummary[] =
    "SELECT count(*), coalesce(sum(length(body)), 0), coalesce(sum(fetched < ?1), 0), min(fetched), max(fetched)"
    " FROM pages";
constexpr char kClear[] = "DELETE FROM pages";

std::int64_t to_seconds(cache_clock::time_point when) {
  return std::chrono::duration_cast<std::chrono::seconds>(when.time_since_epoch()).count();
}

cache_clock::time_point from_seconds(std::int64_t seconds) {
  return cache_clock::time_point(std::chrono::seconds(seconds));
}

}  // namespace

// One SQLite connection, used by one thread at a time, with its prepared statements kept.
class page_cache::connection {
 public:
  explicit connection(const std::string& file) : file_(file) {
    constexpr int kFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    sqlite3* opened = nullptr;
    const int result = sqlite3_open_v2(file.c_str(), &opened, kFlags, nullptr);
    db_.reset(opened);  // closed on every way out, even when the open failed
    if (result != SQLITE_OK) {
      if (opened == nullptr) {
        throw page_cache_error("page cache " + file + ": " + cache_failure_text(result, sqlite3_errstr(result), 0, file));
      }
      throw failure();
    }
    sqlite3_busy_timeout(db_.get(), kBusyTimeoutMs);
    // In WAL mode a commit is safe from a crash of the process with NORMAL; only a crash
    // of the whole system may lose the latest commits, and even that leaves a sound file.
    execute("PRAGMA synchronous = NORMAL");
  }
  ~connection() {
    for (auto& kept : statements_) sqlite3_finalize(kept.second);
  }
  connection(const connection&) = delete;
  connection& operator=(const connection&) = delete;

  // Runs `sql`, which may hold several statements and returns no rows that matter.
  void execute(const char* sql) { check(sqlite3_exec(db_.get(), sql, nullptr, nullptr, nullptr)); }

  // The single value of a query of one row and one column, such as a pragma.
  std::string text_of(const char* sql) {
    sqlite3_stmt* statement = prepare(sql);
    std::string value;
    if (step(statement)) {
      const unsigned char* text = sqlite3_column_text(statement, 0);
      if (text != nullptr) value = reinterpret_cast<const char*>(text);
    }
    sqlite3_reset(statement);
    return value;
  }
  std::int64_t number_of(const char* sql) { return std::stoll(text_of(sql)); }
  // How many rows the latest change touched.
  std::int64_t changes() const { return sqlite3_changes64(db_.get()); }

  // The statement for `sql` (one of this file's constants), prepared once per connection.
  sqlite3_stmt* prepare(const char* sql) {
    auto kept = statements_.find(sql);
    if (kept != statements_.end()) return kept->second;
    sqlite3_stmt* statement = nullptr;
    check(sqlite3_prepare_v3(db_.get(), sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr));
    statements_.emplace(sql, statement);
    return statement;
  }

  // Advances `statement`: true with a row to read, false when done.
  bool step(sqlite3_stmt* statement) {
    const int result = sqlite3_step(statement);
    if (result == SQLITE_ROW) return true;
    if (result == SQLITE_DONE) return false;
    sqlite3_reset(statement);
    throw failure();
  }

  void check(int result) {
    if (result != SQLITE_OK) throw failure();
  }

  // True when the latest call failed because another connection held the file.
  bool busy() const noexcept {
    const int code = sqlite3_errcode(db_.get()) & 0xff;
    return code == SQLITE_BUSY || code == SQLITE_LOCKED;
  }

  // The latest call's failure, with what to do about it where SQLite's own words do not say.
  page_cache_error failure() const {
    failed_ = true;
    const int code = sqlite3_extended_errcode(db_.get());
    const std::string cause = cache_failure_text(code, sqlite3_errmsg(db_.get()), sqlite3_system_errno(db_.get()), file_);
    return page_cache_error("page cache " + file_ + ": " + cause, (code & 0xff) == SQLITE_CORRUPT);
  }

  // True for a file with nothing in it yet, false for a page cache of this layout; raises
  // for any other file.
  bool is_new_file() {
    const std::int64_t application = number_of("PRAGMA application_id");
    const std::int64_t version = number_of("PRAGMA user_version");
    if (application == 0 && number_of("SELECT count(*) FROM sqlite_schema") == 0) return true;
    if (application != kApplicationId) {
      throw page_cache_error("page cache " + file_ + ": the file is a database of something else");
    }
    if (version != kSchemaVersion) {
      throw page_cache_error("page cache " + file_ + ": the file was made by another version of melodara (layout " +
                             std::to_string(version) + ")");
    }
    return false;
  }

  // Makes the file a page cache of this layout, or finds it one already.
  void make_cache() {
    // Nothing is written before the file is known to be a cache or empty: another program's
    // database is left exactly as it was. The check reads three values: in one read
    // transaction, so that another process creating the cache meanwhile is seen wholly or not
    // at all, never with its table but without its mark.
    execute("BEGIN");
    is_new_file();
    execute("COMMIT");
    // WAL is a property of the file: set once, every later connection of any process uses it.
    if (text_of("PRAGMA journal_mode") != "wal" && text_of("PRAGMA journal_mode = WAL") != "wal") {
      throw page_cache_error("page cache " + file_ + ": cannot use write-ahead logging on this file");
    }
    // In one write transaction, so that of two processes that open a new file together one
    // creates the table and the other finds it.
    execute("BEGIN IMMEDIATE");
    if (is_new_file()) {
      execute(kCreateTable);
      execute(("PRAGMA application_id = " + std::to_string(kApplicationId)).c_str());
      execute(("PRAGMA user_version = " + std::to_string(kSchemaVersion)).c_str());
    }
    execute("COMMIT");
  }

  // True once a call failed: a connection opened read-only, or to a file since deleted, would
  // go on failing where a new one may not.
  bool failed() const noexcept { return failed_; }

  // True when the file it has open was deleted or replaced: what it writes would be lost.
  bool file_moved() const noexcept {
    int moved = 0;
    return sqlite3_file_control(db_.get(), "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK && moved != 0;
  }

  // Leaves the connection as a fresh one would be: no statement holding a read open, no
  // transaction left over from a change that failed half way.
  void settle() noexcept {
    for (auto& kept : statements_) {
      sqlite3_reset(kept.second);
      sqlite3_clear_bindings(kept.second);
    }
    if (sqlite3_get_autocommit(db_.get()) == 0) sqlite3_exec(db_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
  }

 private:
  struct closer {
    void operator()(sqlite3* db) const noexcept { sqlite3_close(db); }
  };
  std::string file_;
  std::unique_ptr<sqlite3, closer> db_;
  std::map<const char*, sqlite3_stmt*> statements_;
  mutable bool failed_ = false;
};

// The connections of one cache object: each call borrows an idle one or opens another, so
// that threads read side by side and SQLite's own locking orders their writes.
class page_cache::pool {
 public:
  explicit pool(std::string file) : file_(std::move(file)) {}

  class borrowed {
   public:
    borrowed(pool& owner, std::unique_ptr<connection> held) : owner_(owner), held_(std::move(held)) {}
    ~borrowed() {
      held_->settle();
      owner_.give_back(std::move(held_));
    }
    borrowed(const borrowed&) = delete;
    borrowed& operator=(const borrowed&) = delete;
    connection* operator->() const noexcept { return held_.get(); }

   private:
    pool& owner_;
    std::unique_ptr<connection> held_;
  };

  borrowed borrow() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      // Connections to a file deleted under the program are closed, all of them (they have the
      // same file open): the one opened below makes it again.
      if (!idle_.empty() && idle_.back()->file_moved()) idle_.clear();
      if (!idle_.empty()) {
        std::unique_ptr<connection> held = std::move(idle_.back());
        idle_.pop_back();
        return borrowed(*this, std::move(held));
      }
    }
    // A new connection finds the file a page cache, or makes it one: a file deleted under a
    // running program is made again with its layout, not met with "no such table".
    auto opened = std::make_unique<connection>(file_);
    if (made_) opened->make_cache();
    return borrowed(*this, std::move(opened));
  }

  // The first connection has made the file a cache: later ones check it again as they open.
  void made() noexcept { made_ = true; }

 private:
  void give_back(std::unique_ptr<connection> held) {
    if (held->failed()) return;  // closed: the next borrower opens the file afresh
    const std::lock_guard<std::mutex> lock(mutex_);
    idle_.push_back(std::move(held));
  }

  std::string file_;
  std::mutex mutex_;
  std::vector<std::unique_ptr<connection>> idle_;
  std::atomic<bool> made_{false};
};

namespace {

// Binds text, or NULL for an empty text: a validator that the server did not send.
void bind_optional(sqlite3_stmt* statement, int index, const std::string& text) {
  if (text.empty()) {
    sqlite3_bind_null(statement, index);
  } else {
    sqlite3_bind_text64(statement, index, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
  }
}

void bind_text(sqlite3_stmt* statement, int index, const std::string& text) {
  sqlite3_bind_text64(statement, index, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
}

std::string column_text(sqlite3_stmt* statement, int index) {
  const unsigned char* text = sqlite3_column_text(statement, index);
  if (text == nullptr) return {};
  return std::string(reinterpret_cast<const char*>(text),
                     static_cast<std::size_t>(sqlite3_column_bytes(statement, index)));
}

std::string column_blob(sqlite3_stmt* statement, int index) {
  const void* bytes = sqlite3_column_blob(statement, index);
  if (bytes == nullptr) return {};  // an empty blob has no pointer
  return std::string(static_cast<const char*>(bytes), static_cast<std::size_t>(sqlite3_column_bytes(statement, index)));
}

}  // namespace

page_cache::page_cache(std::string file) : file_(std::move(file)), connections_(std::make_unique<pool>(file_)) {
  // Processes that open a new file together meet in the lock changes of its first moments,
  // where SQLite answers "database is locked" at once instead of waiting: such an opening is
  // tried again, for as long as any other wait on the file may last.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
  for (;;) {
    const pool::borrowed db = connections_->borrow();
    try {
      db->make_cache();
      connections_->made();
      return;
    } catch (const page_cache_error&) {
      if (!db->busy() || std::chrono::steady_clock::now() >= give_up) throw;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

page_cache::~page_cache() = default;

std::optional<cached_page> page_cache::find(const std::string& address) {
  const pool::borrowed db = connections_->borrow();
  sqlite3_stmt* statement = db->prepare(kFind);
  bind_text(statement, 1, address);
  if (!db->step(statement)) return std::nullopt;
  cached_page page;
  page.body = column_blob(statement, 0);
  page.fetched = from_seconds(sqlite3_column_int64(statement, 1));
  page.validators.etag = column_text(statement, 2);
  page.validators.last_modified = column_text(statement, 3);
  return page;
}

void page_cache::store(const std::string& address, const cached_page& page) {
  const pool::borrowed db = connections_->borrow();
  sqlite3_stmt* statement = db->prepare(kStore);
  bind_text(statement, 1, address);
  sqlite3_bind_blob64(statement, 2, page.body.data(), page.body.size(), SQLITE_STATIC);
  sqlite3_bind_int64(statement, 3, to_seconds(page.fetched));
  bind_optional(statement, 4, page.validators.etag);
  bind_optional(statement, 5, page.validators.last_modified);
  db->step(statement);
}

void page_cache::confirm(const std::string& address, cache_clock::time_point when, const page_validators& sent) {
  const pool::borrowed db = connections_->borrow();
  sqlite3_stmt* statement = db->prepare(kConfirm);
  bind_text(statement, 1, address);
  sqlite3_bind_int64(statement, 2, to_seconds(when));
  bind_optional(statement, 3, sent.etag);
  bind_optional(statement, 4, sent.last_modified);
  db->step(statement);
}

void page_cache::forget(const std::string& address) {
  const pool::borrowed db = connections_->borrow();
  sqlite3_stmt* statement = db->prepare(kForget);
  bind_text(statement, 1, address);
  db->step(statement);
}

cache_summary page_cache::summary(cache_clock::time_point cutoff) {
  const pool::borrowed db = connections_->borrow();
  sqlite3_stmt* statement = db->prepare(kSummary);
  sqlite3_bind_int64(statement, 1, to_seconds(cutoff));
  cache_summary summary;
  if (!db->step(statement)) return summary;
  summary.pages = sqlite3_column_int64(statement, 0);
  summary.page_bytes = sqlite3_column_int64(statement, 1);
  summary.older_than_cutoff = sqlite3_column_int64(statement, 2);
  if (sqlite3_column_type(statement, 3) != SQLITE_NULL)
    summary.oldest = from_seconds(sqlite3_column_int64(statement, 3));
  if (sqlite3_column_type(statement, 4) != SQLITE_NULL)
    summary.newest = from_seconds(sqlite3_column_int64(statement, 4));
  return summary;
}

std::int64_t page_cache::clear() {
  const pool::borrowed db = connections_->borrow();
  db->execute(kClear);
  const std::int64_t pages = db->changes();
  // The emptied pages go back to the file system, and the log is cut to nothing.
  db->execute("VACUUM");
  db->execute("PRAGMA wal_checkpoint(TRUNCATE)");
  return pages;
}

}  // namespace host
