#include "process/signals.h"

#include <climits>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <stdexcept>

namespace process {
namespace {

// Signals that a person or the system sends to stop a command.
constexpr int kStoppingSignals[] = {SIGINT, SIGTERM, SIGHUP};

struct handled_signal {
  int number;
  // The default action follows once the files are removed: a closed pipe ends a command
  // quietly, as `head` expects, and an abort still leaves its core.
  bool default_action_after;
  // Ignored when it was ignored at the start: a hangup under nohup, a closed pipe where the
  // caller wants EPIPE. SIGINT and SIGTERM always end a command, also one that a script
  // started in the background (which ignores SIGINT there) and then stops.
  bool may_stay_ignored;
};
constexpr handled_signal kHandledSignals[] = {{SIGINT, false, false},
                                              {SIGTERM, false, false},
                                              {SIGHUP, false, true},
                                              {SIGPIPE, true, true},
                                              {SIGABRT, true, false}};

enum slot_state : int { kFree, kFilling, kReady };

// One registered file. The handlers read only slots marked ready, and a slot's fields are
// written only while it is not.
struct registered_file {
  std::atomic<int> state{kFree};
  int directory_fd = -1;
  char name[NAME_MAX + 1] = {};
};
static_assert(std::atomic<int>::is_always_lock_free, "the handlers read the state of every slot");

// Enough for every file that a command writes at once; the registry takes no memory from the
// heap, which a handler could not use.
constexpr int kSlots = 64;
registered_file registry[kSlots];

// Which signals were ignored when the process started, recorded by the first install.
bool ignored_at_start[NSIG] = {};
bool start_recorded = false;

void remove_registered_files() {
  for (registered_file& file : registry) {
    if (file.state.load(std::memory_order_acquire) == kReady) ::unlinkat(file.directory_fd, file.name, 0);
  }
}

extern "C" void end_command(int signal_number) {
  remove_registered_files();
  ::_exit(128 + signal_number);
}

// Installed with SA_RESETHAND and SA_NODEFER: raising the signal again applies the default
// action at once.
extern "C" void end_by_default_action(int signal_number) {
  remove_registered_files();
  ::raise(signal_number);
}

sigset_t stopping_signals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal_number : kStoppingSignals) sigaddset(&set, signal_number);
  return set;
}

void set_action(int signal_number, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  // One handler at a time: a second Ctrl-C does not interrupt the removal of the files.
  action.sa_mask = stopping_signals();
  ::sigaction(signal_number, &action, nullptr);
}

void record_ignored_signals() {
  if (start_recorded) return;
  start_recorded = true;
  for (const handled_signal& handled : kHandledSignals) {
    struct sigaction current {};
    ::sigaction(handled.number, nullptr, &current);
    ignored_at_start[handled.number] = current.sa_handler == SIG_IGN;
  }
}

}  // namespace

void install_signal_handlers() {
  record_ignored_signals();
  for (const handled_signal& handled : kHandledSignals) {
    if (handled.may_stay_ignored && ignored_at_start[handled.number]) {
      set_action(handled.number, SIG_IGN, 0);
    } else if (handled.default_action_after) {
      set_action(handled.number, end_by_default_action, static_cast<int>(SA_RESTART | SA_RESETHAND | SA_NODEFER));
    } else {
      set_action(handled.number, end_command, SA_RESTART);
    }
  }
  set_action(SIGXFSZ, SIG_IGN, 0);
}

held_signals::held_signals() {
  const sigset_t held = stopping_signals();
  ::pthread_sigmask(SIG_BLOCK, &held, &previous_);
}

held_signals::~held_signals() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

removed_on_signal::removed_on_signal(int directory_fd, const char* name) : slot_(-1) {
  const std::size_t length = std::strlen(name);
  if (length > NAME_MAX) throw std::length_error(std::string("file name too long to register: ") + name);
  for (int slot = 0; slot < kSlots; ++slot) {
    int expected = kFree;
    if (registry[slot].state.compare_exchange_strong(expected, kFilling, std::memory_order_acquire)) {
      registry[slot].directory_fd = directory_fd;
      std::memcpy(registry[slot].name, name, length + 1);
      registry[slot].state.store(kReady, std::memory_order_release);
      slot_ = slot;
      return;
    }
  }
  throw std::length_error("too many files being written at once");
}

removed_on_signal::~removed_on_signal() { registry[slot_].state.store(kFree, std::memory_order_release); }

}  // namespace process
