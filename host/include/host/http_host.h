// The panel's host object for pages over HTTP: the site itself, or a mirror of it that
// serves the same paths. It fetches only the site's own addresses.
#pragma once

#include <string>

#include "host/cached_fetch.h"
#include "host/counted.h"
#include "host/http_fetcher.h"
#include "host/site_address.h"
#include "panel/panel.h"

namespace host {

class http_host : public counted<lyric_source_host> {
 public:
  // Serves the pages of the site whose base address is `site_base` (as the component builds
  // its addresses), fetching them from `fetch_base`: the same base, or a mirror's, whose
  // scheme and host then take the place of the site's in every address. Both are bare
  // origins ("https://www.example.com", "http://127.0.0.1:8080"); raises
  // std::invalid_argument otherwise. Pages are kept in `cache` by the address fetched (the
  // mirror's where there is one).
  http_host(const std::string& site_base, const std::string& fetch_base, http_limits limits,
            download_observer* observer = nullptr, page_cache_use cache = {});
  virtual ~http_host() = default;

  void reserved_slot_3() override {}
  void reserved_slot_4() override {}
  // Fills `out` in one call with the whole page; leaves it empty for a page that the server
  // does not have (404). An address that is neither on the site nor on the mirror, or that is
  // no well-formed address, is refused with a download_error and never fetched; download
  // errors pass to the caller unchanged.
  bool DownloadPage(pfc::string_base& out, const char* user_agent, const char* address) override;

  // See http_fetcher::set_command_budget.
  void set_command_budget(const time_budget& budget) { fetcher_.set_command_budget(budget); }

  // Asks `gate` (null: none) before every request to the site; see http_fetcher::set_gate.
  void set_gate(request_gate* gate) noexcept { fetcher_.set_gate(gate); }

 private:
  web_origin site_;
  web_origin fetch_from_;
  http_fetcher fetcher_;
  page_cache_use cache_;
};

}  // namespace host
