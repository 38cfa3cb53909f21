// `melodara search`, `get`, `load` and `--version`: one lookup, shown or written.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "lookup/site_options.h"
#include "lookup/wanted_kind.h"

namespace query {

enum class action { version, search, get, load };

struct query_options : lookup::site_options {
  action what = action::version;
  std::string artist;
  std::string title;
  std::string address;         // for `load`
  // The tags that `load` gives its lyric, for JSON and for the .lrc file.
  std::string tag_artist, tag_album, tag_title;
  lookup::wanted_kind kind = lookup::wanted_kind::karaoke_if_any;
  std::size_t pick = 0;        // the 1-based number among the listed results of that kind; 0: the track's own
  std::optional<std::string> output_file;
  bool json = false;
  bool quiet = false;
};

// Runs the command and returns its exit status: kFound, or kNothingFound after saying on
// stderr what was missing. Raises usage_error for options that cannot work together with
// what was found, and std::exception for downloads, pages, files or a module that fail.
int run_query(const query_options& chosen);

}  // namespace query
