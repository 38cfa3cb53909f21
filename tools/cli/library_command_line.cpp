#include "cli/library_command_line.h"

#include <string>

#include "cli/option_checks.h"

namespace cli {

CLI::App* add_library_command(CLI::App& app, options& chosen, library_flags& flags) {
  CLI::App* library = app.add_subcommand(
      "library", "Find the lyric of every track in music folders and write it beside the track or into its tags");
  library->footer(
      "Pages come from the bundled offline site unless --site or --online says otherwise.\n"
      "Exit status: 0 the walk went through, whatever it found; 2 usage error; 3 the site could not be reached "
      "or was down, or another run works in a DIR; 130, 143 stopped by SIGINT, SIGTERM.");
  library->add_option("DIR", chosen.library.folders, "A music folder, walked with its subfolders")->required();
  CLI::Option* synced = library->add_flag("--synced", flags.synced, "Only karaoke (timed) lyrics");
  CLI::Option* plain = library->add_flag("--plain", flags.plain, "Only text lyrics");
  synced->excludes(plain);
  library
      ->add_option("--out", chosen.library.out,
                   "Write the .lrc and .txt files under DIR2, mirroring the tracks' paths, not beside the tracks")
      ->type_name("DIR2");
  CLI::Option* embed = library->add_flag("--embed", flags.embed, "Also write the lyric into the track's tags");
  CLI::Option* embed_only =
      library->add_flag("--embed-only", flags.embed_only, "Write the lyric into the track's tags only, no files");
  embed->excludes(embed_only);
  embed_only->excludes(library->get_option("--out"));
  library->add_flag("--force", chosen.library.force, "Look up again the tracks that are done");
  library->add_flag("--dry-run", chosen.library.dry_run, "Say what would be done; write nothing, ask nothing");
  library
      ->add_option("--delay", chosen.delay_seconds,
                   "Seconds between requests to the site (default 1 over HTTP, 0 for a folder site)")
      ->check(number_from(0, 86400, "seconds"))
      ->type_name("SECONDS");
  return library;
}

void apply_library_flags(const library_flags& flags, options& chosen) {
  if (flags.synced) chosen.kind = lookup::wanted_kind::karaoke;
  if (flags.plain) chosen.kind = lookup::wanted_kind::text;
  if (flags.embed) chosen.library.places = library::lyric_places::sidecar_and_tags;
  if (flags.embed_only) chosen.library.places = library::lyric_places::tags;
}

}  // namespace cli
