// How `melodara serve` learns of signals: SIGINT, SIGTERM and SIGHUP are blocked in every
// thread and read from a signalfd by the server's event loop, so that no handler runs in the
// middle of a request (the component's own handler, which the module installs for the player,
// never sees them) and nothing needs a signal to be woken.
#pragma once

#include <signal.h>

namespace http {

class stop_signals {
 public:
  // Blocks SIGINT, SIGTERM and SIGHUP in the calling thread, and so in every thread it starts
  // afterwards; ignores SIGPIPE, so that a client that goes away is a failed write. Build it
  // before any other thread. Raises std::runtime_error when the signalfd cannot be made.
  stop_signals();
  ~stop_signals();
  stop_signals(const stop_signals&) = delete;
  stop_signals& operator=(const stop_signals&) = delete;

  // A non-blocking descriptor from which each signal is read as a signalfd_siginfo.
  int descriptor() const noexcept { return fd_; }

 private:
  sigset_t signals_{};
  int fd_ = -1;
};

}  // namespace http
