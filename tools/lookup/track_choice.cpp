#include "lookup/track_choice.h"

#include <algorithm>

namespace lookup {
namespace {

bool is_karaoke(const host::result_item& item) { return item.synced == synced_lyric; }

bool is_of_kind(const host::result_item& item, wanted_kind kind) {
  return is_karaoke(item) == (kind == wanted_kind::karaoke);
}

// The last part of an address's path: for a song, the artist's part and the song's.
std::string_view song_segment(std::string_view address) {
  const std::size_t end = std::min(address.find_first_of("?#"), address.size());
  address = address.substr(0, end);
  const std::size_t slash = address.rfind('/');
  return slash == std::string_view::npos ? address : address.substr(slash + 1);
}

bool ends_with(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// A title equal as written and one equal once folded are the same song alike; one equal only
// with a version's mark set aside is another recording of it.
int closeness(title_fit fit) { return fit == title_fit::version_aside ? 1 : 0; }

}  // namespace

bool asks_for_every_song(std::string_view title) { return title.empty() || title == kEverySong; }

track_namer::track_namer(const host::result_list& results, const track_tags& track)
    : title_(track.title),
      album_key_(match_key(track.album)),
      title_words_(address_words(track.title)),
      title_words_aside_(address_words(title_.version)) {
  // The site builds a song's address from its artist's part and its title's words. The
  // artist's part is the artist's name in words, or, for a second artist of the same name,
  // more ("milena-reznickova-1"): it is read off the results that have a title.
  bool any_untitled = false;
  for (const auto& item : results.items()) any_untitled = any_untitled || item->title.empty();
  if (!any_untitled) return;
  std::map<std::string, std::string> artist_words;
  for (const auto& item : results.items()) {
    auto words = artist_words.find(item->artist);
    if (words == artist_words.end()) words = artist_words.emplace(item->artist, address_words(item->artist)).first;
    if (words->second.empty()) continue;
    std::set<std::string>& parts = artist_parts_[item->artist];
    parts.insert(words->second);
    if (item->title.empty()) continue;
    const std::string_view segment = song_segment(item->second_source);
    const std::string song = "-" + address_words(item->title);
    if (song.size() > 1 && ends_with(segment, song)) {
      const std::string_view part = segment.substr(0, segment.size() - song.size());
      if (part.substr(0, words->second.size()) == words->second) parts.insert(std::string(part));
    }
  }
}

std::optional<title_fit> track_namer::fit_by_address(const host::result_item& item) const {
  const auto parts = artist_parts_.find(item.artist);
  if (parts == artist_parts_.end() || title_words_.empty()) return std::nullopt;
  const std::string_view segment = song_segment(item.second_source);
  for (const std::string& part : parts->second) {
    if (segment.size() <= part.size() + 1 || segment.substr(0, part.size()) != part || segment[part.size()] != '-') {
      continue;
    }
    const std::string_view song = segment.substr(part.size() + 1);
    if (song == title_words_) return title_fit::folded;
    if (!title_words_aside_.empty() && song == title_words_aside_) return title_fit::version_aside;
  }
  return std::nullopt;
}

std::optional<title_fit> track_namer::fit(const host::result_item& item) const {
  if (item.title.empty()) return fit_by_address(item);
  return fit_of_title(item.title, title_);
}

bool track_namer::same_album(const host::result_item& item) const {
  return !album_key_.empty() && match_key(item.album) == album_key_;
}

std::vector<ranked_result> ranked_for_track(const host::result_list& results, const track_tags& track) {
  std::vector<ranked_result> ranked;
  if (asks_for_every_song(track.title)) return ranked;
  const track_namer namer(results, track);
  std::size_t number = 0;
  for (const auto& item : results.items()) {
    ++number;
    if (const std::optional<title_fit> fit = namer.fit(*item)) {
      ranked.push_back({item.get(), *fit, namer.same_album(*item), number});
    }
  }
  std::stable_sort(ranked.begin(), ranked.end(), [](const ranked_result& a, const ranked_result& b) {
    if (a.fit != b.fit) return a.fit < b.fit;
    return a.same_album && !b.same_album;
  });
  return ranked;
}

std::vector<host::result_item*> listed_for_track(const host::result_list& results, const track_tags& track) {
  std::vector<host::result_item*> listed;
  if (asks_for_every_song(track.title)) {
    for (const auto& item : results.items()) listed.push_back(item.get());
  } else {
    for (const ranked_result& one : ranked_for_track(results, track)) listed.push_back(one.item);
  }
  return listed;
}

host::result_item* best_of_kind(const host::result_list& results, wanted_kind kind, const track_tags& track) {
  for (const ranked_result& one : ranked_for_track(results, track)) {
    if (is_of_kind(*one.item, kind)) return one.item;
  }
  return nullptr;
}

track_pair pair_for_track(const host::result_list& results, const track_tags& track) {
  track_pair pair;
  const std::vector<ranked_result> ranked = ranked_for_track(results, track);
  if (ranked.empty()) return pair;
  const int best = closeness(ranked.front().fit);
  for (const ranked_result& one : ranked) {
    if (closeness(one.fit) != best) break;
    host::result_item*& slot = is_karaoke(*one.item) ? pair.karaoke : pair.text;
    if (slot == nullptr) slot = one.item;
  }
  return pair;
}

host::result_item* choose_for_track(const host::result_list& results, wanted_kind wanted, const track_tags& track) {
  if (wanted != wanted_kind::karaoke_if_any) return best_of_kind(results, wanted, track);
  const track_pair pair = pair_for_track(results, track);
  return pair.karaoke != nullptr ? pair.karaoke : pair.text;
}

}  // namespace lookup
