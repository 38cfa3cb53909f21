// Pages fetched over HTTP, kept in an SQLite file between runs so that a lookup done again,
// by this process or another, does not ask the site again. Each entry is keyed by the
// address that was fetched and holds the page, when it was fetched (or last confirmed by the
// server), and the ETag and Last-Modified values that let the server confirm it later.
//
// One object may be shared by any number of threads: each call borrows a connection of its
// own from a pool. Any number of processes may share one file: the database runs in WAL
// mode, so readers never wait for a writer, and a writer waits up to a busy time-out for
// another. Every change is one transaction, so a process killed at any moment leaves every
// change it committed and a sound database.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "host/http_fetcher.h"

namespace host {

// The cache file cannot be opened, is not a page cache, or a read or write failed. The
// message names the file and the cause: "page cache /x/pages.sqlite: database is locked".
class page_cache_error : public std::runtime_error {
 public:
  explicit page_cache_error(const std::string& message, bool damaged = false)
      : std::runtime_error(message), damaged_(damaged) {}

  // True when SQLite found the file damaged: only setting it aside (`cache clear`) helps.
  bool damaged() const noexcept { return damaged_; }

 private:
  bool damaged_;
};

using cache_clock = std::chrono::system_clock;

struct cached_page {
  std::string body;                 // the page's bytes exactly as fetched
  cache_clock::time_point fetched;  // when it was fetched or the server last confirmed it
  page_validators validators;
};

struct cache_summary {
  std::int64_t pages = 0;
  std::int64_t page_bytes = 0;  // the pages' bodies together
  std::int64_t older_than_cutoff = 0;
  std::optional<cache_clock::time_point> oldest;
  std::optional<cache_clock::time_point> newest;
};

class page_cache {
 public:
  // Opens `file`, creating it when it does not exist (its directory must). Raises
  // page_cache_error when it cannot be opened or is a database of something else.
  explicit page_cache(std::string file);
  ~page_cache();
  page_cache(const page_cache&) = delete;
  page_cache& operator=(const page_cache&) = delete;

  [[nodiscard]] const std::string& file() const noexcept { return file_; }

  [[nodiscard]] std::optional<cached_page> find(const std::string& address);
  // Puts `page` in place of whatever was kept for `address`.
  void store(const std::string& address, const cached_page& page);
  // The server confirmed the kept page (304): it counts as fetched at `when`. Validators
  // that the confirmation carried replace the kept ones. Does nothing when nothing is kept.
  void confirm(const std::string& address, cache_clock::time_point when, const page_validators& sent);
  void forget(const std::string& address);

  // What the cache holds; `cutoff` divides the pages counted as older.
  [[nodiscard]] cache_summary summary(cache_clock::time_point cutoff);
  // Removes every page and gives the space back to the file system. Returns how many
  // pages there were.
  std::int64_t clear();

 private:
  class connection;
  class pool;
  std::string file_;
  std::unique_ptr<pool> connections_;
};

}  // namespace host
