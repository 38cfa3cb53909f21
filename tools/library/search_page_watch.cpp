#include "library/search_page_watch.h"

#include <string_view>

#include "host/message_text.h"

namespace library {
namespace {

// Every page of the site's search has its column of results, found or not.
constexpr std::string_view kResultsColumn = "<div id=\"left_column";

}  // namespace

bool search_page_watch::DownloadPage(pfc::string_base& out, const char* user_agent, const char* address) {
  const bool found = pages_.DownloadPage(out, user_agent, address);
  if (first_ && found && std::string_view(out.get_text(), out.text_length()).find(kResultsColumn) == std::string_view::npos) {
    unlike_ = host::shortened(address) + ": the page is not laid out as the site's pages are (no column of results)";
  }
  first_ = false;
  return found;
}

}  // namespace library
