// How a command of the tool ends when a person or the system stops it: as a command-line
// tool does, with 128 + the signal's number (130 for Ctrl-C, 143 for SIGTERM), and without
// leaving half-written files behind.
//
// The component module installs its own handler for SIGINT, SIGTERM and SIGABRT when it is
// loaded, as the player needs. A command therefore installs these handlers before anything
// else and again once the module is loaded, holding the signals while it loads:
//
//   install_signal_handlers();                 // first thing in main
//   {
//     const held_signals held;                 // a Ctrl-C now waits ...
//     load the module;
//     install_signal_handlers();               // ... and reaches these handlers
//   }
#pragma once

#include <signal.h>

namespace process {

// SIGINT, SIGTERM and SIGHUP remove every file registered with removed_on_signal and end the
// process with 128 + the signal's number; SIGPIPE and SIGABRT remove them too and then end
// the process by the signal as its default action would. SIGXFSZ is ignored, so that a write
// beyond the file size limit (ulimit -f) fails with EFBIG and is reported as an error.
// SIGHUP and SIGPIPE stay ignored where they were ignored when the process started (nohup, a
// caller that wants EPIPE): the first call records that. Safe to call again at any time.
void install_signal_handlers();

// Blocks the signals that install_signal_handlers() handles for the life of the object, on
// the calling thread; one that arrives meanwhile is delivered when the object ends.
class held_signals {
 public:
  held_signals();
  ~held_signals();
  held_signals(const held_signals&) = delete;
  held_signals& operator=(const held_signals&) = delete;

 private:
  sigset_t previous_;  // the thread's signal mask before
};

// A file that must not outlive an interrupted command, such as the temporary file that will
// replace a file once it is whole: while the object lives, a signal that ends the process
// first removes `name` from the open directory `directory_fd`. The object neither creates nor
// removes the file itself. Create the file only after registering it, under held_signals, so
// that no signal falls between the two.
class removed_on_signal {
 public:
  // Raises std::length_error when `name` is longer than a file name can be, or when too many
  // files are registered at once.
  removed_on_signal(int directory_fd, const char* name);
  ~removed_on_signal();
  removed_on_signal(const removed_on_signal&) = delete;
  removed_on_signal& operator=(const removed_on_signal&) = delete;

 private:
  int slot_;
};

}  // namespace process
