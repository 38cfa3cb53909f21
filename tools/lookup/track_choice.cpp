#include "lookup/track_choice.h"

#include <string_view>

namespace lookup {
namespace {

char fold(char letter) { return letter >= 'A' && letter <= 'Z' ? static_cast<char>(letter - 'A' + 'a') : letter; }

std::string folded(std::string_view text) {
  std::string out(text);
  for (char& letter : out) letter = fold(letter);
  return out;
}

constexpr int kTitleDoesNotFit = 2;

// 0 for an equal title, 1 for one that contains the track's or is contained in it,
// kTitleDoesNotFit else. An empty title is contained in every title but says nothing of the
// song: it does not fit.
int title_rank(const std::string& result_title, const std::string& track_title) {
  const std::string result = folded(result_title);
  const std::string track = folded(track_title);
  if (result == track) return 0;
  if (result.empty() || track.empty()) return kTitleDoesNotFit;
  if (result.find(track) != std::string::npos || track.find(result) != std::string::npos) return 1;
  return kTitleDoesNotFit;
}

bool is_of_kind(const host::result_item& item, wanted_kind kind) {
  return (item.synced == synced_lyric) == (kind == wanted_kind::karaoke);
}

}  // namespace

host::result_item* best_of_kind(const host::result_list& results, wanted_kind kind, const track_tags& track) {
  host::result_item* best = nullptr;
  int best_rank = 0;
  for (const auto& item : results.items()) {
    if (!is_of_kind(*item, kind)) continue;
    const int title = title_rank(item->title, track.title);
    if (title == kTitleDoesNotFit) continue;
    const bool other_album = folded(item->album) != folded(track.album);
    const int rank = title * 2 + (other_album ? 1 : 0);
    // Strictly better only: among equals the earlier result stays.
    if (best == nullptr || rank < best_rank) {
      best = item.get();
      best_rank = rank;
    }
  }
  return best;
}

bool names_the_track(const host::result_item& item, const track_tags& track) {
  return title_rank(item.title, track.title) < 2;
}

host::result_item* choose_for_track(const host::result_list& results, wanted_kind wanted, const track_tags& track) {
  if (wanted != wanted_kind::karaoke_if_any) return best_of_kind(results, wanted, track);
  if (host::result_item* karaoke = best_of_kind(results, wanted_kind::karaoke, track)) return karaoke;
  return best_of_kind(results, wanted_kind::text, track);
}

}  // namespace lookup
