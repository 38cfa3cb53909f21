// The command line of the page cache: where fetched pages are kept, for every command that
// fetches, and the `cache` command that shows or empties the cache.
#pragma once

#include <CLI/CLI.hpp>
#include <optional>

#include "cli/command_line.h"

namespace cli {

// --cache FILE, --no-cache and --cache-days N, on `app` so that every command has them.
void add_cache_options(CLI::App& app, options& chosen);

struct cache_command_line {
  CLI::App* cache = nullptr;
  CLI::App* stats = nullptr;
  CLI::App* clear = nullptr;
};

// `cache stats` and `cache clear`.
[[nodiscard]] cache_command_line add_cache_command(CLI::App& app);

// The command that the parsed `cache` line names; nothing when `cache` was not given.
[[nodiscard]] std::optional<command> parsed_cache_command(const cache_command_line& line);

}  // namespace cli
