#include "serve/api_server.h"

#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "serve/api_error.h"

namespace serve {
namespace {

using std::chrono::steady_clock;

constexpr char kJson[] = "application/json";

// The request being served on this thread: what the error handler and the log need to know
// of it beyond what the library tells them.
struct current_request {
  const socket_stream* stream = nullptr;
  steady_clock::time_point started;
  bool close_after = false;  // the answer ends the connection
};
thread_local current_request t_current;

// LRCLIB's names for the errors that the HTTP layer itself answers.
const char* error_name(int status) {
  switch (status) {
    case 400: return "BadRequest";
    case 404: return "NotFound";
    case 405: return "MethodNotAllowed";
    case 408: return "RequestTimeout";
    case 413: return "PayloadTooLarge";
    case 414: return "URITooLong";
    case 416: return "RangeNotSatisfiable";
    case 431: return "RequestHeaderFieldsTooLarge";
    case 503: return "ServiceUnavailable";
    default: return status >= 500 ? "UnknownError" : "BadRequest";
  }
}

const char* error_message(int status) {
  switch (status) {
    case 404: return "No such endpoint";
    case 405: return "Only GET and HEAD are offered";
    case 408: return "The request's line and headers did not arrive in time";
    case 413: return "The request's body is too large";
    case 414: return "The request line is longer than 8 KB";
    case 431: return "The request's line and headers are larger than 8 KB";
    case 503: return "The server holds as many connections as it may; try again later";
    default: return status >= 500 ? "Something went wrong while answering" : "The request is malformed";
  }
}

// A whole answer written without the library, for a connection that the library never got to
// parse a request from, or that is refused. It closes the connection.
std::string closing_answer(int status, const char* reason) {
  const std::string body = error_body(status, error_name(status), error_message(status));
  return "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\nContent-Type: application/json\r\n" +
         (status == 503 ? "Retry-After: 1\r\n" : "") + "Connection: close\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Why a request whose head could not be read failed, when it was our limits; 0 otherwise.
int head_failure(const socket_stream& stream) {
  if (stream.head_too_large()) return stream.request_line_read() ? 431 : 414;
  if (stream.head_timed_out()) return 408;
  return 0;
}

const char* reason_of(int status) {
  switch (status) {
    case 408: return "Request Timeout";
    case 414: return "URI Too Long";
    case 431: return "Request Header Fields Too Large";
    default: return "Service Unavailable";
  }
}

// A method name that the library does not know (it refuses the request line as malformed):
// as refused as any other method but GET and HEAD.
bool is_unknown_method(const std::string& method) {
  static const char* const kKnown[] = {"GET", "HEAD", "POST", "PUT", "DELETE", "CONNECT", "OPTIONS", "TRACE", "PATCH", "PRI"};
  if (method.empty() || method.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") != std::string::npos) return false;
  for (const char* known : kKnown) {
    if (method == known) return false;
  }
  return true;
}

void close_socket(int socket) {
  ::shutdown(socket, SHUT_RDWR);
  ::close(socket);
}

}  // namespace

api_server::api_server(lyrics_api& api, server_limits limits, request_log* log)
    : api_(api), limits_(limits), log_(log), wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  if (wake_ < 0) throw std::runtime_error(std::string("cannot make an eventfd: ") + std::strerror(errno));
  new_task_queue = [this] {
    auto* pool = new connection_pool(limits_.threads, limits_.most_connections);
    pool_ = pool;
    return pool;
  };
  // The library's default also sets SO_REUSEPORT, with which a second server on the same port
  // would share its clients instead of being refused: only a quick restart is allowed here.
  set_socket_options([](socket_t listening) {
    const int yes = 1;
    ::setsockopt(listening, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
  });
  set_keep_alive_max_count(limits_.most_requests_per_connection);
  set_keep_alive_timeout(static_cast<time_t>(limits_.keep_alive_idle.count() / 1000));
  set_payload_max_length(limits_.stream.most_body_bytes);
  set_default_headers({{"Access-Control-Allow-Origin", "*"}});
  Get(".*", [this](const httplib::Request& request, httplib::Response& response) { answer(request, response); });
  // Before the library reads a body: a refused request's body is never read, and its connection
  // is closed after the answer, since what follows it on the connection is unknown.
  set_pre_routing_handler([](const httplib::Request& request, httplib::Response& response) {
    if (request.method == "GET" || request.method == "HEAD") return HandlerResponse::Unhandled;
    response.status = 405;
    response.set_header("Allow", "GET, HEAD");
    response.set_header("Connection", "close");
    response.set_content(error_body(405, error_name(405), error_message(405)), kJson);
    t_current.close_after = true;
    return HandlerResponse::Handled;
  });
  // The errors that the library answers itself: a request it could not read or frame. What
  // follows such a request on the connection cannot be trusted, so the answer closes it.
  set_error_handler(HandlerWithResponse([](const httplib::Request& request, httplib::Response& response) {
    if (!response.body.empty()) return HandlerResponse::Unhandled;
    if (response.status == 400 && t_current.stream != nullptr && head_failure(*t_current.stream) != 0) {
      response.status = head_failure(*t_current.stream);
    } else if (response.status == 400 && is_unknown_method(request.method)) {
      response.status = 405;
      response.set_header("Allow", "GET, HEAD");
    }
    response.set_header("Connection", "close");
    response.set_content(error_body(response.status, error_name(response.status), error_message(response.status)),
                         kJson);
    t_current.close_after = true;
    return HandlerResponse::Handled;
  }));
  set_exception_handler([](const httplib::Request&, httplib::Response& response, std::exception_ptr) {
    response.status = 500;
    response.set_content(error_body(500, error_name(500), error_message(500)), kJson);
  });
  if (log_ != nullptr) {
    set_logger([this](const httplib::Request& request, const httplib::Response& response) {
      log_->write(request.remote_addr, request.method, request.target, response.status, response.body.size(),
                  steady_clock::now() - t_current.started);
    });
  }
}

api_server::~api_server() { ::close(wake_); }

int api_server::listen_on(const std::string& host, int port) {
  const int bound = port == 0 ? bind_to_any_port(host) : (bind_to_port(host, port) ? port : -1);
  if (bound < 0) {
    throw std::runtime_error("cannot listen on " + host + " port " + std::to_string(port) + ": " +
                             std::strerror(errno));
  }
  // The library's backlog is a handful of connections: clients that connect together would wait
  // for the kernel to retry them, a second or more.
  ::listen(svr_sock_, SOMAXCONN);
  return bound;
}

void api_server::serve() { listen_after_bind(); }

void api_server::stop_serving() {
  stopping_ = true;
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = ::write(wake_, &one, sizeof(one));
  stop();
}

void api_server::answer(const httplib::Request& request, httplib::Response& response) {
  const api_answer answered = api_.answer(request.target);
  response.status = answered.status;
  response.set_content(answered.body, kJson);
  if (answered.retry_after_seconds) response.set_header("Retry-After", std::to_string(*answered.retry_after_seconds));
}

bool api_server::process_and_close_socket(socket_t sock) {
  if (connection_pool::refusing()) {
    const std::string refusal = closing_answer(503, reason_of(503));
    [[maybe_unused]] const ssize_t sent = ::send(sock, refusal.data(), refusal.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  } else {
    serve_connection(sock);
  }
  close_socket(sock);
  return true;
}

bool api_server::wait_for_next_request(socket_stream& stream, bool first) {
  // Idle connections are watched in short slices, so that one that only holds a worker while
  // other connections wait for one lets it go.
  constexpr std::chrono::milliseconds kSlice{100};
  const steady_clock::time_point give_up = steady_clock::now() + limits_.keep_alive_idle;
  while (true) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(give_up - steady_clock::now());
    if (stream.wait_for_request(std::min(kSlice, std::max(left, std::chrono::milliseconds(0))), wake_)) return true;
    if (stopping_ || steady_clock::now() >= give_up) return false;
    const connection_pool* pool = pool_;
    if (!first && pool != nullptr && pool->others_waiting()) return false;
  }
}

void api_server::serve_connection(int socket) {
  socket_stream stream(socket, limits_.stream);
  for (std::size_t served = 0; served < limits_.most_requests_per_connection; ++served) {
    if (!wait_for_next_request(stream, served == 0)) return;
    stream.begin_request();
    t_current = {&stream, steady_clock::now()};
    const connection_pool* pool = pool_;
    const bool last = stopping_ || served + 1 == limits_.most_requests_per_connection ||
                      (pool != nullptr && pool->others_waiting());
    bool closed_by_client = false;
    const bool read = process_request(stream, last, closed_by_client, nullptr);
    const bool close_after = t_current.close_after;
    t_current = {};
    if (!read && stream.written() == 0) {
      const int status = head_failure(stream);
      if (status != 0) {
        const std::string failure = closing_answer(status, reason_of(status));
        [[maybe_unused]] const ssize_t written = stream.write(failure.data(), failure.size());
      }
    }
    if (!stream.flush() || !read || closed_by_client || close_after || last) return;
  }
}

}  // namespace serve
