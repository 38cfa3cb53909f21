#include "cli/run_command.h"

#include "cache/cache_commands.h"
#include "library/library_command.h"
#include "query/query_commands.h"
#include "serve/serve_command.h"

namespace cli {
namespace {

const lookup::site_options& site_of(const options& chosen) { return chosen; }

query::action query_action_of(command what) {
  switch (what) {
    case command::search: return query::action::search;
    case command::get: return query::action::get;
    case command::load: return query::action::load;
    default: return query::action::version;
  }
}

}  // namespace

int run_command(const options& chosen) {
  if (chosen.which == command::library) {
    return library::run_library({site_of(chosen), chosen.kind, chosen.json, chosen.quiet, chosen.library});
  }
  if (chosen.which == command::serve) return serve::run_serve({site_of(chosen), chosen.serve});
  if (chosen.which == command::cache_stats || chosen.which == command::cache_clear) {
    const cache::cache_action action =
        chosen.which == command::cache_stats ? cache::cache_action::stats : cache::cache_action::clear;
    return cache::run_cache_command({site_of(chosen), action, chosen.json});
  }
  query::query_options lookup = chosen;
  lookup.what = query_action_of(chosen.which);
  return query::run_query(lookup);
}

}  // namespace cli
