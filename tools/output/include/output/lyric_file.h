// Writing a loaded lyric to a file: a karaoke lyric as an .lrc file that players read with
// its track tags, a text lyric as it is.
#pragma once

#include <string>
#include <string_view>

#include "host/panel_objects.h"

namespace output {

// The line end that `text` uses: CR LF when its first line ends so, LF when its first line
// ends in a lone LF; CR LF for text without a line end, as karaoke lines end.
//
//   line_end_of("[00:01.00]a\r\nb\n") == "\r\n"
//   line_end_of("a\nb") == "\n"
[[nodiscard]] std::string_view line_end_of(std::string_view text);

// What the file for `item` holds: for a karaoke item, an [ar:], [al:] and [ti:] line for the
// item's artist, album and title (each only when it is not empty), in the lyric's own line
// end, then the lyric text; for a text item the lyric text alone. The lyric is not changed;
// a tag's value loses its CR, LF, "]" and other control characters, so that a text from a
// page can neither end its tag early nor add lines of its own.
//
//   the album "X]\r\n[offset:-60000]" gives the line "[al:X[offset:-60000]"
[[nodiscard]] std::string lyric_file_content(const host::result_item& item);

}  // namespace output
