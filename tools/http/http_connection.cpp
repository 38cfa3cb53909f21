#include "http/http_connection.h"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>

#include <string_view>

#include "http/request_head.h"

namespace http {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace beast_http = beast::http;
using boost::system::error_code;

// What a connection may hold of a request that is not read yet: its head, and as much again
// of what follows it (a body, or pipelined requests).
constexpr std::size_t kMostBuffered = 2 * kMostHeadBytes;
// How long a closing connection reads and drops what its client still sends.
constexpr std::chrono::seconds kLinger{1};

std::string_view text_of(const beast::flat_buffer& buffer) {
  return {static_cast<const char*>(buffer.data().data()), buffer.size()};
}

// The request line's method and target as sent, for the log of a request refused before the
// parser saw it.
std::pair<std::string, std::string> method_and_target(std::string_view received) {
  const std::string_view line = received.substr(0, received.find_first_of("\r\n"));
  const std::size_t blank = line.find(' ');
  if (blank == std::string_view::npos) return {std::string(line.substr(0, 32)), ""};
  const std::string_view rest = line.substr(blank + 1);
  return {std::string(line.substr(0, blank)), std::string(rest.substr(0, rest.rfind(' ')))};
}

bool starts_with_folded(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// The path and query of a target in origin form ("/api/get?...") or absolute form
// ("http://host/api/get?..."), as RFC 9112 asks a server to accept both; other forms are
// passed on as they are, and name no endpoint.
std::string origin_form(std::string_view target) {
  for (const std::string_view scheme : {"http://", "https://"}) {
    if (!starts_with_folded(target, scheme)) continue;
    const std::string_view rest = target.substr(scheme.size());
    const std::size_t path = rest.find_first_of("/?#");
    if (path == std::string_view::npos) return "/";
    return (rest[path] == '/' ? "" : "/") + std::string(rest.substr(path));
  }
  return std::string(target);
}

bool is_api_path(std::string_view target) {
  return target == "/api" || target.rfind("/api/", 0) == 0 || target.rfind("/api?", 0) == 0;
}

}  // namespace

http_connection::http_connection(http_server::state::socket socket, std::shared_ptr<http_server::state> server)
    : socket_(std::move(socket)), timer_(socket_.get_executor()), server_(std::move(server)), buffer_(kMostBuffered) {
  error_code ignored;
  const auto remote = socket_.remote_endpoint(ignored);
  client_ = ignored ? "?" : remote.address().to_string();
}

http_connection::~http_connection() {
  const std::lock_guard<std::mutex> lock(server_->mutex);
  server_->connections.erase(this);
  if (server_->connections.empty() && server_->stopping) server_->all_ended();
}

void http_connection::start() {
  asio::dispatch(socket_.get_executor(), [self = shared_from_this()] { self->read_head(); });
}

void http_connection::refuse() {
  asio::dispatch(socket_.get_executor(), [self = shared_from_this()] {
    self->started_ = clock::now();
    self->method_ = "-";
    self->target_ = "-";
    self->send(error_answer(503, "The server holds as many connections as it may; try again later", 1, false));
  });
}

void http_connection::stop() {
  asio::dispatch(socket_.get_executor(), [self = shared_from_this()] {
    if (self->phase_ == phase::reading) self->close_now();
  });
}

void http_connection::expire_at(clock::time_point when) {
  timed_out_ = false;
  deadline_ = when;
  if (!timer_set_ || when < timer_.expiry()) set_timer();
}

void http_connection::disarm() { deadline_ = clock::time_point::max(); }

void http_connection::set_timer() {
  timer_set_ = true;
  timer_.expires_at(deadline_);
  timer_.async_wait([self = shared_from_this(), generation = ++timer_generation_](error_code error) {
    self->on_timer(error, generation);
  });
}

void http_connection::on_timer(error_code error, std::uint64_t generation) {
  if (generation != timer_generation_) return;  // set again since
  timer_set_ = false;
  if (error || deadline_ == clock::time_point::max()) return;
  if (clock::now() < deadline_) return set_timer();
  if (awaiting_) {  // the lookup did not answer in its time
    awaiting_ = false;
    return send(late_answer_());
  }
  timed_out_ = true;
  error_code ignored;
  socket_.cancel(ignored);
}

void http_connection::read_head() {
  phase_ = phase::reading;
  if (server_->stopping && buffer_.size() == 0) return close_now();
  // Blank lines before a request line are skipped, as RFC 9112 asks.
  std::string_view received = text_of(buffer_);
  const std::size_t blank = std::min(received.find_first_not_of("\r\n"), received.size());
  buffer_.consume(blank);
  received = text_of(buffer_);
  if (!received.empty()) {
    if (const std::optional<std::size_t> end = head_end(received)) {
      if (*end > kMostHeadBytes) return refuse_request(oversized_head_status(received), "");
      return on_head(*end);
    }
    if (received.size() >= kMostHeadBytes) return refuse_request(oversized_head_status(received), "");
    expire_at(started_ + server_->limits.head_time);
    socket_.async_read_some(buffer_.prepare(kMostBuffered - buffer_.size()),
                            [self = shared_from_this()](error_code error, std::size_t count) {
                              self->on_read(error, count);
                            });
    return;
  }
  // Nothing of a request yet. A connection that has asked nothing so far holds no buffer while
  // it waits, so that thousands of idle ones cost little; one that has been answered keeps its
  // buffer and reads into it at once, for the next request of a client that talks.
  expire_at(clock::now() + server_->limits.keep_alive_idle);
  if (buffer_.capacity() != 0) {
    socket_.async_read_some(buffer_.prepare(kMostBuffered),
                            [self = shared_from_this()](error_code error, std::size_t count) {
                              self->on_read(error, count);
                            });
    return;
  }
  socket_.async_wait(asio::ip::tcp::socket::wait_read, [self = shared_from_this()](error_code error) {
    self->disarm();
    if (error || self->phase_ != phase::reading) return self->close_now();
    self->expire_at(clock::now() + self->server_->limits.head_time);
    self->socket_.async_read_some(self->buffer_.prepare(kMostBuffered),
                                  [self](error_code failure, std::size_t count) { self->on_read(failure, count); });
  });
}

void http_connection::on_read(error_code error, std::size_t count) {
  disarm();
  if (phase_ != phase::reading) return;
  if (error) {
    if (timed_out_ && buffer_.size() > 0 && !server_->stopping) {
      return refuse_request(408, "The request's line and headers did not arrive in time");
    }
    return close_now();  // the client went away, or sent nothing of a request in time
  }
  if (buffer_.size() == 0) started_ = clock::now();  // the request's first bytes
  buffer_.commit(count);
  read_head();
}

void http_connection::on_head(std::size_t head_bytes) {
  const std::string_view head = text_of(buffer_).substr(0, head_bytes);
  std::tie(method_, target_) = method_and_target(head);
  if (const std::optional<std::string_view> why = head_refusal(head)) {
    return refuse_request(400, std::string("The request's head is malformed: ") + std::string(*why));
  }
  parser_.emplace();
  parser_->header_limit(static_cast<std::uint32_t>(kMostHeadBytes));
  parser_->body_limit(server_->limits.most_body_bytes);
  error_code error;
  const std::size_t used = parser_->put(asio::buffer(head.data(), head.size()), error);
  if (error == beast_http::error::body_limit) return refuse_request(413, "The request's body is larger than 8 KB");
  if (error || !parser_->is_header_done()) {
    parser_.reset();
    return refuse_request(400, "The request line or a header is malformed (" + error.message() + ")");
  }
  buffer_.consume(used);
  const beast_http::verb method = parser_->get().method();
  const bool offered = method == beast_http::verb::get || method == beast_http::verb::head || method == beast_http::verb::options;
  if (parser_->is_done() || !offered) return answer_request();
  // A body on a request that takes none is read and dropped, so that it is never read as a
  // request of its own; one over the limit ends the connection.
  expire_at(started_ + server_->limits.head_time);
  beast_http::async_read(socket_, buffer_, *parser_,
                   [self = shared_from_this()](error_code failure, std::size_t) { self->on_body(failure); });
}

void http_connection::on_body(error_code error) {
  disarm();
  if (phase_ != phase::reading) return;
  if (error == beast_http::error::body_limit) return refuse_request(413, "The request's body is larger than 8 KB");
  if (error && timed_out_ && !server_->stopping) return refuse_request(408, "The request's body did not arrive in time");
  if (error == beast_http::error::end_of_stream || error == asio::error::eof || error == asio::error::operation_aborted ||
      error == asio::error::connection_reset) {
    return close_now();
  }
  if (error) return refuse_request(400, "The request's body is malformed (" + error.message() + ")");
  answer_request();
}

void http_connection::answer_request() {
  phase_ = phase::answering;
  const auto& request = parser_->get();
  const unsigned minor = request.version() == 10 ? 0 : 1;
  const bool keep_alive =
      request.keep_alive() && served_ + 1 < server_->limits.most_requests_per_connection && !server_->stopping;
  const std::string target = origin_form(request.target());
  switch (request.method()) {
    case beast_http::verb::options:
      if (is_api_path(target)) return send(preflight_answer(minor, keep_alive));
      break;
    case beast_http::verb::get:
    case beast_http::verb::head: {
      const bool with_body = request.method() == beast_http::verb::get;
      if (std::optional<api_answer> kept = server_->api.kept_answer(target)) {
        return send(json_answer(std::move(*kept), minor, keep_alive, with_body));
      }
      return look_up(target, with_body, minor, keep_alive);
    }
    default:
      break;
  }
  // Its body, if any, is not read: the connection ends after the answer.
  refuse_request(405, "Only GET and HEAD are offered, and OPTIONS for /api/");
}

void http_connection::look_up(std::string target, bool with_body, unsigned minor_version, bool keep_alive) {
  const std::uint64_t request = ++looked_up_;
  // The answer comes back to the loop; one that comes after the deadline's, or for a request
  // before this one, is dropped.
  std::optional<later_answer> later = server_->api.start_answer(
      target, [self = shared_from_this(), request, with_body, minor_version, keep_alive](api_answer answered) {
        asio::post(self->socket_.get_executor(), [self, request, answered = std::move(answered), with_body,
                                                  minor_version, keep_alive]() mutable {
          if (!self->awaiting_ || request != self->looked_up_) return;
          self->awaiting_ = false;
          self->send(json_answer(std::move(answered), minor_version, keep_alive, with_body));
        });
      });
  if (later) {
    awaiting_ = true;
    late_answer_ = [late = std::move(later->late), with_body, minor_version, keep_alive] {
      return json_answer(late(), minor_version, keep_alive, with_body);
    };
    return expire_at(later->due);
  }
  // The work guard keeps the event loop running while the answer is being looked up.
  asio::post(server_->lookups, [self = shared_from_this(), target = std::move(target), with_body, minor_version,
                                keep_alive, work = asio::make_work_guard(socket_.get_executor())]() mutable {
    api_answer answered = self->server_->api.answer(target);
    asio::post(self->socket_.get_executor(), [self, answered = std::move(answered), with_body, minor_version,
                                              keep_alive, work = std::move(work)]() mutable {
      self->send(json_answer(std::move(answered), minor_version, keep_alive, with_body));
    });
  });
}

void http_connection::refuse_request(int status, std::string_view message) {
  unsigned minor = 1;
  if (parser_ && parser_->is_header_done() && parser_->get().version() == 10) minor = 0;
  if (target_.empty() && method_.empty()) std::tie(method_, target_) = method_and_target(text_of(buffer_));
  std::string text(message);
  if (text.empty()) {
    text = status == 414 ? "The request line is longer than 8 KB" : "The request's line and headers are larger than 8 KB";
  }
  send(error_answer(status, text, minor, false));
}

void http_connection::send(http_answer answer) {
  phase_ = phase::answering;
  if (server_->stopping) answer.keep_alive(false);
  closing_after_ = !answer.keep_alive();
  answer_ = std::move(answer);
  log_answer(static_cast<int>(answer_.result_int()), answer_.body().size());
  expire_at(clock::now() + server_->limits.write_time);
  beast_http::async_write(socket_, answer_,
                    [self = shared_from_this()](error_code error, std::size_t) { self->on_sent(error); });
}

void http_connection::on_sent(error_code error) {
  disarm();
  answer_ = {};
  parser_.reset();
  method_.clear();
  target_.clear();
  if (error) return close_now();
  ++served_;
  started_ = clock::now();  // a pipelined request already waiting starts now
  if (closing_after_) return close_gently();
  read_head();
}

void http_connection::close_gently() {
  phase_ = phase::closing;
  error_code ignored;
  socket_.shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
  buffer_.clear();
  expire_at(clock::now() + kLinger);
  drain();
}

void http_connection::drain() {
  buffer_.clear();
  socket_.async_read_some(buffer_.prepare(kMostHeadBytes), [self = shared_from_this()](error_code error, std::size_t) {
    if (error) return self->close_now();
    self->drain();
  });
}

void http_connection::close_now() {
  phase_ = phase::closing;
  disarm();
  timer_.cancel();  // lets the connection go now, not when its timer would have fired
  error_code ignored;
  socket_.close(ignored);
}

void http_connection::log_answer(int status, std::size_t body_bytes) {
  if (server_->log == nullptr) return;
  server_->log->write(client_, method_, target_, status, body_bytes, clock::now() - started_);
}

}  // namespace http
