// The rule that picks one result for a track from its tags.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lookup/track_choice.h"

namespace {

struct result {
  bool karaoke;
  const char* album;
  const char* title;
};

// A list holding `results` in order; each item's address is its position, "#1", "#2", ...
std::unique_ptr<host::result_list> list_of(const std::vector<result>& results) {
  auto list = std::make_unique<host::result_list>();
  int number = 0;
  for (const result& one : results) {
    auto* item = static_cast<host::result_item*>(list->NewItem());
    item->synced = one.karaoke ? synced_lyric : unsynced_lyric;
    item->album = one.album;
    item->title = one.title;
    item->second_source = "#" + std::to_string(++number);
  }
  return list;
}

std::string chosen(const std::vector<result>& results, lookup::wanted_kind wanted, const lookup::track_tags& track) {
  const auto list = list_of(results);
  const host::result_item* item = lookup::choose_for_track(*list, wanted, track);
  return item == nullptr ? "none" : item->second_source;
}

constexpr bool kText = false;
constexpr bool kKaraoke = true;
const lookup::track_tags kTrack{"Milena Řezníčková", "Pod lípou", "Řeka v nás"};

}  // namespace

TEST(track_choice, KindComesFirstThenTitleThenAlbumThenOrder) {
  using lookup::wanted_kind;
  struct choice_case {
    const char* why;
    std::vector<result> results;
    wanted_kind wanted;
    const char* expected;
  };
  const choice_case cases[] = {
      {"karaoke before an exact text", {{kText, "Řeka v nás", "Pod lípou"}, {kKaraoke, "Jiné", "Pod lípou (live)"}},
       wanted_kind::karaoke_if_any, "#2"},
      {"text where there is no karaoke", {{kText, "Jiné", "Pod lípou (live)"}, {kText, "", "pod LÍPOU"}},
       wanted_kind::karaoke_if_any, "#1"},
      {"equal title, ASCII folded, before containing", {{kKaraoke, "Řeka v nás", "Pod lípou (live)"},
                                                       {kKaraoke, "Jiné", "POD lípou"}},
       wanted_kind::karaoke_if_any, "#2"},
      {"contained title before an unrelated one", {{kKaraoke, "Řeka v nás", ""}, {kKaraoke, "Jiné", "Pod"}},
       wanted_kind::karaoke_if_any, "#2"},
      {"then the album", {{kKaraoke, "Jiné", "Pod lípou"}, {kKaraoke, "Řeka v nás", "Pod lípou"}},
       wanted_kind::karaoke_if_any, "#2"},
      {"album folded as ASCII only", {{kKaraoke, "ŘEKA V NÁS", "Pod lípou"}, {kKaraoke, "Řeka V Nás", "Pod lípou"}},
       wanted_kind::karaoke_if_any, "#2"},
      {"then page order", {{kText, "Jiné", "Pod lípou"}, {kText, "Jiné", "Pod lípou"}}, wanted_kind::text, "#1"},
      {"text only when asked", {{kKaraoke, "Řeka v nás", "Pod lípou"}, {kText, "Jiné", "Pod lípou (live)"}},
       wanted_kind::text, "#2"},
      {"karaoke only finds none", {{kText, "Řeka v nás", "Pod lípou"}}, wanted_kind::karaoke, "none"},
      {"a karaoke without a title of its own is no karaoke of the track",
       {{kKaraoke, "Řeka v nás", ""}, {kText, "Jiné", "Pod lípou (live)"}}, wanted_kind::karaoke_if_any, "#2"},
      {"another song's karaoke neither", {{kKaraoke, "Řeka v nás", "Noční vlak"}, {kText, "Jiné", "Pod lípou"}},
       wanted_kind::karaoke_if_any, "#2"},
      {"nothing that fits is nothing", {{kKaraoke, "Řeka v nás", ""}, {kText, "Řeka v nás", "Žár"}},
       wanted_kind::karaoke_if_any, "none"},
      {"an empty list", {}, wanted_kind::karaoke_if_any, "none"},
  };
  for (const choice_case& one : cases) {
    EXPECT_EQ(chosen(one.results, one.wanted, kTrack), one.expected) << one.why;
  }
}

TEST(track_choice, OnlyAnEqualOrContainingTitleNamesTheTrack) {
  const auto list = list_of({{kKaraoke, "Řeka v nás", "POD lípou"},
                             {kKaraoke, "Jiné", "Pod lípou (live)"},
                             {kKaraoke, "Jiné", "Pod"},
                             {kKaraoke, "Noční vlak", ""},
                             {kKaraoke, "Řeka v nás", "Žlutý podzim"}});
  std::vector<bool> named;
  for (const auto& item : list->items()) named.push_back(lookup::names_the_track(*item, kTrack));
  EXPECT_EQ(named, (std::vector<bool>{true, true, true, false, false}));
}
