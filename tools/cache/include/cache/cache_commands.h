// `melodara cache stats` and `melodara cache clear`: what the page cache holds, and emptying
// it. Neither makes a cache file where there is none.
#pragma once

#include "tools/command_line.h"

namespace lookup {

// Runs `cache stats` or `cache clear` and returns kFound. Raises usage_error with
// --no-cache, host::page_cache_error for a file that is not a usable cache.
int run_cache_command(const options& chosen);

}  // namespace lookup
