/*
 * Routes SIGINT, SIGTERM and SIGUSR1 to a waiting thread. wait() takes whichever arrives first,
 * and wake() raises SIGUSR1 to release it.
 */
#include "serve/serve_signals.h"

#include <pthread.h>
#include <unistd.h>

namespace serve {
namespace {

constexpr int kWakeSignal = SIGUSR1;

}  // namespace

stop_signals::stop_signals() {
  sigemptyset(&signals_);
  sigaddset(&signals_, SIGINT);
  sigaddset(&signals_, SIGTERM);
  sigaddset(&signals_, kWakeSignal);
  // The mask covers only this thread and the threads it creates later.
  pthread_sigmask(SIG_BLOCK, &signals_, nullptr);
  ::signal(SIGPIPE, SIG_IGN);
}

int stop_signals::wait() const {
  int received = 0;
  while (sigwait(&signals_, &received) != 0) {
  }
  return received;
}

void stop_signals::wake() const { ::kill(::getpid(), kWakeSignal); }

}  // namespace serve
