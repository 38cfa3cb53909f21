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

// How a host object keeps pages: in `cache`, shared with other host objects and threads,
// which must outlive it; none when null.
struct page_cache_use {
  page_cache* cache = nullptr;
  // A kept page older than this is checked with the server before it is used again.
  std::chrono::seconds max_age = kDefaultCacheAge;
};

// The body of the page at `address`, or nothing when the server does not have it (404).
// A page that `use` keeps and that is younger than its max_age comes from the cache with no
// request. An older one is asked for with its validators: a 304 makes it young again. Only
// whole pages that the server gave with a success status are kept; a page that the server no
// longer has is dropped. A failed fetch (download_error) leaves the kept page as it was.
[[nodiscard]] std::optional<std::string> fetch_with_cache(http_fetcher& fetcher, const page_cache_use& use,
                                                          const std::string& address, const std::string& user_agent);

}  // namespace host
