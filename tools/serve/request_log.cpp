/*
 * Writes one access-log line per request: client, method and target, escaped and quoted, then
 * status, body bytes and time in milliseconds. The mutex keeps lines from concurrent requests
 * whole.
 */
#include "serve/request_log.h"

#include <cinttypes>

namespace serve {

std::string escaped_for_log(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Printable ASCII passes except backslash and quote, so a logged line stays one line and its
    // quotes stay balanced. For example, a newline byte becomes \x0A.
    if (byte >= 0x20 && byte < 0x7F && c != '\\' && c != '"') {
      out += c;
    } else {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    }
  }
  return out;
}

void request_log::write(std::string_view client, std::string_view method, std::string_view target, int status,
                        std::size_t body_bytes, std::chrono::steady_clock::duration took) {
  const double milliseconds = std::chrono::duration<double, std::milli>(took).count();
  char tail[96];
  std::snprintf(tail, sizeof(tail), "\" %d %zu B %.1f ms\n", status, body_bytes, milliseconds);
  const std::string line =
      escaped_for_log(client) + " \"" + escaped_for_log(method) + " " + escaped_for_log(target) + tail;
  const std::lock_guard<std::mutex> lock(mutex_);
  std::fwrite(line.data(), 1, line.size(), to_);
  std::fflush(to_);
}

}  // namespace serve
