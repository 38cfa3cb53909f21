#include "lookup/lookup_host.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "host/message_text.h"
#include "host/request_pacer.h"
#include "host/site_address.h"
#include "host/site_directory.h"
#include "host/site_page_kind.h"
#include "lookup/cache_location.h"
#include "process/exit_status.h"
#include "lookup/install_paths.h"

namespace lookup {
namespace {

std::chrono::milliseconds from_seconds(double seconds) {
  return std::chrono::milliseconds(std::max(1LL, std::llround(seconds * 1000)));
}

// The pause between requests: as asked, else the command's own over HTTP (a second for a walk
// over a whole library, where a person's single lookup waits for nothing).
std::chrono::milliseconds pause_between_requests(const site_options& chosen, bool over_http) {
  if (chosen.delay_seconds) return std::chrono::milliseconds(std::llround(*chosen.delay_seconds * 1000));
  return std::chrono::milliseconds(over_http ? std::llround(chosen.http_delay_seconds * 1000) : 0);
}

// `pages` read no faster than `pause` allows.
host::page_source paced(host::page_source pages, std::chrono::milliseconds pause) {
  if (pause.count() == 0) return pages;
  auto pacer = std::make_shared<host::request_pacer>(pause);
  return [pages = std::move(pages), pacer](const std::string& address) {
    pacer->wait_turn();
    auto page = pages(address);
    pacer->request_done();
    return page;
  };
}

// The scheme of a --site that names one ("HTTP://…" gives "http"); empty for a folder.
std::string scheme_of(const std::string& site) {
  const std::size_t end = site.find("://");
  if (end == std::string::npos || end == 0) return {};
  std::string scheme = site.substr(0, end);
  for (char& c : scheme) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!letter && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return {};
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return scheme;
}

}  // namespace

std::string web_base_of(const site_options& chosen) {
  if (chosen.online) return kSiteBaseUrl;
  const std::string scheme = scheme_of(chosen.site);
  if (scheme.empty()) return {};
  if (scheme != "http" && scheme != "https") {
    throw process::usage_error("--site " + host::shortened(chosen.site) + ": a mirror is reached over http or https, not " +
                      scheme);
  }
  if (!host::is_bare_origin(chosen.site)) {
    throw process::usage_error("--site " + host::shortened(chosen.site) +
                      ": a mirror is named by its scheme, host and port alone, such as http://127.0.0.1:8080");
  }
  return chosen.site;
}

host::http_limits limits_from(const site_options& chosen, std::optional<host::time_budget> budget) {
  host::http_limits limits;
  limits.pause_between_requests = pause_between_requests(chosen, true);
  limits.connect_timeout = from_seconds(chosen.connect_timeout_seconds);
  limits.total_timeout = from_seconds(chosen.timeout_seconds);
  limits.command_budget = budget;
  return limits;
}

lookup_host::lookup_host(const site_options& chosen, host::download_observer* observer)
    : time_limit_(from_seconds(chosen.time_limit_seconds)) {
  const host::time_budget budget(time_limit_);
  const std::string web_base = web_base_of(chosen);
  fetched_base_ = web_base;
  if (!web_base.empty()) {
    web_.emplace(kSiteBaseUrl, web_base, limits_from(chosen, budget), observer, open_cache(chosen));
  } else {
    const std::string directory = chosen.site.empty() ? default_site_directory() : chosen.site;
    folder_.emplace(
        paced(host::pages_from_site_directory(directory, kSiteBaseUrl), pause_between_requests(chosen, false)));
  }
  limits_.max_pages = chosen.max_pages;
  bounded_.emplace(source(), budget, limits_);
}

void lookup_host::begin_lookup() {
  // The limit is each track's own from now on, and said so when it runs out.
  const host::time_budget budget(time_limit_, "for each track (--time-limit)");
  if (web_) web_->set_command_budget(budget);
  bounded_.emplace(source(), budget, limits_);
  last_address_.clear();
  last_missing_ = false;
  first_address_.clear();
  search_page_fault_.reset();
}

bool lookup_host::DownloadPage(pfc::string_base& out, const char* user_agent, const char* address) {
  last_address_ = fetched_address(address);
  last_missing_ = false;
  const bool first = first_address_.empty();
  if (first) first_address_ = last_address_;
  // Asked by the address it is fetched from, so that every message down the line names it.
  const std::string fetched = last_address_;
  const bool found = bounded_->DownloadPage(out, user_agent, fetched.c_str());
  last_missing_ = !found;
  // The first page of a lookup is its search page. A folder's index that lacks it is said by
  // why_missing(); a server that lacks it, or sends a page of another kind, is at fault.
  if (first && (found || web_)) {
    search_page_fault_ = host::site_page_fault(
        last_address_, found ? std::optional<std::string>(std::string(out.get_text(), out.text_length())) : std::nullopt);
  }
  return found;
}

std::string lookup_host::fetched_address(std::string_view address) const {
  const std::string_view site = kSiteBaseUrl;
  if (fetched_base_.empty() || address.substr(0, site.size()) != site) return std::string(address);
  return fetched_base_ + std::string(address.substr(site.size()));
}

host::page_cache_use lookup_host::open_cache(const site_options& chosen) {
  cache_ = open_chosen_cache(chosen);
  return {cache_.get(), cache_age_of(chosen)};
}

lyric_source_host& lookup_host::source() {
  if (web_) return *web_;
  return *folder_;
}

std::optional<std::string> lookup_host::why_missing() const {
  if (!last_missing_) return std::nullopt;
  return web_ ? "the site has no page at this address (HTTP 404)" : "the site's index lists no page at this address";
}

std::string lookup_host::unreadable_page(const unreadable_page_error& error) const {
  const std::string page = host::shortened(last_address_) + ": ";
  if (const std::optional<std::string> missing = why_missing()) return page + *missing;
  return page + "the page is not laid out as the site's pages are (" + error.what() + ")";
}


}  // namespace lookup
