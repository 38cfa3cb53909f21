// A search's results as a table for a person at a terminal.
#pragma once

#include <string>

#include "host/panel_objects.h"

namespace output {

// One header line and one line per result: number, kind, artist, album, title, address
// (the address that the item stores, in full). Columns are padded to their widest entry,
// counted in terminal columns (display_width.h, so that accented, wide and combined letters
// line up), with two spaces between them and none after the last. Texts appear byte for byte as the component gave
// them, or, `for_terminal`, with their control characters and line breaks escaped
// (terminal_text.h). Every line ends in LF; an empty list gives the header alone.
[[nodiscard]] std::string results_table(const host::result_list& results, bool for_terminal);

}  // namespace output
