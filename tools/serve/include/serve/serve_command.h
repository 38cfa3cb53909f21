// `melodara serve`: the lyrics of the site in LRCLIB's API, over HTTP.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "serve/serve_settings.h"

namespace serve {

struct listen_address {
  std::string host;  // without brackets
  int port = 0;
};

// "127.0.0.1:8080", "[::1]:8080", "0.0.0.0:0"; nothing for anything else. The host is not
// resolved here.
[[nodiscard]] std::optional<listen_address> parse_listen_address(std::string_view text);

// What is wrong with `text` as a --listen address, for the message; nothing when it is an
// ADDRESS:PORT whose address is an IPv4 or IPv6 address.
[[nodiscard]] std::optional<std::string> listen_address_problem(std::string_view text);

// Serves until SIGINT or SIGTERM, lets the requests in flight finish, and returns 0. Raises
// std::runtime_error when the module, the site or the address cannot be used.
int run_serve(const serve_options& chosen);

}  // namespace serve
