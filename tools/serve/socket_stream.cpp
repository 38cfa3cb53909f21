/*
 * Adapts a connected socket into a byte stream for an HTTP server, with a buffered read side and
 * write side. Reads go through fill() into in_, and allowed() meters every byte of a request. It
 * finds the end of the head at a blank line and caps the head and body sizes. begin_request()
 * resets those counters and the head deadline, which bounds every fill() and is_readable() wait.
 * Writes gather in out_ and are sent by flush() once 64 KiB collect or when flush() is called.
 */
#include "serve/socket_stream.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

namespace serve {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

constexpr std::size_t kReadChunk = 16384;
// Bytes of an answer kept before they go out, so that large answers are sent while written.
constexpr std::size_t kWriteChunk = 65536;

// Clamped so that a passed deadline gives 0, which makes poll return at once, and so the int cast
// cannot overflow.
int milliseconds_until(steady_clock::time_point when) {
  const auto left = std::chrono::duration_cast<milliseconds>(when - steady_clock::now()).count();
  return static_cast<int>(std::clamp<long long>(left, 0, 24LL * 3600 * 1000));
}

// Any family other than AF_INET6 is read as IPv4. If inet_ntop fails, ip is left empty.
void address_text(const sockaddr_storage& address, std::string& ip, int& port) {
  char text[INET6_ADDRSTRLEN] = "";
  if (address.ss_family == AF_INET6) {
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
    ::inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof(text));
    port = ntohs(v6.sin6_port);
  } else {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
    ::inet_ntop(AF_INET, &v4.sin_addr, text, sizeof(text));
    port = ntohs(v4.sin_port);
  }
  ip = text;
}

}  // namespace

// Starts the first request's head deadline.
socket_stream::socket_stream(int socket, stream_limits limits) : socket_(socket), limits_(limits) {
  begin_request();
}

// Bytes left in in_, such as a pipelined next request, count as ready without polling. A negative
// `wake` skips watching it. A timeout, or only `wake` firing, gives false. Hang-up and error count
// as ready, so the next read sees the close.
bool socket_stream::wait_for_request(milliseconds idle, int wake) {
  if (in_at_ < in_.size()) return true;
  pollfd watched[2] = {{socket_, POLLIN, 0}, {wake, POLLIN, 0}};
  const int ready = ::poll(watched, wake >= 0 ? 2 : 1, static_cast<int>(idle.count()));
  return ready > 0 && (watched[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

// in_ and in_at_ are kept, so bytes already received for this request still count.
void socket_stream::begin_request() {
  head_deadline_ = steady_clock::now() + limits_.head_time;
  consumed_ = 0;
  head_end_ = 0;
  blank_line_state_ = 0;
  request_line_read_ = false;
  head_too_large_ = false;
  head_timed_out_ = false;
  written_ = 0;
}

bool socket_stream::fill() {
  pollfd watched{socket_, POLLIN, 0};
  const int ready = ::poll(&watched, 1, milliseconds_until(head_deadline_));
  // head_timed_out_ separates a deadline expiry from a closed or failed socket.
  if (ready == 0) head_timed_out_ = true;
  if (ready <= 0) return false;
  in_.resize(kReadChunk);
  ssize_t received = 0;
  do {
    received = ::recv(socket_, in_.data(), in_.size(), 0);
  } while (received < 0 && errno == EINTR);
  in_.resize(received > 0 ? static_cast<std::size_t>(received) : 0);
  in_at_ = 0;
  return received > 0;
}

// Until the head ends, bytes are scanned one by one. State 1 follows '\n' and 2 follows "\n\r",
// and a '\n' in either state ends the head. For "\r\n\r\n": '\r' gives 0, '\n' gives 1, '\r' gives
// 2, and the last '\n' ends the head. After that, the body is capped at most_body_bytes counted
// from head_end_.
std::size_t socket_stream::allowed(std::size_t count) {
  if (head_end_ != 0) {
    // The min keeps the subtraction from wrapping once the body allowance is used up.
    const std::size_t body_left = limits_.most_body_bytes - std::min(limits_.most_body_bytes, consumed_ - head_end_);
    count = std::min(count, body_left);
    consumed_ += count;
    return count;
  }
  for (std::size_t i = 0; i < count; ++i) {
    // Stops at the cap and returns the bytes accepted so far. The next call returns 0, so read()
    // gives -1.
    if (consumed_ == limits_.most_head_bytes) {
      head_too_large_ = true;
      return i;
    }
    ++consumed_;
    const char byte = in_[in_at_ + i];
    if (byte == '\n') request_line_read_ = true;
    if (byte == '\n' && blank_line_state_ != 0) {
      head_end_ = consumed_;
      return i + 1;
    }
    blank_line_state_ = byte == '\n' ? 1 : (byte == '\r' && blank_line_state_ == 1 ? 2 : 0);
  }
  return count;
}

ssize_t socket_stream::read(char* ptr, size_t size) {
  if (in_at_ == in_.size() && !fill()) return -1;
  const std::size_t count = allowed(std::min(size, in_.size() - in_at_));
  // -1 stands for a closed socket, a timeout and an exhausted limit alike.
  if (count == 0) return -1;
  std::copy_n(in_.data() + in_at_, count, ptr);
  in_at_ += count;
  return static_cast<ssize_t>(count);
}

bool socket_stream::is_readable() const {
  if (in_at_ < in_.size()) return true;
  pollfd watched{socket_, POLLIN, 0};
  return ::poll(&watched, 1, milliseconds_until(head_deadline_)) > 0;
}

// Always true because write() only buffers; sending happens in flush().
bool socket_stream::is_writable() const { return true; }

ssize_t socket_stream::write(const char* ptr, size_t size) {
  out_.append(ptr, size);
  // written_ counts every answer byte since begin_request(), whether or not it has been sent.
  written_ += size;
  if (out_.size() >= kWriteChunk && !flush()) return -1;
  return static_cast<ssize_t>(size);
}

bool socket_stream::flush() {
  std::size_t sent = 0;
  const steady_clock::time_point deadline = steady_clock::now() + limits_.write_time;
  while (sent < out_.size()) {
    // MSG_NOSIGNAL suppresses SIGPIPE, and MSG_DONTWAIT lets poll do all waiting, bounded by
    // write_time for the whole flush.
    const ssize_t count = ::send(socket_, out_.data() + sent, out_.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (count > 0) {
      sent += static_cast<std::size_t>(count);
      continue;
    }
    if (count < 0 && errno == EINTR) continue;
    if (count < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
    pollfd watched{socket_, POLLOUT, 0};
    // On timeout or error, the unsent bytes stay in out_.
    if (::poll(&watched, 1, milliseconds_until(deadline)) <= 0) return false;
  }
  out_.clear();
  return true;
}

void socket_stream::get_remote_ip_and_port(std::string& ip, int& port) const {
  sockaddr_storage address{};
  socklen_t length = sizeof(address);
  // If the lookup fails, ip and port keep their previous values.
  if (::getpeername(socket_, reinterpret_cast<sockaddr*>(&address), &length) == 0) address_text(address, ip, port);
}

void socket_stream::get_local_ip_and_port(std::string& ip, int& port) const {
  sockaddr_storage address{};
  socklen_t length = sizeof(address);
  if (::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) == 0) address_text(address, ip, port);
}

}  // namespace serve
