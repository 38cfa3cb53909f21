/*
 * Turns a search's result list into lyrics records, and each record into LRCLIB's JSON. records_in
 * walks the results once, pairing a text result with a directly following karaoke result for the
 * same song. It asks sources_of for each record's addresses and names. plain_lyrics and
 * synced_lyrics turn fetched lyric text into the optional fields, and record_json with
 * json_text_of writes the answer.
 */
#include "serve/api_records.h"

#include <cmath>

#include "lookup/html_text.h"
#include "output/lyric_file.h"
#include "serve/api_error.h"

namespace serve {
namespace {

bool same_song(const host::result_item& text, const host::result_item& karaoke) {
  // synced == 1 marks a karaoke result; a pair must be the text result first and the karaoke
  // result second.
  return text.synced != 1 && karaoke.synced == 1 && text.artist == karaoke.artist && text.album == karaoke.album &&
         text.title == karaoke.title;
}

bool has_visible_character(std::string_view text) {
  return text.find_first_not_of(" \t\n") != std::string_view::npos;
}

nlohmann::ordered_json optional_text(const std::optional<std::string>& text) {
  if (!text) return nullptr;
  return *text;
}

// Whole seconds, rounded half up ("233.5" is 234): clients declare the duration an integer.
nlohmann::ordered_json duration_json(double seconds) { return static_cast<std::int64_t>(std::floor(seconds + 0.5)); }

}  // namespace

record_sources sources_of(const host::result_item* text, const host::result_item* karaoke,
                          const lookup::track_tags& track) {
  // Precondition: text and karaoke are not both null, or this dereferences null.
  const host::result_item& named = text != nullptr ? *text : *karaoke;
  record_sources sources;
  if (text != nullptr) sources.text_address = text->second_source;
  if (karaoke != nullptr) sources.karaoke_address = karaoke->second_source;
  sources.artist = named.artist.empty() ? track.artist : named.artist;
  // The album, unlike the artist and title, has no fallback from the track.
  sources.album = named.album;
  sources.title = named.title.empty() ? track.title : named.title;
  return sources;
}

std::vector<record_sources> records_in(const host::result_list& results, const lookup::track_tags& track) {
  std::vector<record_sources> records;
  const lookup::track_namer namer(results, track);
  const auto& items = results.items();
  for (std::size_t i = 0; i < items.size(); ++i) {
    const host::result_item& item = *items[i];
    // A karaoke result is never the first of a pair, since same_song needs a text result first.
    const bool paired = i + 1 < items.size() && same_song(item, *items[i + 1]);
    // A search for an empty title asks for every song; a song needs a title to be one.
    const bool named = lookup::asks_for_every_song(track.title) ? !item.title.empty() : namer.names_the_track(item);
    if (named) {
      if (item.synced == 1) {
        records.push_back(sources_of(nullptr, &item, track));
      } else {
        records.push_back(sources_of(&item, paired ? items[i + 1].get() : nullptr, track));
      }
    }
    // The paired karaoke result is skipped even when its text result did not name the track, so it
    // never makes a record of its own.
    if (paired) ++i;
  }
  return records;
}


std::optional<std::string> plain_lyrics(const std::optional<std::string>& lyric_text) {
  if (!lyric_text) return std::nullopt;
  std::string body = output::plain_lyric_text(*lyric_text);
  // A body of only blanks, tabs and line feeds counts as having no plain lyrics.
  if (!has_visible_character(body)) return std::nullopt;
  return body;
}

std::optional<std::string> synced_lyrics(const std::optional<std::string>& lyric_text) {
  if (!lyric_text) return std::nullopt;
  std::string lines = output::timed_lyric_lines(*lyric_text);
  if (lines.empty()) return std::nullopt;
  return lines;
}

nlohmann::ordered_json record_json(const lyrics_record& record) {
  nlohmann::ordered_json object;
  object["id"] = record.id;
  // Both name and trackName carry the title.
  object["name"] = lookup::decoded_html(record.sources.title);
  object["trackName"] = lookup::decoded_html(record.sources.title);
  object["artistName"] = lookup::decoded_html(record.sources.artist);
  object["albumName"] = lookup::decoded_html(record.sources.album);
  object["duration"] = duration_json(record.duration);
  // Always false: no record is marked instrumental.
  object["instrumental"] = false;
  object["plainLyrics"] = optional_text(record.plain);
  object["syncedLyrics"] = optional_text(record.synced);
  return object;
}

std::string json_text_of(const nlohmann::ordered_json& document) {
  return document.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace serve
