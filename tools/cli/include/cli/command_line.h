// What a run of `melodara` was asked to do, as read from its command line.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "library/library_options.h"
#include "lookup/site_options.h"
#include "lookup/wanted_kind.h"
#include "serve/serve_settings.h"

namespace cli {

enum class command { version, search, get, load, library, cache_stats, cache_clear, serve };

// Every command's options; run_command hands each command the part it reads.
struct options : lookup::site_options {
  command what = command::version;
  std::string artist;
  std::string title;
  std::string address;         // for `load`
  // The tags that `load` gives its lyric, for JSON and for the .lrc file.
  std::string tag_artist, tag_album, tag_title;
  // Which results `get` and `library` choose from.
  lookup::wanted_kind kind = lookup::wanted_kind::karaoke_if_any;
  std::size_t pick = 0;        // the 1-based number among the listed results of that kind; 0: the track's own
  std::optional<std::string> output_file;
  bool json = false;
  bool quiet = false;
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
