// A search's results as a table for a person at a terminal.
#pragma once

#include <string>
#include <vector>

#include "host/panel_objects.h"

namespace output {

// One header line and one line per listed result: number, kind, artist, album, title, address
// (the address that the item stores, in full). Columns are padded to their widest entry,
// counted in terminal columns (display_width.h, so that accented, wide and combined letters
// line up), with two spaces between them and none after the last. Names appear with their
// character references decoded (html_text.h), the address as the component gave it; for a
// terminal (`for_terminal`), every cell with its control characters and line breaks escaped
// (terminal_text.h). Every line ends in LF; an empty list gives the header alone.
[[nodiscard]] std::string results_table(const std::vector<host::result_item*>& listed, bool for_terminal);

}  // namespace output
