#include "scrape/site.h"

#include "panel/source_errors.h"

namespace melodara {

std::string_view DownloadSitePage(lyric_source_host& host, const char* address, pfc::string8& page) {
  static constexpr char kUserAgent[] = "Mozilla Firefox";
  host.DownloadPage(page, kUserAgent, address);
  return page.get_text();
}

void ThrowUnreadablePage() { throw unreadable_page_error(unreadable_page_message); }

}  // namespace melodara
