#include "host/site_page_kind.h"

#include <cctype>

#include "host/message_text.h"

namespace host {
namespace {

// The path and query of an absolute address; the address itself when it names no origin.
std::string_view path_of(std::string_view address) {
  const std::size_t scheme = address.find("://");
  if (scheme == std::string_view::npos) return address;
  const std::size_t path = address.find('/', scheme + 3);
  return path == std::string_view::npos ? std::string_view() : address.substr(path);
}

const char* class_of(site_page_kind kind) {
  switch (kind) {
    case site_page_kind::search: return "search";
    case site_page_kind::artist: return "artist";
    case site_page_kind::lyric: return "lyric";
    case site_page_kind::karaoke: return "karaoke";
    case site_page_kind::other: break;
  }
  return "";
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

// The class attribute's value of the page's <body> tag (the first one); empty without one.
std::string_view body_class(std::string_view page) {
  std::size_t at = 0;
  while ((at = page.find("<body", at)) != std::string_view::npos) {
    const std::size_t after = at + 5;
    if (after < page.size() && (is_blank(page[after]) || page[after] == '>')) break;
    at = after;
  }
  if (at == std::string_view::npos) return {};
  const std::string_view tag = page.substr(at, page.find('>', at) - at);
  const std::size_t name = tag.find("class=");
  if (name == std::string_view::npos || name + 6 >= tag.size()) return {};
  const char quote = tag[name + 6];
  if (quote != '"' && quote != '\'') return {};
  const std::size_t end = tag.find(quote, name + 7);
  if (end == std::string_view::npos) return {};
  return tag.substr(name + 7, end - name - 7);
}

}  // namespace

site_page_kind kind_of_address(std::string_view address) {
  const std::string_view path = path_of(address);
  if (path.rfind("/search?q=", 0) == 0) return site_page_kind::search;
  if (path.rfind("/interpreti/", 0) == 0) return site_page_kind::artist;
  if (path.rfind("/texty-pisni/", 0) == 0) return site_page_kind::lyric;
  if (path.rfind("/karaoke/", 0) == 0) return site_page_kind::karaoke;
  return site_page_kind::other;
}

bool reads_as(site_page_kind kind, std::string_view page) {
  if (kind == site_page_kind::other) return true;
  const std::string_view wanted = class_of(kind);
  const std::string_view classes = body_class(page);
  for (std::size_t start = 0; start < classes.size();) {
    while (start < classes.size() && is_blank(classes[start])) ++start;
    std::size_t end = start;
    while (end < classes.size() && !is_blank(classes[end])) ++end;
    if (classes.substr(start, end - start) == wanted) return true;
    start = end;
  }
  return false;
}

std::optional<std::string> site_page_fault(std::string_view address, const std::optional<std::string>& page) {
  const site_page_kind kind = kind_of_address(address);
  const std::string named = shortened(address) + ": ";
  if (!page) {
    if (kind == site_page_kind::search) {
      return named + "the site has no search page here (HTTP 404), though it answers every search";
    }
    if (kind == site_page_kind::artist) {
      return named + "the site has no artist page here (HTTP 404), though its search lists it";
    }
    return std::nullopt;
  }
  if (reads_as(kind, *page)) return std::nullopt;
  return named + "the page is not laid out as the site's " + class_of(kind) + " pages are (HTTP 2xx)";
}

}  // namespace host
