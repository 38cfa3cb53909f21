// The error that a lyric source raises of its own, which the panel meets as it passes through.
#pragma once

#include <stdexcept>

// A page that lacks a marker the scan cannot do without (an artist page without its left column,
// a song table's segment without a table) ends a Search with the standard library's out-of-range
// error and the message unreadable_page_message: what cutting a string at a position that was
// never found raises, which is how the panel has always met it. Callers that tell a page laid
// out otherwise from a failed download catch it by this name; it is no class of its own, so
// that the panel, which knows only the standard one, still sees the same error.
using unreadable_page_error = std::out_of_range;
inline constexpr char unreadable_page_message[] = "invalid string position";
