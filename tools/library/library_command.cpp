/*
 * Runs the library command: it checks the folders, lists the tracks under them, binds a lyrics
 * panel to one page host, and then takes each track through examine_track and, where that leaves
 * no outcome, through look_up_track. Each report is counted into one summary and printed per track
 * as JSON or, in a dry run, as a "to look up" line, while a progress line is drawn on stderr at a
 * terminal. A run of failed downloads stops the loop, and the exit status comes from that and from
 * whether any lookup reached the site.
 */
#include "library/library_command.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "process/exit_status.h"
#include "lookup/install_paths.h"
#include "library/library_outputs.h"
#include "library/library_report.h"
#include "library/library_track.h"
#include "library/library_walk.h"
#include "lookup/lookup_host.h"
#include "lookup/lyrics_panel.h"
#include "output/one_line.h"
#include "output/standard_output.h"
#include "output/terminal_text.h"

namespace library {
namespace {

// stat follows links, so a symbolic link to a folder passes as a folder here.
bool is_folder(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

void check_folders(const library_options& library) {
  for (const std::string& folder : library.folders) {
    if (!is_folder(folder)) throw process::usage_error("library: " + folder + " is not a folder");
  }
  // An --out that does not exist yet passes: only an existing non-folder is refused, since
  // library_outputs makes the folder later.
  struct stat status {};
  if (library.out && ::stat(library.out->c_str(), &status) == 0 && !S_ISDIR(status.st_mode)) {
    throw process::usage_error("library: --out " + *library.out + " is not a folder");
  }
}

// Text for a person: at a terminal, with what the terminal would act on escaped.
void print_for_person(const std::string& text) {
  output::write_standard_output(::isatty(STDOUT_FILENO) == 1 ? output::escaped_for_terminal(text) : text);
}

const char* skip_words(const skipped_file& file) {
  switch (file.reason) {
    case skip_reason::not_regular_file:
      return "not a regular file";
    case skip_reason::leads_outside:
      return "a link to a folder outside the music folder";
    case skip_reason::own_copy:
      break;
  }
  return file.removed ? "a copy left by an interrupted run; removed" : "a copy left by an interrupted run";
}

}  // namespace

int run_library(const library_command_options& chosen) {
  // Checked before anything is listed, so that a wrong argument is a usage error rather than a
  // runtime error from list_tracks.
  check_folders(chosen.library);
  const std::vector<std::string> subfolders = out_subfolders(chosen.library);
  walk_settings settings;
  // A dry run neither locks nor removes leftovers, because removal is only done while the lock is
  // held.
  settings.lock_folders = !chosen.library.dry_run;
  settings.remove_leftovers = !chosen.library.dry_run;
  const library_listing listing = list_tracks(chosen.library.folders, settings);

  // A walk asks a site over HTTP a second apart unless --delay says otherwise.
  lookup::site_options site = chosen;
  site.http_delay_seconds = 1;
  lookup::lookup_host pages(site, nullptr);
  // After the hosts, so that the source lets go of them first.
  const std::unique_ptr<lookup::lyrics_panel> panel =
      lookup::load_lyrics_panel(chosen.module_path.value_or(lookup::default_module_path()));
  panel->bind(pages);

  std::optional<library_progress> progress;
  // Progress is drawn only when not quiet and stderr is a terminal; otherwise every progress call
  // below is skipped.
  if (!chosen.quiet && ::isatty(STDERR_FILENO)) progress.emplace(stderr);
  library_outputs outputs(chosen, listing, subfolders);
  library_summary summary;
  for (const unreadable_folder& folder : listing.unreadable) summary.failures.push_back({folder.path, folder.reason});
  for (const library_failure& problem : outputs.problems()) summary.failures.push_back(problem);
  // The progress line is wiped first, so that a printed line does not end up mixed with it.
  const auto print_line = [&](const std::string& line) {
    if (progress) progress->wipe();
    if (chosen.json) {
      output::write_standard_output(line);
    } else {
      print_for_person(line);
    }
  };
  // Skipped files are counted before any track; a person sees them only in the summary, a script
  // sees one JSON line each.
  for (const skipped_file& file : listing.skipped) {
    track_report report;
    report.path = file.path;
    report.outcome = track_outcome::skipped;
    report.reason = skip_words(file);
    summary.count(report);
    if (chosen.json) print_line(track_json_line(report));
  }

  int failed_downloads_in_a_row = 0;
  bool site_asked = false;
  bool site_answered = false;
  std::string last_download_error;
  const std::size_t count = listing.tracks.size();
  for (std::size_t number = 1; number <= count; ++number) {
    const found_track& track = listing.tracks[number - 1];
    track_report report;
    std::optional<track_place> place;
    // When place_of or examine_track raises, the outcome is set to failed, so the lookup below,
    // which needs *place, is never reached without a place.
    try {
      place = outputs.place_of(track);
      report = examine_track(track, *place, chosen, outputs.record_of(track));
    } catch (const std::exception& error) {
      report.path = track.path;
      report.outcome = track_outcome::failed;
      report.reason = error.what();
    }
    if (progress) progress->show(number, count, report);
    const bool asks_site = !report.outcome;
    if (asks_site) {
      pages.begin_lookup();  // each track has the command's bounds to itself
      look_up_track(report, track, *place, chosen, *panel, pages);
      // A record that cannot be written costs only another lookup on the next run.
      if (report.outcome == track_outcome::not_found) {
        if (not_found_record* record = outputs.record_of(track)) record->add(track.relative, report.tags, chosen.kind);
      }
      if (progress) progress->show(number, count, report);
    }
    summary.count(report);
    if (chosen.json) {
      print_line(track_json_line(report));
    } else if (report.outcome == track_outcome::to_look_up) {
      print_line("to look up: " + output::one_line(report.path) + "\n");  // what a dry run would do, by track
    }
    site_asked = site_asked || asks_site;
    // A download failure adds one, a lookup the site answered resets the count, and a track
    // settled without the site leaves it alone: fail, done before, fail, fail stops at the third
    // failure.
    if (report.download_failed) {
      last_download_error = report.reason;
      if (++failed_downloads_in_a_row == kFailedDownloadsThatStop) break;
    } else if (asks_site) {
      failed_downloads_in_a_row = 0;
      site_answered = true;
    }
  }
  if (progress) progress->wipe();

  // The count reaches the limit only through the break above, so this is true exactly when the
  // loop stopped early.
  const bool stopped = failed_downloads_in_a_row == kFailedDownloadsThatStop;
  if (chosen.json) {
    output::write_standard_output(summary_json_line(summary, stopped));
  } else {
    print_for_person(summary_text(summary, chosen.library.dry_run));
  }
  if (stopped) {
    std::fprintf(stderr, "melodara: stopped: the last %d tracks could not be downloaded, the site seems down (%s)\n",
                 kFailedDownloadsThatStop, output::message_line(last_download_error).c_str());
    return process::kFailure;
  }
  // Fewer tracks than it takes to stop, none of which reached the site: the walk went through
  // without the site.
  if (site_asked && !site_answered) {
    std::fprintf(stderr, "melodara: the site could not be reached (%s)\n", output::message_line(last_download_error).c_str());
    return process::kFailure;
  }
  return process::kFound;
}

}  // namespace library
