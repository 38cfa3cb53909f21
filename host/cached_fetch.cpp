#include "host/cached_fetch.h"

#include <utility>

#include "host/site_page_kind.h"

namespace host {
namespace {

// A page fetched "in the future" (the clock was set back since) counts as old: a check
// costs little, and trusting it could keep it for as long as the clock was wrong.
bool is_young(const cached_page& page, cache_clock::time_point now, std::chrono::seconds max_age) {
  return page.fetched <= now && now - page.fetched < max_age;
}

// Runs one use of the cache; when the cache fails and someone hears of it, the fetch goes on
// as if the cache held nothing and took nothing.
template <typename Use>
void with_cache(const page_cache_use& use, Use&& action) {
  try {
    action();
  } catch (const page_cache_error& error) {
    if (use.trouble == nullptr) throw;
    use.trouble->cache_failed(error.what());
  }
}

}  // namespace

std::optional<std::string> fetch_with_cache(http_fetcher& fetcher, const page_cache_use& use,
                                            const std::string& address, const std::string& user_agent) {
  if (use.cache == nullptr) return fetcher.fetch(address, user_agent);
  std::optional<cached_page> kept;
  with_cache(use, [&] { kept = use.cache->find(address); });
  // Only pages that read as their kind are kept: one that no longer does was damaged on the
  // disk, and is fetched again whole rather than confirmed by its validators.
  if (kept && !reads_as(kind_of_address(address), kept->body)) kept.reset();
  if (kept && is_young(*kept, cache_clock::now(), use.max_age)) return std::move(kept->body);

  fetched_page answer =
      fetcher.fetch_unless_unchanged(address, user_agent, kept ? kept->validators : page_validators{});
  const cache_clock::time_point now = cache_clock::now();
  switch (answer.what) {
    case fetched_page::state::unchanged:
      with_cache(use, [&] { use.cache->confirm(address, now, answer.validators); });
      return std::move(kept->body);
    case fetched_page::state::missing:
      if (kept) with_cache(use, [&] { use.cache->forget(address); });
      return std::nullopt;
    case fetched_page::state::fetched:
      break;
  }
  if (reads_as(kind_of_address(address), answer.body)) {
    with_cache(use, [&] { use.cache->store(address, {answer.body, now, answer.validators}); });
  }
  return std::move(answer.body);
}

}  // namespace host
