#include "cli/command_line.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <string>
#include <vector>

#include "host/message_text.h"
#include "cli/cache_command_line.h"
#include "process/exit_status.h"
#include "cli/library_command_line.h"
#include "cli/option_checks.h"
#include "serve/serve_command_line.h"
#include "output/standard_output.h"
#include "output/terminal_text.h"

namespace cli {
namespace {

constexpr char kDescription[] =
    "Looks up lyrics on the Melodara site through the foo_lyricsource_melodara component, "
    "loaded and driven as the player's lyrics panel drives it.";
constexpr char kFooter[] =
    "Pages come from the bundled offline site unless --site or --online says otherwise.\n"
    "Exit status: 0 found, 1 nothing found, 2 usage error, 3 download or site error.";

// The most pages that --max-pages allows: far more than any search of the site needs.
constexpr unsigned long long kMostPages = 100000;

// The most seconds that a time option allows: a day.
constexpr double kMostSeconds = 86400;

void add_page_options(CLI::App& app, options& chosen) {
  CLI::Option* site = app.add_option("--site", chosen.site,
                                     "Another copy of the site: a folder laid out as the bundled one, or "
                                     "a mirror's base address (http://HOST:PORT) that serves the site's paths")
                          ->check(not_empty("a folder or an address"));
  site->type_name("DIR|URL");
  CLI::Option* online = app.add_flag("--online", chosen.online, "Fetch pages from the site itself, over HTTPS");
  site->excludes(online);
  app.add_option("--module", chosen.module_path, "The component module to load")
      ->type_name("FILE")
      ->check(not_empty("a file name"));
  app.add_option("--connect-timeout", chosen.connect_timeout_seconds, "Seconds allowed to connect (default 10)")
      ->check(seconds_up_to(kMostSeconds))
      ->type_name("SECONDS");
  app.add_option("--timeout", chosen.timeout_seconds, "Seconds allowed for each page (default 30)")
      ->check(seconds_up_to(kMostSeconds))
      ->type_name("SECONDS");
  app.add_option("--time-limit", chosen.time_limit_seconds,
                 "Seconds allowed for the whole command, every page included (default 120; for each track in "
                 "library)")
      ->check(seconds_up_to(kMostSeconds))
      ->type_name("SECONDS");
  app.add_option("--max-pages", chosen.max_pages,
                 "Pages that one command may fetch (default 50; for each track in library)")
      ->check(counting_number(kMostPages, "a number of pages"))
      ->type_name("N");
}

void add_output_options(CLI::App& command, options& chosen) {
  command
      .add_option("-o,--output", chosen.output_file,
                  "Write the lyric to FILE instead of printing it (karaoke with [ar:], [al:], [ti:] tags)")
      ->type_name("FILE")
      ->check(not_empty("a file name"));
}

// What a command line holds that no option or argument takes, in the order given.
std::string unexpected(const std::vector<std::string>& extras) {
  for (const std::string& extra : extras) {
    if (extra.size() > 1 && extra[0] == '-') return "unknown option " + host::shortened(extra);
  }
  std::string listed;
  for (const std::string& extra : extras) listed += " " + host::shortened(extra);
  return (extras.size() == 1 ? "unexpected argument:" : "unexpected arguments:") + listed;
}

parsed_command_line usage_error_of(const std::string& message) {
  std::fprintf(stderr, "melodara: %s (see melodara --help)\n", output::message_line(message).c_str());
  parsed_command_line parsed;
  parsed.exit_status = process::kUsageError;
  return parsed;
}

}  // namespace

parsed_command_line parse_command_line(int argc, char** argv) {
  options chosen;
  CLI::App app(kDescription, "melodara");
  app.footer(kFooter);
  bool version = false;
  app.add_flag("--version", version, "Print the component's version record");
  app.add_flag("--json", chosen.json, "Print the results and the lyric as JSON");
  app.add_flag("-q,--quiet", chosen.quiet, "No progress line while pages download");
  add_page_options(app, chosen);
  add_cache_options(app, chosen);

  CLI::App* search = app.add_subcommand("search", "List what the site has for a track");
  search->add_option("ARTIST", chosen.artist, "The track's artist")->required();
  search->add_option("TITLE", chosen.title, "The track's title")->required();

  CLI::App* get = app.add_subcommand("get", "Load one result for a track and print its lyric");
  get->add_option("ARTIST", chosen.artist, "The track's artist")->required();
  get->add_option("TITLE", chosen.title, "The track's title")->required();
  bool synced = false;
  bool plain = false;
  CLI::Option* synced_flag = get->add_flag("--synced", synced, "Only karaoke (timed) results");
  CLI::Option* plain_flag = get->add_flag("--plain", plain, "Only text results");
  synced_flag->excludes(plain_flag);
  get->add_option("--pick", chosen.pick, "Take the Nth result of the kind asked, in the order that search lists them, instead of the track's own")
      ->check(counting_number(kMostPages * 1000, "a result number"))
      ->type_name("N");
  add_output_options(*get, chosen);

  CLI::App* load = app.add_subcommand("load", "Load the lyric at one result address");
  load->add_option("ADDRESS", chosen.address, "A result's address, or its path on the site")->required();
  bool load_synced = false;
  load->add_flag("--synced", load_synced,
                 "Insist that the address is a karaoke (timed) one; the address tells the kind either way");
  load->add_option("--artist", chosen.tag_artist, "The artist, for the [ar:] tag and the JSON")->type_name("TEXT");
  load->add_option("--album", chosen.tag_album, "The album, for the [al:] tag and the JSON")->type_name("TEXT");
  load->add_option("--title", chosen.tag_title, "The title, for the [ti:] tag and the JSON")->type_name("TEXT");
  add_output_options(*load, chosen);

  library_flags library_choices;
  CLI::App* library = add_library_command(app, chosen, library_choices);
  const cache_command_line cache = add_cache_command(app);
  CLI::App* serve = serve::add_serve_command(app, chosen.serve);

  for (CLI::App* command : {search, get, load, library, serve, cache.cache, cache.stats, cache.clear}) {
    command->fallthrough();
    command->allow_extras();  // reported below, in the order given
  }
  app.allow_extras();
  app.require_subcommand(0, 1);

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    output::write_standard_output(app.help());
    return {};
  } catch (const CLI::ParseError& error) {
    // An unknown option also shifts the arguments after it ("search -x y" lacks a TITLE):
    // the unknown option is the error to name.
    if (!app.remaining().empty()) return usage_error_of(unexpected(app.remaining()));
    return usage_error_of(error.what());
  }
  if (!app.remaining().empty()) return usage_error_of(unexpected(app.remaining()));

  const bool has_command =
      search->parsed() || get->parsed() || load->parsed() || library->parsed() || serve->parsed() ||
      cache.cache->parsed();
  if (version && has_command) return usage_error_of("--version takes no command");
  if (version) {
    chosen.which = command::version;
  } else if (search->parsed()) {
    chosen.which = command::search;
  } else if (get->parsed()) {
    chosen.which = command::get;
    if (synced) chosen.kind = lookup::wanted_kind::karaoke;
    if (plain) chosen.kind = lookup::wanted_kind::text;
  } else if (load->parsed()) {
    chosen.which = command::load;
    chosen.kind = load_synced ? lookup::wanted_kind::karaoke : lookup::wanted_kind::karaoke_if_any;
  } else if (library->parsed()) {
    chosen.which = command::library;
    apply_library_flags(library_choices, chosen);
  } else if (const std::optional<command> cache_action = parsed_cache_command(cache)) {
    chosen.which = *cache_action;
  } else if (serve->parsed()) {
    chosen.which = command::serve;
  } else {
    return usage_error_of("name a command: search, get, load, library, serve or cache");
  }
  parsed_command_line parsed;
  parsed.run = std::move(chosen);
  return parsed;
}

}  // namespace cli
