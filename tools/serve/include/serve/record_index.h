// Which results each record id stands for, so that /api/get/{id} can answer for every record
// that the server has handed out: in memory, and in a table of the page cache's file when the
// server keeps one, so that ids handed out before a restart, or by another server sharing the
// file, are still known.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>

#include "serve/api_records.h"

namespace serve {

// The record table could not be opened, read or written; the message names the file.
class record_index_error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class record_index {
 public:
  // Kept in memory only.
  record_index() = default;
  // Kept in `file` as well (the page cache's), in a table of its own; raises record_index_error.
  explicit record_index(const std::string& file);

  // Notes the record's sources under its id.
  void remember(const record_sources& sources);

  // The sources of the record with `id`; nothing for an id never handed out.
  [[nodiscard]] std::optional<record_sources> find(std::uint64_t id);

 private:
  struct closer {
    void operator()(sqlite3* db) const noexcept { sqlite3_close_v2(db); }
  };
  void check(int result) const;

  std::string file_;
  std::mutex mutex_;
  std::unordered_map<std::uint64_t, record_sources> records_;
  std::unique_ptr<sqlite3, closer> db_;
};

}  // namespace serve
