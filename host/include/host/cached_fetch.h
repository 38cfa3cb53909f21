// Fetching through a page cache: a kept page is used as it is while it is young enough,
// then checked with the server by a conditional request, which costs a body only when the
// page changed.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "host/http_fetcher.h"
#include "host/page_cache.h"

namespace host {

// Seven days: lyrics and the site's lists change seldom, and a check is cheap.
inline constexpr std::chrono::seconds kDefaultCacheAge = std::chrono::hours(24 * 7);

// Hears of the page cache failing (a file made read-only, deleted, full or damaged under a
// running program): the fetch goes on without the cache, and this says why. Called from any
// thread that fetches.
class cache_trouble {
 public:
  virtual ~cache_trouble() = default;
  virtual void cache_failed(const std::string& cause) = 0;
};

// How a host object keeps pages: in `cache`, shared with other host objects and threads,
// which must outlive it; none when null.
struct page_cache_use {
  page_cache* cache = nullptr;
  // A kept page older than this is checked with the server before it is used again.
  std::chrono::seconds max_age = kDefaultCacheAge;
  // Told when the cache fails; null: the failure raises page_cache_error, as a command that
  // cannot keep what it fetches must say so.
  cache_trouble* trouble = nullptr;
};

// The body of the page at `address`, or nothing when the server does not have it (404).
// A page that `use` keeps and that is younger than its max_age comes from the cache with no
// request. An older one is asked for with its validators: a 304 makes it young again. Only
// whole pages that the server gave with a success status, and that read as the site's pages
// of their kind (site_page_kind.h), are kept: a page that does not read never replaces a kept
// one. A page that the server no longer has (404, 410) is dropped. A failed fetch
// (download_error) leaves the kept page as it was.
[[nodiscard]] std::optional<std::string> fetch_with_cache(http_fetcher& fetcher, const page_cache_use& use,
                                                          const std::string& address, const std::string& user_agent);

}  // namespace host
