// One line on stderr per answer that the API server gives, refusals included:
//   127.0.0.1 "GET /api/get?artist_name=...&track_name=..." 200 812 B 3.1 ms
// Bytes of the client's text that are not printable ASCII are written as \xHH, so that a
// request cannot drive the terminal or forge a line.
//
// No answer waits for the log: lines go into a bounded queue that one thread writes. While
// the output does not take them (a full pipe that nobody reads, a terminal stopped with
// Ctrl-S), lines beyond the queue are dropped and counted, and the count is written once the
// output takes lines again.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace http {

// `text` with every byte outside printable ASCII, and the backslash and the double quote,
// written as \xHH.
[[nodiscard]] std::string escaped_for_log(std::string_view text);

class request_log {
 public:
  // Writes to descriptor `to`, keeping at most `most_waiting` lines waiting.
  explicit request_log(int to, std::size_t most_waiting = 1024);
  // Waits up to a second for the waiting lines to be written; a writer that is stuck on its
  // output is left behind (it ends with the process).
  ~request_log();
  request_log(const request_log&) = delete;
  request_log& operator=(const request_log&) = delete;

  // A line for one answer; never waits for the output.
  void write(std::string_view client, std::string_view method, std::string_view target, int status,
             std::size_t body_bytes, std::chrono::steady_clock::duration took);
  // A line of the server's own ("melodara: ..."), the line end included; never waits.
  void say(std::string line);
  // Waits up to `most` for the waiting lines to be written, for a process that is about to
  // end without its destructors.
  void drain(std::chrono::milliseconds most);

 private:
  struct queue;
  std::shared_ptr<queue> queue_;
};

}  // namespace http
