#include "scrape/site.h"

#include <algorithm>
#include <initializer_list>

#include "panel/source_errors.h"

#include "platform/boundary.h"

namespace melodara {

void SetSiteAddress(pfc::string_base& out, std::string_view path, std::string_view rest) {
  // Written in one buffer: the string grows in small steps, and a result's address is made
  // once per item.
  char* address = out.open_buffer(SiteBaseUrl.size() + path.size() + rest.size());
  for (const std::string_view part : {SiteBaseUrl, path, rest}) {
    address = std::copy(part.begin(), part.end(), address);
  }
  out.close_buffer();
}

std::string_view DownloadSitePage(lyric_source_host& host, const char* address, pfc::string8& page) {
  static constexpr char kUserAgent[] = "Mozilla Firefox";
  platform::CallOut([&] { host.DownloadPage(page, kUserAgent, address); });
  return page.get_text();
}

void ThrowUnreadablePage() { throw unreadable_page_error(unreadable_page_message); }

}  // namespace melodara
