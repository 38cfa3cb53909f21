// What `melodara serve` was asked to do, beyond the site options it shares with the lookup.
#pragma once

#include <cstddef>
#include <string>

#include "lookup/site_options.h"

namespace serve {

struct serve_settings {
  // Where to listen: an IPv4 address or a bracketed IPv6 one, a colon and a port (0: any free
  // port, which the start-up line names).
  std::string listen = "127.0.0.1:8080";
  // A line on stderr per request; a terminal on stderr turns it on as well.
  bool log = false;
  // Worker threads, each serving one connection at a time, and the connections held at once
  // (served or waiting for a worker); a connection beyond them is answered 503 and closed.
  std::size_t threads = 64;
  std::size_t max_connections = 512;
  // Requests per second to the site, counted over every lookup that needs it.
  double site_rate = 2;
  // How long one API request may take: a lookup that would go on waiting for the site past it
  // is answered 503 with Retry-After.
  double deadline_seconds = 10;
  // How long a successful answer is kept to be given again without a lookup (0: not at all).
  double memo_seconds = 60;
  // How long a client may take to send a request's line and headers.
  double header_timeout_seconds = 10;
};

// Everything that `melodara serve` reads.
struct serve_options : lookup::site_options {
  serve_settings serve;
};

}  // namespace serve
