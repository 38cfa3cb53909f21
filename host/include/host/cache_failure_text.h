// What an SQLite failure on the page cache file means, in words that say what is wrong, where,
// and what to do: the part of a page_cache_error's message after "page cache FILE: ".
#pragma once

#include <string>

namespace host {

// `code` is SQLite's extended result code, `sqlite_words` its message, `system_error` the
// errno behind it (0 when none).
std::string cache_failure_text(int code, const std::string& sqlite_words, int system_error, const std::string& file);

// The folder that holds `file`: "." for a bare name.
std::string cache_folder_of(const std::string& file);

}  // namespace host
