#include "http/request_head.h"

#include <algorithm>
#include <string>

namespace http {
namespace {

bool same_name(std::string_view name, std::string_view wanted) {
  return name.size() == wanted.size() && std::equal(name.begin(), name.end(), wanted.begin(), [](char a, char b) {
           return (a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a) == b;
         });
}

std::string_view trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// One line of the head without its line end (CR LF or a bare LF).
std::string_view without_line_end(std::string_view line) {
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

}  // namespace

std::optional<std::size_t> head_end(std::string_view received) {
  // The first empty line: a line end right after another one (or at the start, which the
  // caller skips before, as RFC 9112 allows for blank lines before a request).
  for (std::size_t at = received.find('\n'); at != std::string_view::npos; at = received.find('\n', at + 1)) {
    const std::size_t next = at + 1;
    if (next < received.size() && received[next] == '\n') return next + 1;
    if (next + 1 < received.size() && received[next] == '\r' && received[next + 1] == '\n') return next + 2;
  }
  return std::nullopt;
}

std::optional<std::string_view> head_refusal(std::string_view head) {
  std::size_t at = head.find('\n');
  if (at == std::string_view::npos) return "the request line does not end";
  const std::string_view request_line = without_line_end(head.substr(0, at + 1));
  const std::string_view method = request_line.substr(0, request_line.find(' '));
  const bool http_1_0 = request_line.size() >= 8 && request_line.substr(request_line.size() - 8) == "HTTP/1.0";
  int hosts = 0;
  std::optional<std::string_view> content_length;
  bool transfer_encoding = false;
  for (std::size_t start = at + 1; start < head.size();) {
    const std::size_t end = std::min(head.find('\n', start), head.size() - 1);
    const std::string_view raw = head.substr(start, end - start + 1);
    const std::string_view line = without_line_end(raw);
    start = end + 1;
    if (line.empty()) break;
    if (line.front() == ' ' || line.front() == '\t') return "a header line is folded (obs-fold)";
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0) return "a header line has no name and colon";
    const std::string_view name = line.substr(0, colon);
    if (name.find_first_of(" \t") != std::string_view::npos) return "a header's name is followed by a blank";
    const std::string_view value = line.substr(colon + 1);
    for (const char c : value) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte == '\0') return "a header's value holds a NUL";
      if (byte == '\r') return "a header's value holds a CR";
      if ((byte < 0x20 && byte != '\t') || byte == 0x7F) return "a header's value holds a control character";
    }
    if (same_name(name, "host")) ++hosts;
    if (same_name(name, "transfer-encoding")) transfer_encoding = true;
    if (same_name(name, "content-length")) {
      const std::string_view length = trimmed(value);
      if (length.empty() || length.find_first_not_of("0123456789") != std::string_view::npos) {
        return "Content-Length is not a number";
      }
      if (content_length && *content_length != length) return "Content-Length is given twice with different values";
      content_length = length;
    }
  }
  if (hosts > 1) return "Host is given more than once";
  if (hosts == 0 && !http_1_0) return "Host is missing";
  if (transfer_encoding && (method == "GET" || method == "HEAD")) return "a GET or HEAD has a Transfer-Encoding";
  if (transfer_encoding && content_length) return "Transfer-Encoding and Content-Length are both given";
  return std::nullopt;
}

int oversized_head_status(std::string_view received) {
  return received.substr(0, kMostHeadBytes).find('\n') == std::string_view::npos ? 414 : 431;
}

}  // namespace http
