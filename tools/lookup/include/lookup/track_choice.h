// Which result a whole-library run (and the API server) takes for one track, given the track's
// own tags. Only a result whose title fits the track's counts: equal to it, containing it or
// contained in it, ASCII letters folded. Any other names another song, such as a karaoke row
// that has no title of its own, which the site's search lets through for every title. Among
// the results that fit, in order:
//   1. The kind: karaoke where any fits, else text (karaoke_if_any); karaoke only or text
//      only when asked for.
//   2. Among results of that kind, a title equal to the track's title, ASCII letters folded,
//      before a title that only contains the track's title or is contained in it.
//   3. Then a result whose album equals the track's album, ASCII letters folded.
//   4. Then the source's own order.
#pragma once

#include <string>

#include "host/panel_objects.h"
#include "lookup/wanted_kind.h"

namespace lookup {

// What a track's tags say about it.
struct track_tags {
  std::string artist;
  std::string title;
  std::string album;
};

// The best result of `kind` (karaoke or text) for `track` by rules 2 to 4; null when the list
// holds none of that kind whose title fits. The item belongs to `results`.
[[nodiscard]] host::result_item* best_of_kind(const host::result_list& results, wanted_kind kind,
                                              const track_tags& track);

// True when the result's title equals the track's title, contains it or is contained in it
// (rule 2's first two ranks). A result that fails this, such as one with an empty title, can
// be the best of its kind and still be another song: a caller that must not answer with
// another song's lyric checks the chosen result with it.
[[nodiscard]] bool names_the_track(const host::result_item& item, const track_tags& track);

// The result that rule 1 and then best_of_kind choose; null when there is none.
[[nodiscard]] host::result_item* choose_for_track(const host::result_list& results, wanted_kind wanted,
                                                  const track_tags& track);

}  // namespace lookup
