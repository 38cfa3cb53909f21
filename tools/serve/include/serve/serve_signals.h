// How `melodara serve` learns that it should stop: SIGINT and SIGTERM are blocked in every
// thread and taken by one wait, so that no handler runs in the middle of a request (the
// component's own handler, which the module installs for the player, never sees them).
#pragma once

#include <signal.h>

namespace serve {

class stop_signals {
 public:
  // Blocks SIGINT, SIGTERM and the wake signal in the calling thread, and so in every thread it
  // starts afterwards; ignores SIGPIPE, so that a client that goes away is a failed write.
  // Build it before any other thread.
  stop_signals();
  stop_signals(const stop_signals&) = delete;
  stop_signals& operator=(const stop_signals&) = delete;

  // Waits for SIGINT, SIGTERM or wake(); returns the signal's number.
  int wait() const;
  // Ends wait() from another thread.
  void wake() const;

 private:
  sigset_t signals_{};
};

}  // namespace serve
