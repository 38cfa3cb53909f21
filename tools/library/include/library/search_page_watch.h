// Whether the search page of a track's lookup was laid out as the site's. A site in trouble
// may answer every address with a page of its own (a maintenance notice, with status 200),
// in which the component finds no result: that is a site error, not "not found", and must
// not be remembered as one. The one place that judges it for the library walk.
#pragma once

#include <optional>
#include <string>

#include "host/counted.h"
#include "panel/panel.h"

namespace library {

// Passes the pages on to `pages`, watching the first one of each lookup: the search page.
class search_page_watch : public host::counted<lyric_source_host> {
 public:
  explicit search_page_watch(lyric_source_host& pages) : pages_(pages) {}
  virtual ~search_page_watch() = default;

  void reserved_slot_3() override {}
  void reserved_slot_4() override {}
  bool DownloadPage(pfc::string_base& out, const char* user_agent, const char* address) override;

  // Watches the next page as the search page.
  void begin_lookup() { first_ = true, unlike_.reset(); }

  // "ADDRESS: the page is not laid out as the site's pages are (…)" when the search page
  // was one of another kind; none when it was the site's, or missing (said elsewhere).
  [[nodiscard]] const std::optional<std::string>& unlike_the_site() const noexcept { return unlike_; }

 private:
  lyric_source_host& pages_;
  bool first_ = true;
  std::optional<std::string> unlike_;
};

}  // namespace library
