// What `melodara library` was asked to do, beyond the options that every lookup shares.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace lookup {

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

}  // namespace lookup
