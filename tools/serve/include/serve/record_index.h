// The ids of the records that the API hands out, so that /api/get/{id} can answer for every
// one of them. An id stands for a record's result addresses (its text and karaoke pages):
// handed out in order from 1, at most 2^31 - 1, since clients read it as a 32-bit integer. In
// memory, and in a table of the page cache's file when the server keeps one, so that ids
// handed out before a restart, or by another server sharing the file, are the same.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>

#include "host/cached_fetch.h"
#include "serve/api_records.h"

namespace serve {

// The record table could not be opened, read or written; the message names the file.
class record_index_error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The highest id: clients declare the id a signed 32-bit integer.
inline constexpr std::uint32_t kMostRecordId = 2'147'483'647;

class record_index {
 public:
  // Kept in memory only: ids count from 1 for this process.
  record_index() = default;
  // Kept in `file` as well (the page cache's), in a table of its own; raises record_index_error.
  // Once running, a failing file is told to `trouble` (when given) and the ids of this run are
  // kept in memory, so that an answer never fails for want of its id on disk.
  explicit record_index(const std::string& file, host::cache_trouble* trouble = nullptr);

  // The id of the record with the addresses of `sources`, handed out now if it had none; the
  // names are kept as the latest for the id. Nothing once every id is taken.
  [[nodiscard]] std::optional<std::uint32_t> id_for(const record_sources& sources);

  // The sources of the record with `id`, with the latest names seen for it; nothing for an id
  // never handed out.
  [[nodiscard]] std::optional<record_sources> find(std::uint32_t id);

 private:
  struct closer {
    void operator()(sqlite3* db) const noexcept { sqlite3_close_v2(db); }
  };
  using addresses = std::pair<std::string, std::string>;  // text, karaoke
  void check(int result) const;
  // Runs a use of the file; a failure goes to trouble_ when there is one, and is raised else.
  template <typename Use>
  void with_file(Use&& use);
  void keep(std::uint32_t id, const record_sources& sources);

  std::string file_;
  std::mutex mutex_;
  // What this process has seen: the file, when there is one, holds every id of every process.
  std::map<addresses, std::uint32_t> ids_;
  std::unordered_map<std::uint32_t, record_sources> records_;
  std::uint32_t next_in_memory_ = 1;
  // With a file that fails, a record first seen meanwhile gets an id counting down from the
  // top, where the file's own ids, counting up from 1, do not reach: it is answered, and one
  // id never stands for two records once the file works again.
  std::uint32_t next_stand_in_ = kMostRecordId;
  std::unique_ptr<sqlite3, closer> db_;
  host::cache_trouble* trouble_ = nullptr;
};

}  // namespace serve
