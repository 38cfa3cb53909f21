// What `melodara library` was asked to do, beyond the options that every lookup shares.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "lookup/site_options.h"
#include "lookup/wanted_kind.h"

namespace library {

// Where the lyric of a track goes.
enum class lyric_places { sidecar, sidecar_and_tags, tags };

struct library_options {
  std::vector<std::string> folders;
  // Sidecars under this folder, mirroring each track's path below its folder, instead of
  // beside the tracks.
  std::optional<std::string> out;
  lyric_places places = lyric_places::sidecar;
  bool force = false;    // redo tracks that are done
  bool dry_run = false;  // say what would be done; write nothing, ask the site nothing
};

// Everything that `melodara library` reads: where pages come from, which kind of lyric, how
// it reports, and the walk's own options.
struct library_command_options : lookup::site_options {
  lookup::wanted_kind kind = lookup::wanted_kind::karaoke_if_any;
  bool json = false;
  bool quiet = false;
  library_options library;
};

}  // namespace library
