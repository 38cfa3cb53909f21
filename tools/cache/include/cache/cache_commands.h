// `melodara cache stats` and `melodara cache clear`: what the page cache holds, and emptying
// it. Neither makes a cache file where there is none.
#pragma once

#include "lookup/site_options.h"

namespace cache {

enum class cache_action { stats, clear };

struct cache_options : lookup::site_options {
  cache_action action = cache_action::stats;
  bool json = false;
};

// Runs `cache stats` or `cache clear` and returns kFound; `cache stats` returns kFailure when
// it finds the file unable to keep pages (each cause on a "trouble" line). Raises usage_error
// with --no-cache, host::page_cache_error for a file that is not a usable cache.
int run_cache_command(const cache_options& chosen);

}  // namespace cache
