/*
 * Sorts results into karaoke and text by their synced mark alone, and counts or picks among them
 * in listed order. The numbers it returns are 1-based positions in the whole list, not within one
 * kind.
 */
#include "lookup/result_choice.h"

namespace lookup {
namespace {

bool is_karaoke(const host::result_item& item) { return item.synced == synced_lyric; }

}  // namespace

const char* kind_name(const host::result_item& item) { return is_karaoke(item) ? "karaoke" : "text"; }

wanted_kind kind_of(const host::result_item& item) { return is_karaoke(item) ? wanted_kind::karaoke : wanted_kind::text; }

wanted_kind settled_kind(const std::vector<host::result_item*>& listed, wanted_kind wanted) {
  if (wanted != wanted_kind::karaoke_if_any) return wanted;
  return count_of_kind(listed, wanted_kind::karaoke) > 0 ? wanted_kind::karaoke : wanted_kind::text;
}

std::optional<chosen_result> pick_result(const std::vector<host::result_item*>& listed, wanted_kind kind,
                                         std::size_t pick) {
  std::size_t seen = 0;
  std::size_t number = 0;
  for (host::result_item* item : listed) {
    ++number;
    // seen grows only for results of the kind, so pick 0 never matches. With text, karaoke, text
    // and pick 2 of text, seen reaches 2 at the third item, which is returned as number 3.
    if (kind_of(*item) == kind && ++seen == pick) return chosen_result{item, number};
  }
  return std::nullopt;
}

std::size_t count_of_kind(const std::vector<host::result_item*>& listed, wanted_kind kind) {
  std::size_t count = 0;
  for (const host::result_item* item : listed) {
    if (kind_of(*item) == kind) ++count;
  }
  return count;
}

}  // namespace lookup
