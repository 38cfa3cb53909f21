// Which page cache a command uses: the file that --cache names, else the user's cache
// directory's, or none with --no-cache.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "host/page_cache.h"
#include "lookup/site_options.h"

namespace lookup {

// $XDG_CACHE_HOME/melodara/pages.sqlite where XDG_CACHE_HOME is an absolute path (a relative
// one is ignored, as the XDG rules ask), else $HOME/.cache/melodara/pages.sqlite. Raises
// std::runtime_error when neither variable gives a place.
[[nodiscard]] std::string default_cache_file();

// The file that `chosen` asks for; nothing with --no-cache.
[[nodiscard]] std::optional<std::string> chosen_cache_file(const site_options& chosen);

// The cache of the file that `chosen` asks for, opened, with the default file's directory
// made where missing; null with --no-cache. Raises host::page_cache_error.
[[nodiscard]] std::unique_ptr<host::page_cache> open_chosen_cache(const site_options& chosen);

// --cache-days as a duration, to the second.
[[nodiscard]] std::chrono::seconds cache_age_of(const site_options& chosen);

}  // namespace lookup
