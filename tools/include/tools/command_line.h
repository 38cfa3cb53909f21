// What a run of `melodara` was asked to do, as read from its command line.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "tools/library_options.h"
#include "tools/serve_settings.h"

namespace lookup {

enum class command { version, search, get, load, library, cache_stats, cache_clear, serve };

// Which results `get` and `library` choose from.
enum class wanted_kind { karaoke_if_any, karaoke, text };

struct options {
  command what = command::version;
  std::string artist;
  std::string title;
  std::string address;         // for `load`
  // The tags that `load` gives its lyric, for JSON and for the .lrc file.
  std::string tag_artist, tag_album, tag_title;
  wanted_kind kind = wanted_kind::karaoke_if_any;
  std::size_t pick = 0;        // the 1-based number among the listed results of that kind; 0: the track's own
  std::optional<std::string> output_file;
  bool json = false;
  bool quiet = false;
  std::optional<std::string> module_path;
  // Where pages come from: empty for the bundled site, else a directory or a mirror's
  // http(s) base address; `online` for the site itself.
  std::string site;
  bool online = false;
  double connect_timeout_seconds = 10;
  double timeout_seconds = 30;        // for each page
  // For the whole command; for each track's lookup in a library walk.
  double time_limit_seconds = 120;
  std::size_t max_pages = 50;
  // The pause between requests to the site; unset, the command's own default.
  std::optional<double> delay_seconds;
  library_options library;
  // Where pages fetched over HTTP are kept between runs: `cache_file` when named, else the
  // default file; nowhere with `no_cache`. Kept pages older than `cache_days` are checked
  // with the site before they are used.
  std::optional<std::string> cache_file;
  bool no_cache = false;
  double cache_days = 7;
  serve_settings serve;
};

// The outcome of reading the command line: the options to run with, or the exit status
// of a run that ended there (help printed: 0; a usage error, reported on stderr: 2).
struct parsed_command_line {
  std::optional<options> run;
  int exit_status = 0;
};

[[nodiscard]] parsed_command_line parse_command_line(int argc, char** argv);

}  // namespace lookup
