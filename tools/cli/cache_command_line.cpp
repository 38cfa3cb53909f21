#include "cli/cache_command_line.h"

#include <string>

#include "cli/option_checks.h"

namespace cli {
namespace {

// The most days that --cache-days allows: a hundred years. 0 checks every kept page each time
// it is used.
constexpr double kMostDays = 36500;

}  // namespace

void add_cache_options(CLI::App& app, options& chosen) {
  CLI::Option* file = app.add_option("--cache", chosen.cache_file,
                                     "Keep pages fetched over HTTP in this SQLite file (default: "
                                     "$XDG_CACHE_HOME/melodara/pages.sqlite, or ~/.cache/melodara/)");
  file->type_name("FILE");
  CLI::Option* none = app.add_flag("--no-cache", chosen.no_cache, "Fetch every page, keep none");
  file->excludes(none);
  app.add_option("--cache-days", chosen.cache_days,
                 "Check a kept page with the site once it is older than this (default 7)")
      ->check(number_from(0, kMostDays, "days"))
      ->type_name("N");
}

cache_command_line add_cache_command(CLI::App& app) {
  cache_command_line line;
  line.cache = app.add_subcommand("cache", "Show or empty the cache of pages fetched over HTTP");
  line.stats = line.cache->add_subcommand("stats", "How many pages the cache holds, their size and age");
  line.clear = line.cache->add_subcommand("clear", "Remove every page from the cache");
  line.cache->require_subcommand(1);
  for (CLI::App* command : {line.cache, line.stats, line.clear}) command->fallthrough();
  return line;
}

std::optional<command> parsed_cache_command(const cache_command_line& line) {
  if (line.stats->parsed()) return command::cache_stats;
  if (line.clear->parsed()) return command::cache_clear;
  return std::nullopt;
}

}  // namespace cli
