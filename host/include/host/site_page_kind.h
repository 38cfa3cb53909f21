// Which of the site's pages an address names, and whether what a server sent for it is that
// page: the lookup layer's word on "the site answered, but not with its page". A search page
// that the server does not have (the site answers every search), or a page that is not laid
// out as the site's pages of its kind (a maintenance page sent with 200), is a fault of the
// site, never "nothing found"; and only a page that reads as its kind is worth keeping.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace host {

enum class site_page_kind { search, artist, lyric, karaoke, other };

// The kind by the address's path: /search?q=, /interpreti/, /texty-pisni/, /karaoke/; any
// other address (of the site or of a mirror) is `other`.
[[nodiscard]] site_page_kind kind_of_address(std::string_view address);

// True when `page` is laid out as the site's pages of `kind` are: its <body> carries the
// kind's class ("search", "artist", "lyric", "karaoke"). Always true for `other`.
[[nodiscard]] bool reads_as(site_page_kind kind, std::string_view page);

// Why what the server gave for `address` is a fault of the site rather than an answer, or
// nothing when it is an answer. `page` is the page, or nothing when the server had none
// (404 or 410): that is a fault for a search page, which the site always has, and for an
// artist page, which its search lists; a lyric that is gone is only not found. The message
// names the page and the status:
//   "https://…/search?q=X: the site has no search page here (HTTP 404), though it answers every search"
//   "https://…/interpreti/x: the page is not laid out as the site's artist pages are (HTTP 2xx)"
[[nodiscard]] std::optional<std::string> site_page_fault(std::string_view address,
                                                         const std::optional<std::string>& page);

}  // namespace host
