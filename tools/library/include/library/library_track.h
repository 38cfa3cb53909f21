// One track of a library walk: what its tags say, whether it is done already, and, where it
// is not, its lookup and the places its lyric is written to.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "library/library_options.h"
#include "library/library_walk.h"
#include "lookup/lookup_host.h"
#include "lookup/lyrics_panel.h"
#include "library/not_found_record.h"
#include "lookup/track_choice.h"

namespace library {

enum class track_outcome {
  karaoke,      // a karaoke lyric was found and written
  text,         // a text lyric was found and written
  not_found,    // the site has no lyric that fits
  done_before,  // its lyric is already where it was asked for
  no_tags,      // the file names no artist or no title
  failed,       // the file, the site or a write failed: see the reason
  to_look_up,   // a dry run would look it up
};

struct track_report {
  std::string path;
  lookup::track_tags tags;
  std::optional<track_outcome> outcome;  // none while the track still has to be looked up
  std::vector<std::string> files;        // the files written: lyric files, the track itself
  std::string reason;                    // why it failed
  bool download_failed = false;          // the failure was a page that could not be had
};

// Reads the track's tags and settles every outcome that needs no request: no tags; done
// before (unless forced), where its lyric is already in every place asked for or `not_found`
// holds it; and, in a dry run, to look up. A file that TagLib cannot read is failed. Leaves
// the outcome empty for a track to look up.
[[nodiscard]] track_report examine_track(const found_track& track, const library_command_options& chosen,
                                         const not_found_record& not_found);

// Looks the track up, one search and one load through `panel`, and writes its lyric where
// `chosen` says. Errors are caught and kept in the report as a failure; `pages` tells which
// page the component could not read.
void look_up_track(track_report& report, const found_track& track, const library_command_options& chosen, lookup::lyrics_panel& panel,
                   const lookup::lookup_host& pages);

}  // namespace library
