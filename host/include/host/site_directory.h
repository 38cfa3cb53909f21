// A copy of the site in a folder, as the bundled offline site is laid out: an index.tsv of
// "ADDRESS<TAB>FILE" lines (ADDRESS is what follows the site's base address, FILE a path
// relative to the folder; "#" starts a comment line) and the pages it names.
#pragma once

#include <cstddef>
#include <string>

#include "host/page_limits.h"
#include "host/panel_objects.h"

namespace host {

// Serves the folder's pages at `base_url` + ADDRESS; any other address has no page.
//
// The index may start with a UTF-8 byte order mark and end its lines in CR LF; blanks at the
// end of a line and around FILE do not count. The index and every page must be regular files
// of at most `max_page_bytes`, whose path, once symbolic links are resolved, lies inside the
// folder: a FIFO, a device, a folder or a file outside is refused rather than read.
//
// Raises std::runtime_error when the index cannot be read. Pages are read when asked for; a
// listed page that cannot be read raises std::runtime_error naming it and the reason:
// "cannot read site/pages/x.html: No such file or directory".
page_source pages_from_site_directory(const std::string& directory, const std::string& base_url,
                                      std::size_t max_page_bytes = kMaxPageBytes);

}  // namespace host
