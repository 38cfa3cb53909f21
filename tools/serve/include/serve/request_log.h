// One line on stderr per request that the API server answers:
//   127.0.0.1 "GET /api/get?artist_name=...&track_name=..." 200 812 B 3.1 ms
// Bytes of the target that are not printable ASCII are written as \xHH, so that a request
// cannot drive the terminal or forge a line.
#pragma once

#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>

namespace serve {

// `text` with every byte outside printable ASCII, and the backslash and the double quote,
// written as \xHH.
[[nodiscard]] std::string escaped_for_log(std::string_view text);

class request_log {
 public:
  explicit request_log(std::FILE* to) : to_(to) {}

  void write(std::string_view client, std::string_view method, std::string_view target, int status,
             std::size_t body_bytes, std::chrono::steady_clock::duration took);

 private:
  std::FILE* to_;
  std::mutex mutex_;
};

}  // namespace serve
