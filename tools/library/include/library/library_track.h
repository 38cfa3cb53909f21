// One track of a library walk: what its tags say, whether it is done already, and, where it
// is not, its lookup and the places its lyric is written to.
#pragma once

#include <functional>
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
  skipped,      // left alone for the reason given: not a regular file, shares a lyric file, ...
  failed,       // the file, the site or a write failed: see the reason
  to_look_up,   // a dry run would look it up
};

struct track_report {
  std::string path;
  lookup::track_tags tags;
  std::optional<track_outcome> outcome;  // none while the track still has to be looked up
  std::vector<std::string> files;        // the files written: lyric files, the track itself
  std::string reason;                    // why it failed or was skipped, without its path
  bool download_failed = false;          // the site failed, not the track: counts toward "the site is down"
  bool keeps_tag_lyric = false;          // a lyric in its tags that only --force replaces
};

// The folders one track's files are in, opened by descriptor for it.
struct track_place {
  int folder = -1;  // the track's own folder
  // The folder its lyric file goes to: the track's own, or the mirror under --out, made
  // where missing when `make` is true; -1 for a mirror that is not there and not made.
  std::function<int(bool make)> lyric_folder;
  std::string lyric_stem;  // the lyric file's path without its extension, as shown
  const library_root* root = nullptr;
};

// Reads the track's tags and settles every outcome that needs no request: a file that is
// no regular file or shares its lyric file with another track; no tags; done before
// (unless forced), where its lyric is already in every place asked for or `not_found`
// holds it; a name whose lyric file's would be too long, or tags too long to ask for
// (failed); and, in a dry run, to look up. Leaves the outcome empty for a track to look up.
[[nodiscard]] track_report examine_track(const found_track& track, const track_place& place, const library_command_options& chosen,
                                         const not_found_record* not_found);

// Looks the track up, one search and one load through `panel`, and writes its lyric where
// `chosen` says. Errors are caught and kept in the report as a failure; a failure of the
// site rather than of this track (a page that could not be had, a search or lyric page
// missing or not laid out as the site's, as `pages` tells) is marked
// download_failed and is never taken for "not found".
void look_up_track(track_report& report, const found_track& track, const track_place& place, const library_command_options& chosen,
                   lookup::lyrics_panel& panel, const lookup::lookup_host& pages);

}  // namespace library
