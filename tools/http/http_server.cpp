/*
 * Runs the API server over several event loops, each run by one thread. The first loop runs on
 * serve's caller thread. It accepts connections and hands each new socket to the loops in turn. It
 * also reads stop signals from a signalfd and carries out the stop. A stop closes the acceptor,
 * stops the registered connections and starts a grace timer. serve returns once every loop's run
 * has returned. That happens either when the last connection ends and the work guards are dropped,
 * or when the grace timer stops the loops outright.
 */
#include "http/http_server.h"

#include <sys/signalfd.h>
#include <unistd.h>

#include <boost/asio/dispatch.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/read.hpp>

#include <algorithm>
#include <stdexcept>
#include <thread>
#include <vector>

#include "http/http_connection.h"

namespace http {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;
using boost::system::error_code;
using state = http_server::state;

// How long the server waits before accepting again when it has no descriptor left for a new
// connection: the connection waits in the kernel's queue meanwhile.
constexpr std::chrono::milliseconds kAcceptPause{50};

void stop_loops(state& server) {
  // Stopping a loop makes its run return in serve, even with connections still open on it.
  for (const auto& loop : server.loops) loop->stop();
}

void begin_stop(const std::shared_ptr<state>& server) {
  asio::dispatch(server->control(), [server] {
    // The exchange makes only the first stop request do anything, however many signals arrive.
    if (server->stopping.exchange(true)) return;
    server->stop_began = std::chrono::steady_clock::now();
    error_code ignored;
    // Closing the acceptor aborts the pending async_accept, which accept's handler then ignores.
    server->acceptor.close(ignored);
    std::vector<std::shared_ptr<http_connection>> open;
    {
      const std::lock_guard<std::mutex> lock(server->mutex);
      // Strong copies are taken under the lock but used after it, because a connection's
      // destructor takes the same mutex.
      for (const auto& [connection, kept] : server->connections) {
        if (auto held = kept.lock()) open.push_back(std::move(held));
      }
      // With no connection left, dropping the work guards lets the other loops' run return once
      // they are idle; no grace period is started.
      if (server->connections.empty()) return server->loops_kept.clear();
      // Set under the lock. A connection ending after this posts all_ended's cancel to this loop,
      // where it runs after the wait below has begun.
      server->grace.expires_after(server->limits.grace);
    }
    // Past the grace period, what is still in flight is left unanswered.
    server->grace.async_wait([server](error_code error) {
      // A cancelled wait means the last connection ended in time, so only an expired grace period
      // stops the loops.
      if (!error) stop_loops(*server);
    });
    for (const auto& connection : open) connection->stop();
  });
}

void accept(const std::shared_ptr<state>& server);

void accept_later(const std::shared_ptr<state>& server) {
  // The timer is captured in its own handler, which keeps it alive until the wait ends.
  auto pause = std::make_shared<state::timer>(server->control(), kAcceptPause);
  pause->async_wait([server, pause](error_code error) {
    if (!error && !server->stopping) accept(server);
  });
}

void accept(const std::shared_ptr<state>& server) {
  const auto& loop = server->loops[server->next_loop];
  // Round robin: with three loops, successive connections go to loops 0, 1, 2, 0 and so on. Only
  // the first loop runs accept, so no lock is needed.
  server->next_loop = (server->next_loop + 1) % server->loops.size();
  // The new socket is bound to the chosen loop's executor, while this handler runs on the first
  // loop.
  server->acceptor.async_accept(loop->get_executor(), [server](error_code error, state::socket socket) {
    if (server->stopping || error == asio::error::operation_aborted) return;
    if (error) return accept_later(server);  // out of descriptors, or the client gave up already
    error_code ignored;
    socket.set_option(tcp::no_delay(true), ignored);
    auto connection = std::make_shared<http_connection>(std::move(socket), server);
    bool room = false;
    {
      const std::lock_guard<std::mutex> lock(server->mutex);
      // A refused connection is never put in the map, so a stop does not reach it; it only sends
      // its 503 and closes.
      room = server->connections.size() < server->limits.most_connections;
      if (room) server->connections.emplace(connection.get(), connection);
    }
    if (room) {
      connection->start();
    } else {
      connection->refuse();
    }
    // Accepts again after every connection, whether served or refused; the chain ends only on a
    // stop or an abort.
    accept(server);
  });
}

// Reads the signals: SIGINT and SIGTERM stop the server; SIGHUP, which a closed terminal or a
// log rotation sends, changes nothing (the log is stderr, which the server cannot reopen).
void watch_signals(const std::shared_ptr<state>& server, const std::shared_ptr<asio::posix::stream_descriptor>& from) {
  auto received = std::make_shared<signalfd_siginfo>();
  asio::async_read(*from, asio::buffer(received.get(), sizeof(*received)),
                   [server, from, received](error_code error, std::size_t) {
                     if (error) return;
                     if (received->ssi_signo == SIGHUP) return watch_signals(server, from);
                     begin_stop(server);
                     error_code ignored;
                     // Only the duplicate made in serve is closed, so this watch no longer holds
                     // work on the first loop.
                     from->close(ignored);
                   });
}

std::vector<std::unique_ptr<asio::io_context>> event_loops(std::size_t count) {
  std::vector<std::unique_ptr<asio::io_context>> loops;
  // A count of 0 still yields one loop.
  for (std::size_t i = 0; i < std::max<std::size_t>(count, 1); ++i) {
    loops.push_back(std::make_unique<asio::io_context>(1));  // run by one thread
  }
  return loops;
}

}  // namespace

http_server::state::state(api_handler& served, server_limits chosen, request_log* lines)
    : loops(event_loops(chosen.event_threads)),
      lookups(chosen.lookup_threads),
      acceptor(control()),
      api(served),
      limits(chosen),
      log(lines),
      grace(control()) {
  // Loop 0 gets no guard: serve runs it, with the accept and the signal watch as its work.
  for (std::size_t i = 1; i < loops.size(); ++i) loops_kept.push_back(asio::make_work_guard(loops[i]->get_executor()));
}

http_server::http_server(api_handler& api, server_limits limits, request_log* log)
    : state_(std::make_shared<state>(api, limits, log)) {}

http_server::~http_server() { state_->lookups.join(); }

int http_server::listen_on(const std::string& host, int port) {
  const std::string where = "cannot listen on " + host + " port " + std::to_string(port) + ": ";
  error_code error;
  const asio::ip::address address = asio::ip::make_address(host, error);
  // make_address parses literal addresses only, so a host name such as localhost is refused here.
  if (error) throw std::runtime_error(where + "not an IPv4 or IPv6 address");
  const tcp::endpoint endpoint(address, static_cast<unsigned short>(port));
  auto& acceptor = state_->acceptor;
  // SO_REUSEADDR allows a quick restart; without SO_REUSEPORT a second server on the same
  // port is refused instead of sharing the clients.
  if (!acceptor.open(endpoint.protocol(), error) &&
      !acceptor.set_option(tcp::acceptor::reuse_address(true), error) && !acceptor.bind(endpoint, error) &&
      !acceptor.listen(asio::socket_base::max_listen_connections, error)) {
    // With port 0 the system picks a port, and local_endpoint reports it.
    return acceptor.local_endpoint().port();
  }
  throw std::runtime_error(where + error.message());
}

std::chrono::steady_clock::time_point http_server::serve(const stop_signals& signals) {
  // The duplicate belongs to the stream_descriptor, so closing it leaves `signals`' descriptor
  // open.
  const int watched = ::dup(signals.descriptor());
  if (watched < 0) throw std::runtime_error("cannot watch for signals");
  auto from = std::make_shared<asio::posix::stream_descriptor>(*state_->loops.front(), watched);
  watch_signals(state_, from);
  accept(state_);
  std::vector<std::thread> others;
  for (std::size_t i = 1; i < state_->loops.size(); ++i) {
    others.emplace_back([loop = state_->loops[i].get()] { loop->run(); });
  }
  // Blocks until this loop is out of work or stopped; the others get threads of their own.
  state_->loops.front()->run();
  for (std::thread& other : others) other.join();
  return state_->stop_began;
}

}  // namespace http
