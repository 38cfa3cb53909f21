// The HTTP side of `melodara serve`: HTTP/1.1 with keep-alive over cpp-httplib, which parses
// requests and writes answers, with our own limits around it: a bounded pool of workers and
// connections, requests' heads held to 8 KB and to a time, GET and HEAD only, every error in
// LRCLIB's shape, and a stop that lets the requests in flight finish.
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>

#include "serve/connection_pool.h"
#include "serve/lyrics_api.h"
#include "serve/request_log.h"
#include "serve/socket_stream.h"

namespace serve {

struct server_limits {
  std::size_t threads = 64;
  std::size_t most_connections = 512;
  stream_limits stream;
  // How long a kept-alive connection may sit idle, and how many requests it may carry.
  std::chrono::milliseconds keep_alive_idle{5'000};
  std::size_t most_requests_per_connection = 1000;
};

class api_server : private httplib::Server {
 public:
  // `log` may be null. `api` and `log` must outlive the server.
  api_server(lyrics_api& api, server_limits limits, request_log* log);
  ~api_server() override;
  api_server(const api_server&) = delete;
  api_server& operator=(const api_server&) = delete;

  // Listens on `host` (an IPv4 or IPv6 address) and `port` (0: any free one); returns the port.
  // Raises std::runtime_error with the system's reason when it cannot.
  int listen_on(const std::string& host, int port);
  // Serves until stop_serving, and until the requests in flight then are answered.
  void serve();
  // Stops accepting, ends idle connections, and lets serve() return once the requests in
  // flight are answered. Safe to call from another thread, more than once.
  void stop_serving();

 private:
  bool process_and_close_socket(socket_t sock) override;
  void serve_connection(int socket);
  // Waits for the connection's next request; false when it should end instead: idle too long,
  // the server stopping, or (after its first request) other connections waiting for a worker.
  bool wait_for_next_request(socket_stream& stream, bool first);
  void answer(const httplib::Request& request, httplib::Response& response);

  lyrics_api& api_;
  server_limits limits_;
  request_log* log_;
  std::atomic<connection_pool*> pool_{nullptr};
  std::atomic<bool> stopping_{false};
  int wake_ = -1;  // an eventfd that becomes readable when the server stops
};

}  // namespace serve
