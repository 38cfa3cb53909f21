// How wide text is on a terminal, for the lines that must line up or fit: the result table's
// columns and the progress line.
#pragma once

#include <cstddef>
#include <string_view>

namespace output {

// The columns that `text` (UTF-8) takes on a terminal, by libunistring's tables: two for a
// wide character (CJK), none for a combining mark or a control character, one for any other;
// a byte that is no part of a valid sequence counts as one.
//
//   display_width("Řezníčková") == 10
//   display_width("e\u0301") == 1      // e and a combining acute accent
//   display_width("\u65e5\u672c") == 4  // two wide characters
[[nodiscard]] std::size_t display_width(std::string_view text);

// The longest start of `text` that takes at most `columns` columns, cut between characters.
//
//   fitting_start("\u65e5\u672c", 3) == "\u65e5"
[[nodiscard]] std::string_view fitting_start(std::string_view text, std::size_t columns);

}  // namespace output
