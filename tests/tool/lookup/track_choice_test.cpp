// The rule that says which results are the track's and which one is taken.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lookup/track_choice.h"

namespace {

// One row as the site lists it. A row with an empty title and a given address is a karaoke-only
// row, which can be matched only through the words of its address.
struct result {
  bool karaoke;
  const char* album;
  const char* title;
  const char* address = "";  // the song part; "#N" (its position) where not given
  const char* artist = "Milena Řezníčková";
};

// Rows are numbered from 1 in list order, so an expected "#2" names the second row given.
std::unique_ptr<host::result_list> list_of(const std::vector<result>& results) {
  auto list = std::make_unique<host::result_list>();
  int number = 0;
  for (const result& one : results) {
    // The cast reaches the result fields of the item that the list creates.
    auto* item = static_cast<host::result_item*>(list->NewItem());
    ++number;
    item->synced = one.karaoke ? synced_lyric : unsynced_lyric;
    item->artist = one.artist;
    item->album = one.album;
    item->title = one.title;
    item->second_source = *one.address != '\0' ? std::string("https://x/karaoke/") + one.address
                                               : "#" + std::to_string(number);
  }
  return list;
}

// The chosen result's address, "none" when nothing names the track.
std::string chosen(const std::vector<result>& results, lookup::wanted_kind wanted, const lookup::track_tags& track) {
  const auto list = list_of(results);
  // choose_for_track gives nullptr when no row names the track, and chosen turns that into "none".
  const host::result_item* item = lookup::choose_for_track(*list, wanted, track);
  return item == nullptr ? "none" : item->second_source;
}

// kText and kKaraoke name the first field of a result, so that each row reads as its kind.
constexpr bool kText = false;
constexpr bool kKaraoke = true;
// The track's tags in the order artist, title, album; the cases below that override the track use
// the same order.
const lookup::track_tags kTrack{"Milena Řezníčková", "Pod lípou", "Řeka v nás"};

}  // namespace

// The order these cases pin down is this. First comes whether a row names the song at all. Then an
// exact title outranks another version's, since a live karaoke loses to a plain text. Then the
// wanted kind, then as-written over folded, then a matching album, then the site's order. The
// first case shows that kind outranks both fit and album.
TEST(track_choice, TheSongBeforeItsKindThenKindThenFitThenAlbumThenOrder) {
  using lookup::wanted_kind;
  struct choice_case {
    const char* why;
    std::vector<result> results;
    wanted_kind wanted;
    const char* expected;
    // Most cases search for kTrack; the cases about karaoke-only rows and "*" give their own
    // track.
    lookup::track_tags track = kTrack;
  };
  // In "an artist's part read off its titled rows", the prefix "milena-reznickova-1" is learned
  // from a titled row whose address ends in that title's address words. Without such a row, as in
  // the "99" case, no number is assumed.
  const choice_case cases[] = {
      {"karaoke before a text of the same title", {{kText, "Řeka v nás", "Pod lípou"}, {kKaraoke, "Jiné", "POD LÍPOU"}},
       wanted_kind::karaoke_if_any, "#2"},
      {"the song's text before another version's karaoke, whose times would not fit",
       {{kKaraoke, "Řeka v nás", "Pod lípou (live)"}, {kText, "Jiné", "pod lipou"}}, wanted_kind::karaoke_if_any,
       "#2"},
      {"another version's karaoke where that is all", {{kKaraoke, "Jiné", "Pod lípou (live)"}},
       wanted_kind::karaoke_if_any, "#1"},
      {"equal as written before equal once folded", {{kKaraoke, "Řeka v nás", "Pod Lípou"}, {kKaraoke, "Jiné", "Pod lípou"}},
       wanted_kind::karaoke_if_any, "#2"},
      {"then the album, folded", {{kKaraoke, "Jiné", "Pod lípou"}, {kKaraoke, "ŘEKA V NÁS", "Pod lípou"}},
       wanted_kind::karaoke_if_any, "#2"},
      {"then the site's order", {{kText, "Jiné", "Pod lípou"}, {kText, "Jiné", "Pod lípou"}}, wanted_kind::text, "#1"},
      {"text only when asked", {{kKaraoke, "Řeka v nás", "Pod lípou"}, {kText, "Jiné", "Pod lípou (live)"}},
       wanted_kind::text, "#2"},
      {"karaoke only finds none", {{kText, "Řeka v nás", "Pod lípou"}}, wanted_kind::karaoke, "none"},
      {"containing is another song", {{kKaraoke, "Řeka v nás", "Pod lípou a most"}, {kText, "", "Pod"}},
       wanted_kind::karaoke_if_any, "none"},
      {"a karaoke-only row of another song is never taken",
       {{kKaraoke, "Noční vlak", "", "milena-reznickova-vanocni-koleda"}, {kText, "Jiné", "Žár"}},
       wanted_kind::karaoke_if_any, "none"},
      {"a karaoke-only row whose address names the track",
       {{kKaraoke, "Noční vlak", "", "milena-reznickova-vanocni-koleda"}}, wanted_kind::karaoke_if_any,
       "https://x/karaoke/milena-reznickova-vanocni-koleda",
       {"Milena Řezníčková", "Vánoční KOLEDA", ""}},
      {"an artist's part read off its titled rows",
       {{kText, "", "Ranní káva", "milena-reznickova-1-ranni-kava", "MILENA Řezníčková"},
        {kKaraoke, "", "", "milena-reznickova-1-vanocni-koleda", "MILENA Řezníčková"}},
       wanted_kind::karaoke, "https://x/karaoke/milena-reznickova-1-vanocni-koleda",
       {"MILENA Řezníčková", "Vánoční koleda", ""}},
      {"but no number guessed after the artist's name",
       {{kKaraoke, "", "", "milena-reznickova-99-luftballons"}}, wanted_kind::karaoke_if_any, "none",
       {"Milena Řezníčková", "Luftballons", ""}},
      {"an empty list", {}, wanted_kind::karaoke_if_any, "none"},
      {"a title that asks for every song names none", {{kKaraoke, "Řeka v nás", "Pod lípou"}},
       wanted_kind::karaoke_if_any, "none", {"Milena Řezníčková", "*", ""}},
  };
  for (const choice_case& one : cases) {
    EXPECT_EQ(chosen(one.results, one.wanted, one.track), one.expected) << one.why;
  }
}

// Row #4 is another song and row #3 is a karaoke-only row of another title, so only three rows are
// listed: #5 (exact with album), then #2 (folded), then #1 (another version). A title of "*" or an
// empty title lists all five rows.
TEST(track_choice, ListsWhatNamesTheTrackBestFirstOrEverythingForEverySong) {
  const auto list = list_of({{kKaraoke, "Jiné", "Pod lípou (live)"},
                             {kText, "Jiné", "POD lípou"},
                             {kKaraoke, "Noční vlak", "", "milena-reznickova-vanocni-koleda"},
                             {kKaraoke, "Řeka v nás", "Žlutý podzim"},
                             {kText, "Řeka v nás", "Pod lípou"}});
  const auto addresses = [](const std::vector<host::result_item*>& listed) {
    std::vector<std::string> kept;
    for (const host::result_item* item : listed) kept.push_back(item->second_source);
    return kept;
  };
  EXPECT_EQ(addresses(lookup::listed_for_track(*list, kTrack)), (std::vector<std::string>{"#5", "#2", "#1"}));
  EXPECT_EQ(addresses(lookup::listed_for_track(*list, {"Milena Řezníčková", "*", ""})).size(), 5u);
  EXPECT_EQ(addresses(lookup::listed_for_track(*list, {"Milena Řezníčková", "", ""})).size(), 5u);
  // pair_for_track pairs the best text with a karaoke. The only karaoke, #1, is a live version
  // while the best text, #5, is the plain title, so no karaoke is paired.
  const lookup::track_pair pair = lookup::pair_for_track(*list, kTrack);
  EXPECT_EQ(pair.text->second_source, "#5");
  EXPECT_EQ(pair.karaoke, nullptr) << "the karaoke is of another version than the best text";
}
