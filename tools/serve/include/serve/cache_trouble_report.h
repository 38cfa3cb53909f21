// The server's word on its page cache failing while it runs (a file made read-only, deleted,
// full or damaged): lookups go on from the site without keeping pages, and each kind of
// failure is said once in the log, not once per page.
#pragma once

#include <cstddef>
#include <mutex>
#include <set>
#include <string>

#include "host/cached_fetch.h"
#include "http/request_log.h"

namespace serve {

class cache_trouble_report : public host::cache_trouble {
 public:
  // `log` must outlive the report.
  explicit cache_trouble_report(http::request_log& log) : log_(log) {}

  // Says `cause` on the log the first time it comes.
  void cache_failed(const std::string& cause) override;

 private:
  // Different causes said at most: past them, a failing disk could still fill the log.
  static constexpr std::size_t kMostCauses = 32;

  http::request_log& log_;
  std::mutex mutex_;
  std::set<std::string> said_;
};

}  // namespace serve
