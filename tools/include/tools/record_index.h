// Which results each record id stands for, so that /api/get/{id} can answer for every record
// that the server has handed out.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "tools/api_records.h"

namespace lookup {

class record_index {
 public:
  // Notes the record's sources under its id.
  void remember(const record_sources& sources);

  // The sources of the record with `id`; nothing for an id never handed out.
  [[nodiscard]] std::optional<record_sources> find(std::uint64_t id) const;

 private:
  mutable std::mutex mutex_;
  std::unordered_map<std::uint64_t, record_sources> records_;
};

}  // namespace lookup
