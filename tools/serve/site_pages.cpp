#include "serve/site_pages.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include "host/host_string.h"
#include "host/site_address.h"
#include "host/site_directory.h"
#include "host/site_page_kind.h"
#include "serve/api_error.h"
#include "lookup/cache_location.h"
#include "lookup/install_paths.h"
#include "lookup/lookup_host.h"

namespace serve {
namespace {

int seconds_until(deadline_clock::time_point when) {
  const auto wait = std::chrono::duration<double>(when - deadline_clock::now()).count();
  return std::max(1, static_cast<int>(std::ceil(wait)));
}

}  // namespace

bool lookup_page_host::DownloadPage(pfc::string_base& out, const char* user_agent, const char* address) {
  const std::optional<std::string> page = page_at(address, user_agent);
  if (!page) return false;
  out.set_text(page->data(), page->size());
  return true;
}

deadline_clock::time_point lookup_page_host::before_request(const std::string&) {
  const deadline_clock::time_point now = deadline_clock::now();
  if (now >= bounds_.limit || site_.stopping_) throw site_timeout();
  // While its request waits, a lookup takes no slot that the request could not use: the
  // request is told when the site has room (503). Once its request has been answered, the
  // lookup goes on within its own limit.
  const deadline_clock::time_point wanted_by = now < bounds_.deadline ? bounds_.deadline : bounds_.limit;
  const std::optional<deadline_clock::time_point> slot = site_.limiter_.reserve(wanted_by);
  if (!slot) {
    const deadline_clock::time_point latest = bounds_.latest_slot->load();
    const bool own_pace_alone = latest != deadline_clock::time_point{} && site_.limiter_.latest_was(latest);
    if (!site_.cache_ && own_pace_alone) throw site_requests_beyond_deadline();
    throw site_busy(seconds_until(site_.limiter_.next_free()));
  }
  bounds_.latest_slot->store(*slot);
  std::this_thread::sleep_until(*slot);
  return bounds_.limit;
}

std::optional<std::string> lookup_page_host::page_at(const std::string& address, const std::string& user_agent) {
  if (origin_ == page_origin::cache_only) return kept_page(address);
  if (site_.directory_) return (*site_.directory_)(address);
  const auto shared = site_.downloads_.run(
      address, bounds_.limit, [&] { return download(address, user_agent); }, site_timeout);
  return *shared;
}

std::string lookup_page_host::kept_page(const std::string& address) {
  // A directory is read as it is, with no cache in front of it.
  if (!site_.cache_) throw track_not_found();
  const std::optional<host::web_origin> fetched_from = host::origin_of(site_.fetch_base_);
  std::optional<host::cached_page> kept = site_.cache_->find(host::with_origin(address, *fetched_from));
  if (!kept) throw track_not_found();
  return std::move(kept->body);
}

std::optional<std::string> lookup_page_host::download(const std::string& address, const std::string& user_agent) {
  if (!web_) {
    web_.emplace(lookup::kSiteBaseUrl, site_.fetch_base_, site_.limits_, nullptr, site_.cache_use_);
    web_->set_gate(this);
  }
  host::text_string page;
  std::optional<std::string> got;
  const deadline_clock::time_point started = deadline_clock::now();
  try {
    if (web_->DownloadPage(page, user_agent.c_str(), address.c_str())) got = page.str();
  } catch (const host::site_busy_error&) {
    throw;
  } catch (const host::download_error&) {
    const deadline_clock::time_point now = deadline_clock::now();
    // Whatever the download was doing when the lookup's limit came, the limit is the cause.
    if (now + kDeadlineSlack >= bounds_.limit) throw site_timeout();
    // A page that had no answer in its own time (--timeout) by the time its request's deadline
    // had passed: the site did not answer in the request's time, for every request that waits
    // for this lookup, as a hanging site never does. A time-out before the deadline, or an
    // error of the site, is the page's.
    const bool timed_out = now - started + kDeadlineSlack >= site_.limits_.total_timeout;
    if (timed_out && now + kDeadlineSlack >= bounds_.deadline) throw site_timeout();
    throw;
  }
  if (host::site_page_fault(address, got)) {
    // The message names the address that was fetched: a mirror's, when --site names one.
    const std::string fetched = host::with_origin(address, *host::origin_of(site_.fetch_base_));
    throw host::download_error(*host::site_page_fault(fetched, got));
  }
  return got;
}

site_pages::site_pages(const lookup::site_options& chosen, double site_rate)
    : fetch_base_(lookup::web_base_of(chosen)), limits_(lookup::limits_from(chosen, std::nullopt)), limiter_(site_rate) {
  if (!fetch_base_.empty()) {
    cache_ = lookup::open_chosen_cache(chosen);
    cache_use_ = {cache_.get(), lookup::cache_age_of(chosen)};
  } else {
    directory_ = host::pages_from_site_directory(chosen.site.empty() ? lookup::default_site_directory() : chosen.site,
                                                 lookup::kSiteBaseUrl);
  }
}

std::optional<std::string> site_pages::cache_file() const {
  if (!cache_) return std::nullopt;
  return cache_->file();
}

std::unique_ptr<lookup_page_host> site_pages::host_for(const request_bounds& bounds, page_origin origin) {
  return std::make_unique<lookup_page_host>(*this, bounds, origin);
}

}  // namespace serve
