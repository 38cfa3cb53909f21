// How a command ends when it is stopped while a temporary file exists: the exit status a
// shell expects, and the file gone.
#include <gtest/gtest.h>

#include <signal.h>

#include <string>

#include "scratch_directory.h"
#include "tool_process.h"

namespace {

constexpr char kTemporary[] = ".lyric.txt.AbC123";

struct stop_case {
  int signal;
  int exit_code;    // -1: ended by the signal itself
  int end_signal;   // the signal that ended it, or 0
};

// Runs the probe and sends `signal` once its temporary file exists.
tool_run stop_probe(const scratch_directory& folder, int signal, std::vector<int> ignored = {},
                    std::chrono::seconds limit = std::chrono::seconds(10)) {
  run_setup setup;
  setup.signal = signal;
  setup.signal_when_out = "ready\n";
  setup.ignored_signals = std::move(ignored);
  setup.limit = limit;
  return run_program(SIGNAL_PROBE, {folder.file(""), kTemporary}, setup);
}

}  // namespace

TEST(signals, StoppingSignalsEndWithTheirShellStatusAndRemoveTheTemporaryFile) {
  const stop_case cases[] = {
      {SIGINT, 130, 0},
      {SIGTERM, 143, 0},
      {SIGHUP, 129, 0},
      // A closed pipe and an abort keep their default action once the file is gone.
      {SIGPIPE, -1, SIGPIPE},
      {SIGABRT, -1, SIGABRT},
  };
  for (const stop_case& one : cases) {
    const scratch_directory folder;
    const tool_run run = stop_probe(folder, one.signal);
    EXPECT_EQ(run.out, "ready\n") << strsignal(one.signal);
    EXPECT_EQ(run.exit_code, one.exit_code) << strsignal(one.signal) << ": " << how_it_ended(run);
    EXPECT_EQ(run.signal, one.end_signal) << strsignal(one.signal) << ": " << how_it_ended(run);
    EXPECT_TRUE(folder.entries().empty()) << strsignal(one.signal);
  }
}

TEST(signals, AHangupIgnoredAtTheStartStaysIgnoredAndCtrlCStillEndsTheCommand) {
  // As under nohup: the hangup passes, and the run goes on until it is stopped.
  const scratch_directory folder;
  const tool_run hangup = stop_probe(folder, SIGHUP, {SIGHUP}, std::chrono::seconds(2));
  EXPECT_EQ(hangup.out, "ready\n");
  EXPECT_TRUE(hangup.hung) << how_it_ended(hangup);

  // A script's background job starts with SIGINT ignored; stopping it still works.
  const scratch_directory other;
  const tool_run interrupted = stop_probe(other, SIGINT, {SIGINT});
  EXPECT_EQ(interrupted.exit_code, 130) << how_it_ended(interrupted);
  EXPECT_TRUE(other.entries().empty());
}
