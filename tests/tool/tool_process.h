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

struct run_setup {
  // Gives the tool a terminal for its stderr (a pseudo-terminal that the test reads).
  bool stderr_on_terminal = false;
  // A run that outlives this is killed (SIGKILL) and reported as hung.
  std::chrono::milliseconds limit{30'000};
  // Variables set (or, without a value, removed) for the run. Unless XDG_CACHE_HOME is
  // among them, it names a fresh directory that lives for the run alone, so that no run
  // writes into the user's cache or finds pages that an earlier run kept.
  std::vector<std::pair<std::string, std::optional<std::string>>> environment;
};

// Runs the tool with `arguments` (after the program name), no standard input, and the
// test's environment with `setup.environment`, in which no proxy stands between the tool
// and 127.0.0.1.
tool_run run_tool(const std::vector<std::string>& arguments, const run_setup& setup = {});

// "exit 0", "exit 3", "signal 11", "hung": for failure messages.
std::string how_it_ended(const tool_run& run);
