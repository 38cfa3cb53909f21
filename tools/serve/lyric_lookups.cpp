#include "serve/lyric_lookups.h"

#include "lookup/track_choice.h"
#include "serve/api_error.h"

namespace serve {
namespace {

// Keys that no artist, title or address can make ambiguous: the parts are NUL-separated, and
// the API refuses NUL in what clients send.
std::string key_of(page_origin origin, const std::string& first, const std::string& second) {
  std::string key(origin == page_origin::site ? "site" : "cache");
  key.append(1, '\0').append(first).append(1, '\0').append(second);
  return key;
}

}  // namespace

std::shared_ptr<const std::unique_ptr<host::result_list>> lyric_lookups::search(
    const std::string& artist, const request_bounds& bounds, page_origin origin) {
  return searches_.run(
      key_of(origin, artist, lookup::kEverySong), bounds.limit,
      [&] {
        const std::unique_ptr<lookup_page_host> pages = site_.host_for(bounds, origin);
        lookup::source_session session = panel_.new_session();  // after `pages`, so that it lets go of it first
        session.bind(*pages);
        auto results = std::make_unique<host::result_list>();
        session.search(artist, lookup::kEverySong, *results);
        return results;
      },
      site_timeout);
}

std::optional<std::string> lyric_lookups::load(const std::string& address, bool synced,
                                               const request_bounds& bounds, page_origin origin) {
  const auto loaded = loads_.run(
      key_of(origin, address, synced ? "karaoke" : "text"), bounds.limit,
      [&]() -> std::optional<std::string> {
        const std::unique_ptr<lookup_page_host> pages = site_.host_for(bounds, origin);
        lookup::source_session session = panel_.new_session();
        session.bind(*pages);
        const std::unique_ptr<host::result_item> item = session.item_for(address, synced, "", "", "");
        if (!session.load(*item)) return std::nullopt;
        return item->lyric;
      },
      site_timeout);
  return *loaded;
}

}  // namespace serve
