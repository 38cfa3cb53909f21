// LRCLIB's lyrics records, made from the component's results: which results a record carries,
// its stable id, its lyric fields, and its JSON.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/panel_objects.h"
#include "lookup/track_choice.h"

namespace serve {

// Which of the site's results one record stands for, and its names as the site writes them.
struct record_sources {
  std::string text_address;     // the text result's address; empty when it has none
  std::string karaoke_address;  // the karaoke result's address; empty when it has none
  std::string artist;
  std::string album;
  std::string title;
};

// A record for a text result, a karaoke result or both (either may be null, not both): the
// names are the text result's when there is one. A karaoke-only row may have no title of its
// own (it names the track by its address): the record then takes the title of `track`, which
// chose it, and its artist likewise, since LRCLIB's clients read trackName and artistName.
[[nodiscard]] record_sources sources_of(const host::result_item* text, const host::result_item* karaoke,
                                        const lookup::track_tags& track);

// Every record in a search's results that names `track` (names_the_track), in the source's
// order: a text result with the karaoke result that follows it for the same song (same artist,
// album and title) makes one record, as the site's row links them; any other result makes a
// record of its own. For an empty title, every result that has a title counts.
[[nodiscard]] std::vector<record_sources> records_in(const host::result_list& results, const lookup::track_tags& track);

// plainLyrics from a text lyric: its body (plain_lyric_text: references decoded, LF line
// ends, no credits), or nothing when the body holds only blanks.
[[nodiscard]] std::optional<std::string> plain_lyrics(const std::optional<std::string>& lyric_text);

// syncedLyrics from a karaoke lyric: its timed lines (timed_lyric_lines), or nothing when it
// has none.
[[nodiscard]] std::optional<std::string> synced_lyrics(const std::optional<std::string>& lyric_text);

struct lyrics_record {
  record_sources sources;
  double duration = 0;  // as the request gave it, 0 when it gave none
  std::optional<std::string> plain;
  std::optional<std::string> synced;
  std::uint32_t id = 0;  // as the record index hands it out
};

// {id, name, trackName, artistName, albumName, duration, instrumental, plainLyrics,
// syncedLyrics}, in that order.
[[nodiscard]] nlohmann::ordered_json record_json(const lyrics_record& record);

// JSON text for an answer: compact, UTF-8 as it is, a byte sequence that is not UTF-8 written
// as U+FFFD.
[[nodiscard]] std::string json_text_of(const nlohmann::ordered_json& document);

}  // namespace serve
