// What a run of `melodara` was asked to do, as read from its command line.
#pragma once

#include <optional>

#include "library/library_options.h"
#include "query/query_commands.h"
#include "serve/serve_settings.h"

namespace cli {

enum class command { version, search, get, load, library, cache_stats, cache_clear, serve };

// Every command's options: the lookup commands' own (where pages come from, the track, the kind,
// the output) and the other commands' parts; run_command hands each command the part it reads.
// `query_options::what` is set from `command` when a lookup command runs.
struct options : query::query_options {
  command which = command::version;
  library::library_options library;
  serve::serve_settings serve;
};

// The outcome of reading the command line: the options to run with, or the exit status
// of a run that ended there (help printed: 0; a usage error, reported on stderr: 2).
struct parsed_command_line {
  std::optional<options> run;
  int exit_status = 0;
};

[[nodiscard]] parsed_command_line parse_command_line(int argc, char** argv);

}  // namespace cli
