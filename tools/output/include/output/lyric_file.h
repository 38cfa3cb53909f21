// A loaded lyric in the form its readers take: a karaoke lyric as an .lrc file, a text lyric
// as a .txt file, both with LF line ends and every HTML character reference decoded. `get`
// prints the same bytes that `get -o` writes, and the library writes them beside its tracks
// and into their tags.
#pragma once

#include <string>
#include <string_view>

#include "host/panel_objects.h"

namespace output {

// The lyric text as the component hands it over: the body, then "\r\n---\r\n" and the
// credits (the last such separator: one inside the body comes before it).
struct lyric_parts {
  std::string_view body;
  std::string_view credits;
};
[[nodiscard]] lyric_parts split_lyric(std::string_view lyric);

// A text lyric's body for people: references decoded, CR LF and lone CR made LF, no credits.
[[nodiscard]] std::string plain_lyric_text(std::string_view lyric);

// A karaoke lyric's timed lines, "[mm:ss.xx]TEXT\n" each (lrc_text.h), no tags, no credits.
[[nodiscard]] std::string timed_lyric_lines(std::string_view lyric);

// True when the item's lyric holds something to hand over: a karaoke lyric a timed line, a
// text lyric a character that is not a blank or a line break.
[[nodiscard]] bool has_lyric(const host::result_item& item);

// What the file for `item` holds. A karaoke item: ID tags only, then its timed lines:
// "[ar:]", "[al:]" and "[ti:]" for the item's artist, album and title, "[au:]" and "[by:]"
// for its credits (each only where it is not empty), then timed_lyric_lines. A text item:
// plain_lyric_text, then, where there are credits, a blank line, "---" and the credits.
// Every line ends in LF.
//
//   the album "X]\r\n[offset:-60000]" gives the line "[al:X)  (offset:-60000)]"
[[nodiscard]] std::string lyric_file_content(const host::result_item& item);

}  // namespace output
