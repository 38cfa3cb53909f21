// The site's pages for the API server: from a directory, or over HTTP, where requests for the
// same page at the same time share one download, every lookup together asks the site at most
// `site_rate` times a second, and each lookup is held to its own deadline.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "host/cached_fetch.h"
#include "host/counted.h"
#include "host/http_host.h"
#include "host/panel_objects.h"
#include "host/request_gate.h"
#include "lookup/site_options.h"
#include "serve/rate_limiter.h"
#include "serve/single_flight.h"

namespace serve {

using deadline_clock = std::chrono::steady_clock;

// Where a lookup may take pages from: the site (through the page cache, when there is one),
// or the page cache alone.
enum class page_origin { site, cache_only };

// libcurl counts a transfer's time in whole milliseconds, so a download that a deadline cut
// off may end a little before it.
inline constexpr std::chrono::milliseconds kDeadlineSlack{50};

// The time that one API request may take, the time that its lookups may go on after it (to
// keep what they find for a retry), and the time of the latest request to the site that its
// lookups were granted: with no page cache to keep what they fetched, a request that the
// site's rate alone keeps from its deadline would be kept from it just as well when asked again.
struct request_bounds {
  deadline_clock::time_point deadline;
  deadline_clock::time_point limit;  // not before `deadline`
  std::shared_ptr<std::atomic<deadline_clock::time_point>> latest_slot =
      std::make_shared<std::atomic<deadline_clock::time_point>>(deadline_clock::time_point{});
};

class site_pages;

// The host object of one lookup: every page it is asked for comes from the directory, or is
// downloaded once for all the lookups that want it at the same time, with the lookup's own
// HTTP connection, paced and held to the lookup's deadline.
class lookup_page_host : public host::counted<lyric_source_host>, public host::request_gate {
 public:
  lookup_page_host(site_pages& site, request_bounds bounds, page_origin origin)
      : site_(site), bounds_(std::move(bounds)), origin_(origin) {}
  virtual ~lookup_page_host() = default;

  void reserved_slot_3() override {}
  void reserved_slot_4() override {}
  // Raises api_error for a lookup past its limit or after the server's stop (504, also for a
  // download that the limit cut off), one that would have to wait for the site past its
  // request's deadline while the request waits, or past its limit after (503), or one that
  // with no page cache waits only for its own earlier requests to the site (504 with no
  // Retry-After: asking again cannot help), and for a page that the cache does not hold when the lookup may
  // take pages from the cache alone (404); download errors pass unchanged. A page that the
  // site should have and did not send (host::site_page_fault) is a download_error that names
  // it, never a page that is not there.
  bool DownloadPage(pfc::string_base& out, const char* user_agent, const char* address) override;

  deadline_clock::time_point before_request(const std::string& address) override;

 private:
  std::optional<std::string> page_at(const std::string& address, const std::string& user_agent);
  std::optional<std::string> download(const std::string& address, const std::string& user_agent);
  // The page as the page cache holds it, however old; raises api_error (404) when it holds none.
  std::string kept_page(const std::string& address);

  site_pages& site_;
  request_bounds bounds_;
  page_origin origin_;
  std::optional<host::http_host> web_;
};

class site_pages {
 public:
  // Pages as `chosen` names them (the bundled site, a directory, a mirror or the site itself),
  // those over HTTP kept in the page cache that `chosen` names. Raises usage_error,
  // std::runtime_error or host::page_cache_error as lookup_host does.
  site_pages(const lookup::site_options& chosen, double site_rate);

  // The page cache's file; nothing for a directory or with --no-cache.
  [[nodiscard]] std::optional<std::string> cache_file() const;

  // The host object for one lookup of a request held to `bounds`; it must not outlive the
  // site_pages.

  [[nodiscard]] std::unique_ptr<lookup_page_host> host_for(const request_bounds& bounds, page_origin origin);

  // From now on, a failing page cache is told to `trouble` (which must outlive the pages) and
  // the lookups go on without it.
  void report_cache_trouble_to(host::cache_trouble& trouble) noexcept { cache_use_.trouble = &trouble; }

  // True when a lookup may go on after its request was answered to some use: when what it
  // fetches is kept in the page cache, so that a retry finds it (without a cache, the pace of a
  // lookup that cannot fit its request's time is its own, and would be the same again).
  [[nodiscard]] bool keeps_pages() const noexcept { return cache_ != nullptr; }

  // The server stops: from now on, lookups are refused every further page.
  void stop() noexcept { stopping_ = true; }

 private:
  friend class lookup_page_host;

  std::string fetch_base_;  // for pages over HTTP: the site's base address or the mirror's; else empty
  host::http_limits limits_;
  std::unique_ptr<host::page_cache> cache_;  // null for a directory, or with --no-cache
  host::page_cache_use cache_use_;
  std::optional<host::page_source> directory_;
  rate_limiter limiter_;
  single_flight<std::optional<std::string>> downloads_;
  std::atomic<bool> stopping_{false};
};

}  // namespace serve
