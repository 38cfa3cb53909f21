// Runs the built `melodara` as a separate process, the way a person or a script would, and
// collects what it printed and how it ended. A run that outlives its time limit is killed
// and reported as hung, so that a hang fails its test instead of stalling the suite.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct tool_run {
  int exit_code = -1;  // -1 when the process did not exit by itself
  int signal = 0;      // the signal that ended it, if one did
  bool hung = false;
  std::string out;
  std::string err;
  std::chrono::milliseconds took{0};
};

// Where the process's standard output goes.
enum class output_to {
  pipe,         // a pipe that the test reads into tool_run::out
  full_device,  // /dev/full: every write fails with ENOSPC
  closed,       // no standard output at all, as `>&-` leaves it
  gone_reader,  // a pipe whose reading end is already closed: EPIPE or SIGPIPE
  terminal,     // a pseudo-terminal in raw mode (bytes pass as written), read into tool_run::out
};

struct run_setup {
  output_to output = output_to::pipe;
  // Gives the tool a terminal for its stderr (a pseudo-terminal that the test reads).
  bool stderr_on_terminal = false;
  // A run that outlives this is killed (SIGKILL) and reported as hung.
  std::chrono::milliseconds limit{30'000};
  // Variables set (or, without a value, removed) for the run. Unless XDG_CACHE_HOME is
  // among them, it names a fresh directory that lives for the run alone, so that no run
  // writes into the user's cache or finds pages that an earlier run kept.
  std::vector<std::pair<std::string, std::optional<std::string>>> environment;
  // Sends `signal` to the process once `signal_after` has passed and its stdout holds
  // `signal_when_out` (empty: at once), as a person pressing Ctrl-C would.
  int signal = 0;
  std::chrono::milliseconds signal_after{0};
  std::string signal_when_out;
  // Signals ignored when the process starts, as nohup or a shell's background job sets them.
  std::vector<int> ignored_signals;
  // The file size limit in bytes, as `ulimit -f` sets it; negative: the test's own.
  long long file_size_limit = -1;
};

// Runs the tool with `arguments` (after the program name), no standard input, and the
// test's environment with `setup.environment`, in which no proxy stands between the tool
// and 127.0.0.1.
tool_run run_tool(const std::vector<std::string>& arguments, const run_setup& setup = {});

// The same for another program of the build.
tool_run run_program(const std::string& program, const std::vector<std::string>& arguments,
                     const run_setup& setup = {});

// "exit 0", "exit 3", "signal 11", "hung": for failure messages.
std::string how_it_ended(const tool_run& run);
