#include "tools/record_index.h"

namespace lookup {

void record_index::remember(const record_sources& sources) {
  const std::uint64_t id = record_id(sources);
  const std::lock_guard<std::mutex> lock(mutex_);
  records_.try_emplace(id, sources);
}

std::optional<record_sources> record_index::find(std::uint64_t id) const {
  const std::lock_guard<std::mutex> lock(mutex_);
  const auto found = records_.find(id);
  if (found == records_.end()) return std::nullopt;
  return found->second;
}

}  // namespace lookup
