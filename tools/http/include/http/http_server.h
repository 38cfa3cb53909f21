// The HTTP side of `melodara serve`: HTTP/1.1 over Boost.Beast and Boost.Asio. A few event-loop
// threads hold every connection, so that an idle or slow client costs no thread; lookups run
// on a bounded pool and are answered back on their connection's loop. Each request's line
// and headers are checked as RFC 9112 asks and held to 8 KB and a time; keep-alive carries up
// to a number of requests, answered in order; every answer, refusals included, is in LRCLIB's
// error shape, carries the CORS header and is logged.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

#include "http/api_handler.h"
#include "http/request_log.h"
#include "http/stop_signals.h"

namespace http {

struct server_limits {
  std::size_t event_threads = 2;    // threads that hold the connections
  std::size_t lookup_threads = 16;  // threads that run lookups that the memo cannot answer
  std::size_t most_connections = 512;
  std::size_t most_body_bytes = 8192;             // a body is read and dropped up to this
  std::chrono::milliseconds head_time{10'000};    // for a request's line, headers and body
  std::chrono::milliseconds write_time{5'000};    // for writing an answer
  std::chrono::milliseconds keep_alive_idle{5'000};
  std::size_t most_requests_per_connection = 1000;
  // After SIGTERM or SIGINT, how long the requests in flight may take to be answered.
  std::chrono::milliseconds grace{15'000};
};

class http_server {
 public:
  // `log` may be null: then only the server's own lines are written, to stderr. `api` and
  // `log` must outlive the server.
  http_server(api_handler& api, server_limits limits, request_log* log);
  ~http_server();
  http_server(const http_server&) = delete;
  http_server& operator=(const http_server&) = delete;

  // Listens on `host` (an IPv4 or IPv6 address) and `port` (0: any free one); returns the port.
  // Raises std::runtime_error with the system's reason when it cannot.
  int listen_on(const std::string& host, int port);
  // Serves until SIGINT or SIGTERM comes through `signals` (SIGHUP is taken and changes
  // nothing), then stops accepting, ends idle and half-sent requests, and returns once the
  // requests in flight are answered or the grace period is over. Returns the time the stop
  // began, from which the grace period counts.
  std::chrono::steady_clock::time_point serve(const stop_signals& signals);

  struct state;

 private:
  std::shared_ptr<state> state_;
};

}  // namespace http
