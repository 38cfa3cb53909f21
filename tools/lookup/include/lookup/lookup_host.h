// The host object that the lookup binds to the lyric source: pages from the bundled offline
// site, from another folder of that shape, from a mirror over HTTP, or from the site itself,
// as the options say, held to the bounds of one command (host/bounded_host.h). Pages over
// HTTP go through the page cache that the options name; a folder needs none.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "host/bounded_host.h"
#include "host/counted.h"
#include "host/http_host.h"
#include "host/page_cache.h"
#include "host/panel_objects.h"
#include "panel/source_errors.h"
#include "lookup/site_options.h"

namespace lookup {

// The site's base address, the same build setting that the component is built with.
inline constexpr char kSiteBaseUrl[] = MELODARA_SITE_BASE_URL;

// Where pages over HTTP come from for `chosen`: the site's base address for --online, the
// mirror's for a --site that names one; empty for a directory. Raises usage_error for a
// mirror reached by another scheme than http or https, or named with more than its scheme,
// host and port.
[[nodiscard]] std::string web_base_of(const site_options& chosen);

// The connect and page time-outs that `chosen` sets, and `budget` for all the pages together
// (none: no bound beyond each page's own).
[[nodiscard]] host::http_limits limits_from(const site_options& chosen, std::optional<host::time_budget> budget);

class lookup_host : public host::counted<lyric_source_host> {
 public:
  // Raises usage_error for a --site that is neither a folder nor a bare http(s) base
  // address, std::runtime_error for a folder without a readable index. `observer` (may be
  // null) hears about pages fetched over HTTP. Raises host::page_cache_error for a cache
  // file that cannot be used. The command's time limit starts here.
  lookup_host(const site_options& chosen, host::download_observer* observer);
  virtual ~lookup_host() = default;

  void reserved_slot_3() override {}
  void reserved_slot_4() override {}
  bool DownloadPage(pfc::string_base& out, const char* user_agent, const char* address) override;

  // Starts the bounds of the command again for the next lookup of a command made of many (a
  // walk over a music library): the whole time limit, no page fetched, nothing in memory.
  void begin_lookup();

  // The bounds that the command keeps to.
  const host::command_limits& limits() const noexcept { return limits_; }

  // The address of the latest page asked for, as it was fetched (a mirror's where one is
  // used); empty before the first.
  const std::string& last_address() const noexcept { return last_address_; }

  // What went wrong with the latest page when the component could not read it (it raises
  // unreadable_page_error for a page without the markers it needs): "ADDRESS: the site has no
  // page at this address (HTTP 404)", or "ADDRESS: the page is not laid out as the site's
  // pages are (WHAT)".
  [[nodiscard]] std::string unreadable_page(const unreadable_page_error& error) const;

  // For a search that found nothing: the error to report instead, when the search page of
  // this lookup was a fault of the site (host::site_page_fault): missing from a server (the
  // site has every search page), or not laid out as the site's (a maintenance page).
  [[nodiscard]] const std::optional<std::string>& search_page_fault() const noexcept { return search_page_fault_; }

  // Why the latest page gave no lyric, when the server or the index had no such page.
  [[nodiscard]] std::optional<std::string> why_missing() const;

 private:
  lyric_source_host& source();
  // `address` (the site's, as the component asks) as it is fetched: on the mirror, if any.
  std::string fetched_address(std::string_view address) const;
  // Opens the cache that `chosen` names for pages over HTTP, kept in cache_.
  host::page_cache_use open_cache(const site_options& chosen);

  std::optional<host::panel_host> folder_;
  std::unique_ptr<host::page_cache> cache_;  // before web_, which uses it
  std::optional<host::http_host> web_;
  std::chrono::milliseconds time_limit_;
  host::command_limits limits_;
  std::optional<host::bounded_host> bounded_;
  std::string last_address_;
  bool last_missing_ = false;
  std::string fetched_base_;
  std::string first_address_;
  std::optional<std::string> search_page_fault_;
};

}  // namespace lookup
