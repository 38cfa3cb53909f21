// The hand-over from the command line to the command asked for.
#pragma once

#include "cli/command_line.h"

namespace cli {

// Runs the command and returns its exit status: kFound, or kNothingFound after saying on
// stderr what was missing. Raises usage_error for options that cannot work together with
// what was found, and std::exception for downloads, pages, files or a module that fail.
int run_command(const options& chosen);

}  // namespace cli
