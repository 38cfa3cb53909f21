// Every command's standard output checked: a full disk, a closed stream and a reader that
// went away end the command with an error, and SIGPIPE still ends it quietly for `head`.
#include <gtest/gtest.h>

#include <signal.h>

#include <string>
#include <vector>

#include "expected_lyrics.h"
#include "tool_process.h"

namespace {

using expected::kArtist;
using expected::kTitle;

// Each of these commands writes to standard output, so each must notice when those writes fail.
const std::vector<std::vector<std::string>> kPrintingCommands = {
    {"get", kArtist, kTitle},
    {"--json", "get", kArtist, kTitle},
    {"search", kArtist, kTitle},
    {"search", kArtist, kTitle, "--json"},
    {"load", "/karaoke/milena-reznickova-pod-lipou"},
    {"--version"},
    {"--help"},
};

// Joins the arguments with a trailing blank, so that failure messages can run the reason straight
// after them.
std::string shown(const std::vector<std::string>& arguments) {
  std::string text;
  for (const std::string& argument : arguments) text += argument + " ";
  return text;
}

}  // namespace

// Every failure is expected to give exit code 3 and one line of standard error that ends in the
// system's text for the error.
TEST(standard_output, FailedWritesEndTheCommandWithAnError) {
  struct failure {
    output_to output;
    std::vector<int> ignored;
    std::string reason;
  };
  // The gone reader is run with SIGPIPE ignored, so its write fails with EPIPE and goes down the
  // error path instead of ending the process.
  const failure failures[] = {
      {output_to::full_device, {}, "No space left on device"},
      {output_to::closed, {}, "Bad file descriptor"},
      {output_to::gone_reader, {SIGPIPE}, "Broken pipe"},
  };
  for (const failure& one : failures) {
    for (const auto& arguments : kPrintingCommands) {
      run_setup setup;
      setup.output = one.output;
      setup.ignored_signals = one.ignored;
      const tool_run run = run_tool(arguments, setup);
      EXPECT_EQ(run.exit_code, 3) << shown(arguments) << one.reason << ": " << how_it_ended(run);
      EXPECT_EQ(run.err, "melodara: cannot write standard output: " + one.reason + "\n") << shown(arguments);
    }
  }
}

// With SIGPIPE left at its default, as under `head`, the process ends by the signal and writes
// nothing to standard error.
TEST(standard_output, AReaderThatWentAwayEndsTheCommandQuietlyBySigpipe) {
  for (const auto& arguments : kPrintingCommands) {
    run_setup setup;
    setup.output = output_to::gone_reader;
    const tool_run run = run_tool(arguments, setup);
    EXPECT_EQ(run.signal, SIGPIPE) << shown(arguments) << how_it_ended(run);
    EXPECT_EQ(run.err, "") << shown(arguments);
  }
}
