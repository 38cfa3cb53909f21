// Which of a search's results are the track's, and which one each command takes. `get`,
// `library` and `serve` all choose here, so that no command hands out another song's lyric.
//
// The tool asks the component for every song of the artist (kEverySong) and chooses itself:
// the component's own title test, which the player's panel relies on, compares bytes and lets
// through the site's karaoke-only rows for any title.
//
// A result names the track when its title fits the track's title (title_match.h: equal as
// written, equal once folded, equal once a version's mark is set aside); a result without a
// title of its own (a karaoke-only row) when the song part of its address, what follows the
// artist's part, is the track's title as the site writes names into addresses. A result that
// names no track is never chosen. Among those that do, the better fit comes first, then a
// result from the track's album (equal once folded), then the site's order.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "host/panel_objects.h"
#include "lookup/title_match.h"
#include "lookup/wanted_kind.h"

namespace lookup {

// What a track's tags say about it.
struct track_tags {
  std::string artist;
  std::string title;
  std::string album;
};

// The title that asks the component for every song of the artist.
inline constexpr char kEverySong[] = "*";

// True for a title that names no song but asks for every one: "*" or "".
[[nodiscard]] bool asks_for_every_song(std::string_view title);

// Tells, for the results of one search, which name a track and how well.
class track_namer {
 public:
  // `results` and `track` must outlive the namer.
  track_namer(const host::result_list& results, const track_tags& track);

  // How the result fits the track; nothing when it names another song (or none).
  [[nodiscard]] std::optional<title_fit> fit(const host::result_item& item) const;
  [[nodiscard]] bool names_the_track(const host::result_item& item) const { return fit(item).has_value(); }
  // The result's album is the track's, once both are folded.
  [[nodiscard]] bool same_album(const host::result_item& item) const;

 private:
  std::optional<title_fit> fit_by_address(const host::result_item& item) const;

  title_keys title_;
  std::string album_key_;
  std::string title_words_;          // the track's title as address words
  std::string title_words_aside_;    // the same with its version's mark set aside
  // By artist as the results write it: the parts that its addresses start with.
  std::map<std::string, std::set<std::string>> artist_parts_;
};

struct ranked_result {
  host::result_item* item;
  title_fit fit;
  bool same_album;
  std::size_t number;  // 1-based, in the site's order
};

// Every result that names the track, best first: the better fit, then the track's album,
// then the site's order.
[[nodiscard]] std::vector<ranked_result> ranked_for_track(const host::result_list& results, const track_tags& track);

// What a listing shows for the track: ranked_for_track's results, or, for a title that asks
// for every song, every result in the site's order.
[[nodiscard]] std::vector<host::result_item*> listed_for_track(const host::result_list& results,
                                                               const track_tags& track);

// The best result of `kind` (karaoke or text) that names the track; null when there is none.
[[nodiscard]] host::result_item* best_of_kind(const host::result_list& results, wanted_kind kind,
                                              const track_tags& track);

// The result for the track: with karaoke_if_any, karaoke where one is as good a fit as the
// best (a title equal as written and one equal once folded count alike), else text; so a
// text of the song itself wins over a karaoke of another version of it, whose times would not
// fit the track. Karaoke or text only when asked. Null when nothing names the track.
[[nodiscard]] host::result_item* choose_for_track(const host::result_list& results, wanted_kind wanted,
                                                  const track_tags& track);

// A text and a karaoke result for one record of the track, chosen as choose_for_track
// chooses: each the best of its kind among the results as good as the best; either may be
// null, both when nothing names the track.
struct track_pair {
  host::result_item* text = nullptr;
  host::result_item* karaoke = nullptr;
};
[[nodiscard]] track_pair pair_for_track(const host::result_list& results, const track_tags& track);

}  // namespace lookup
