// A server on 127.0.0.1 that answers every request with the same bytes, whatever was asked,
// and closes the connection: for answers that no HTTP library would send (no status line,
// a header line of 200 kB, an interim answer and nothing after it).
#pragma once

#include <atomic>
#include <string>
#include <thread>

class raw_server {
 public:
  explicit raw_server(std::string answer);
  ~raw_server();
  raw_server(const raw_server&) = delete;
  raw_server& operator=(const raw_server&) = delete;

  // "http://127.0.0.1:PORT"
  std::string base() const;

 private:
  void serve();

  std::string answer_;
  int listening_ = -1;
  int port_ = -1;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};
