// One client connection of the API server, as the HTTP library reads and writes it: reads
// come from a buffer, so that the library's byte-at-a-time line reading costs no system call
// per byte; each request's line and headers are held to a size and a time; and an answer goes
// out in one write when the library is done with it, not header and body apart.
#pragma once

#include <httplib.h>

#include <chrono>
#include <cstddef>
#include <string>

namespace serve {

struct stream_limits {
  std::size_t most_head_bytes = 8192;    // request line and headers, the blank line included
  std::size_t most_body_bytes = 8192;    // what may follow them in one request
  std::chrono::milliseconds head_time{10'000};
  std::chrono::milliseconds write_time{5'000};
};

class socket_stream : public httplib::Stream {
 public:
  socket_stream(int socket, stream_limits limits);

  // Waits up to `idle` for the next request's first byte; false when none came, the client
  // closed, or `wake` (a descriptor, -1 for none) became readable first with nothing to read.
  [[nodiscard]] bool wait_for_request(std::chrono::milliseconds idle, int wake);
  // Starts counting the bytes and the time of a new request.
  void begin_request();
  // Sends what the library has written; false when the client cannot take it in time.
  [[nodiscard]] bool flush();

  // Why the last request could not be read, if it was the limits: its head was too large, or
  // took too long.
  bool head_too_large() const noexcept { return head_too_large_; }
  // Whether the request line was read whole before that.
  bool request_line_read() const noexcept { return request_line_read_; }
  bool head_timed_out() const noexcept { return head_timed_out_; }
  // Bytes written since begin_request, sent or not.
  std::size_t written() const noexcept { return written_; }

  bool is_readable() const override;
  bool is_writable() const override;
  ssize_t read(char* ptr, size_t size) override;
  ssize_t write(const char* ptr, size_t size) override;
  void get_remote_ip_and_port(std::string& ip, int& port) const override;
  void get_local_ip_and_port(std::string& ip, int& port) const override;
  socket_t socket() const override { return socket_; }

 private:
  // Fills the read buffer; false at the end of the stream, on an error or past the deadline.
  bool fill();
  // Counts `count` bytes handed to the library against the request's limits; the number that
  // may be handed out.
  std::size_t allowed(std::size_t count);

  int socket_;
  stream_limits limits_;
  std::string in_;
  std::size_t in_at_ = 0;
  std::string out_;
  std::chrono::steady_clock::time_point head_deadline_;
  std::size_t consumed_ = 0;       // of this request
  std::size_t head_end_ = 0;       // bytes of its head, once its blank line was seen; 0 before
  int blank_line_state_ = 0;       // how much of "\r\n\r\n" (or "\n\n") has just been seen
  bool request_line_read_ = false;
  bool head_too_large_ = false;
  bool head_timed_out_ = false;
  std::size_t written_ = 0;
};

}  // namespace serve
