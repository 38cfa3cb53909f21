// Why a page cache file cannot keep pages, found by looking at the file and its folder without
// changing anything: for `melodara cache stats`, so that whoever reads a server's "page cache
// ... lookups go on from the site" line can see whether the cause is still there.
#pragma once

#include <string>
#include <vector>

namespace host {

// Each problem as one plain sentence that says what is wrong and what to do; none for a file
// that can keep pages, or that is not made yet in a folder where it can be. Looks at: the
// folder (there, writable), the file and its -wal and -shm (writable), the free space of the
// file system, and SQLite's quick check of the file, read only.
std::vector<std::string> cache_file_problems(const std::string& file);

}  // namespace host
