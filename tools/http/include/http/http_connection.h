// One client connection of the API server, and what all of them share. Everything a
// connection does runs on its event loop's one thread; only the lookups leave it, for the
// lookup pool.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "http/http_answers.h"
#include "http/http_server.h"

namespace http {

class http_connection;

struct http_server::state {
  state(api_handler& served, server_limits chosen, request_log* lines);

  using executor = boost::asio::io_context::executor_type;
  using socket = boost::asio::basic_stream_socket<boost::asio::ip::tcp, executor>;
  using timer = boost::asio::basic_waitable_timer<std::chrono::steady_clock,
                                                  boost::asio::wait_traits<std::chrono::steady_clock>, executor>;

  // One event loop a thread, each run by that thread alone, so that a connection, which lives
  // on one loop, needs no strand: what it does is never run on two threads at once. The first
  // loop also accepts, reads the signals and runs what the server does as a whole.
  std::vector<std::unique_ptr<boost::asio::io_context>> loops;
  // Keeps the other loops running while they hold no connection, until the server has stopped.
  std::vector<boost::asio::executor_work_guard<executor>> loops_kept;
  std::size_t next_loop = 0;  // the loop that the next connection goes to; on the first loop
  boost::asio::thread_pool lookups;
  boost::asio::basic_socket_acceptor<boost::asio::ip::tcp, executor> acceptor;
  api_handler& api;
  server_limits limits;
  request_log* log;
  std::atomic<bool> stopping{false};
  std::chrono::steady_clock::time_point stop_began;  // set on `control` when the stop begins
  // The connections being served (not those refused), to end the idle ones at a stop.
  std::mutex mutex;
  std::unordered_map<const http_connection*, std::weak_ptr<http_connection>> connections;
  // After a stop: the grace period, which ends early when the last connection ends.
  timer grace;

  executor control() const { return loops.front()->get_executor(); }
  // Called with `mutex` held when the last connection ends after a stop.
  void all_ended() {
    boost::asio::post(control(), [this] {
      grace.cancel();
      loops_kept.clear();
    });
  }
};

class http_connection : public std::enable_shared_from_this<http_connection> {
 public:
  using clock = std::chrono::steady_clock;

  // `socket` runs on one of the server's loops.
  http_connection(http_server::state::socket socket, std::shared_ptr<http_server::state> server);
  ~http_connection();

  // Serves the connection's requests, on its loop.
  void start();
  // Answers 503 and closes: the server holds as many connections as it may.
  void refuse();
  // The server stops: a connection waiting for a request, or in the middle of one, ends now;
  // one whose request is being answered ends after its answer. Safe from any thread.
  void stop();

 private:
  enum class phase { reading, answering, closing };

  void read_head();
  void on_read(boost::system::error_code error, std::size_t count);
  void on_head(std::size_t head_bytes);
  void on_body(boost::system::error_code error);
  void answer_request();
  void look_up(std::string target, bool with_body, unsigned minor_version, bool keep_alive);
  // Ends the request with an error that the HTTP side answers itself, and the connection.
  void refuse_request(int status, std::string_view message);
  void send(http_answer answer);
  void on_sent(boost::system::error_code error);
  // Sends what is left, then reads and drops what the client still sends for a moment, so that
  // closing does not reset the connection under an answer the client has not read yet.
  void close_gently();
  void close_now();
  // Cancels what the connection waits for at `when`; disarm() when the wait is over. The timer
  // is set again only when `when` comes before the time it is set for: a request moves its
  // deadline on several times, and a timer that fires early sets itself for the deadline then.
  void expire_at(clock::time_point when);
  void disarm();
  void set_timer();
  void on_timer(boost::system::error_code error, std::uint64_t generation);
  void drain();
  void log_answer(int status, std::size_t body_bytes);

  http_server::state::socket socket_;
  http_server::state::timer timer_;
  std::shared_ptr<http_server::state> server_;
  boost::beast::flat_buffer buffer_;
  std::optional<boost::beast::http::request_parser<boost::beast::http::string_body>> parser_;
  http_answer answer_;
  std::string client_;
  phase phase_ = phase::reading;
  bool timed_out_ = false;
  clock::time_point deadline_ = clock::time_point::max();  // none while disarmed
  bool timer_set_ = false;
  std::uint64_t timer_generation_ = 0;  // a timer that fired for an earlier setting does nothing
  bool closing_after_ = false;  // the answer being written is the connection's last
  // A lookup started for the request being answered, whose answer comes back to the loop, and
  // what the connection answers if its deadline comes first.
  bool awaiting_ = false;
  std::uint64_t looked_up_ = 0;  // lookups started, this one's number
  std::function<http_answer()> late_answer_;
  std::size_t served_ = 0;
  clock::time_point started_;  // the first byte of the request being read
  std::string method_;         // of the request being answered, for the log
  std::string target_;
};

}  // namespace http
