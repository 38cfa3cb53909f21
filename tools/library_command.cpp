/*
 * Runs the library command. It checks the music folders and --out, walks them into a listing of
 * tracks and skipped files, and asks the site, through the lyric panel bound to a lookup host,
 * about each track that examine_track leaves without an outcome. library_outputs keeps, for each
 * walked root, where lyric files and the not-found record go, and reuses the last opened track
 * folder while consecutive tracks share it. Each report is counted into a summary and printed as
 * JSON, or as a to-look-up line in text mode. A run of failed downloads stops the walk early, and
 * the exit status tells whether the site was reached.
 */
#include "tools/library_command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "tools/exit_status.h"
#include "tools/install_paths.h"
#include "tools/library_report.h"
#include "tools/library_track.h"
#include "tools/library_walk.h"
#include "tools/lookup_host.h"
#include "tools/lyrics_panel.h"
#include "tools/not_found_record.h"
#include "tools/one_line.h"
#include "tools/search_page_watch.h"
#include "tools/sidecar_paths.h"
#include "tools/standard_output.h"
#include "tools/terminal_text.h"

namespace lookup {
namespace {

bool is_folder(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The name of a music folder's own folder under --out when several are walked.
std::string last_name(const std::string& path) {
  char real[PATH_MAX];
  // realpath turns "." or a trailing slash into a real name; for example, "music/." gives the last
  // name "music". Where realpath fails, the path is used as given.
  const std::string full = ::realpath(path.c_str(), real) != nullptr ? std::string(real) : path;
  const std::string name = std::filesystem::path(full).filename().string();
  // An empty last name, as for "/", becomes "root".
  return name.empty() ? "root" : name;
}

// Each music folder's subfolder of --out: none for one folder (its tree is --out's own),
// its last name for several, which must then differ.
std::vector<std::string> out_subfolders(const library_options& library) {
  std::vector<std::string> names;
  // Without --out, or with a single folder, each folder gets an empty name, so indexing by folder
  // still works.
  if (!library.out || library.folders.size() < 2) return std::vector<std::string>(library.folders.size());
  std::map<std::string, std::string> taken;
  for (const std::string& folder : library.folders) {
    const std::string name = last_name(folder);
    const auto [at, added] = taken.emplace(name, folder);
    // The same folder given twice maps to the same name and passes. Two different folders with one
    // last name, such as a/music and b/music, are refused.
    if (!added && at->second != folder) {
      throw usage_error("library: " + at->second + " and " + folder + " would share " + *library.out + "/" + name +
                        "; give each its own --out");
    }
    names.push_back(name);
  }
  return names;
}

// --out may be missing because it is made later, but it must not be something other than a folder.
void check_folders(const library_options& library) {
  for (const std::string& folder : library.folders) {
    if (!is_folder(folder)) throw usage_error("library: " + folder + " is not a folder");
  }
  struct stat status {};
  if (library.out && ::stat(library.out->c_str(), &status) == 0 && !S_ISDIR(status.st_mode)) {
    throw usage_error("library: --out " + *library.out + " is not a folder");
  }
}

// What the run writes to, per music folder: the folder that its lyric files and its record
// go to (the music folder, or its place under --out), and its record.
class library_outputs {
 public:
  // In a dry run nothing is made: --out is opened only if it exists, and a root whose lyric folder
  // is missing gets no record.
  library_outputs(const options& chosen, const library_listing& listing, const std::vector<std::string>& subfolders)
      : chosen_(chosen), listing_(listing) {
    const bool make = !chosen.library.dry_run;
    if (chosen.library.out) {
      if (make) {
        std::error_code error;
        std::filesystem::create_directories(*chosen.library.out, error);
        if (error) throw std::runtime_error("cannot make the folder " + *chosen.library.out + ": " + error.message());
      }
      out_ = std::make_unique<file_descriptor>(::open(chosen.library.out->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
      if (!out_->is_open() && make) {
        throw std::runtime_error("cannot open the folder " + *chosen.library.out + ": " + std::strerror(errno));
      }
    }
    for (std::size_t i = 0; i < listing.roots.size(); ++i) {
      per_root& root = roots_.emplace_back();
      // The roots are the folders as given, those walked before left out: find each one's name.
      for (std::size_t given = 0; given < chosen.library.folders.size(); ++given) {
        if (chosen.library.folders[given] == listing.roots[i].path) root.subfolder = subfolders[given];
      }
      // For example, --out /l with subfolder "music" shows as /l/music; with a single folder it
      // shows as /l; without --out it shows as the music folder itself.
      root.shown = chosen.library.out ? *chosen.library.out + (root.subfolder.empty() ? "" : "/" + root.subfolder)
                                      : listing.roots[i].path;
      const file_descriptor folder = lyric_folder(i, {}, make);
      if (folder.is_open()) {
        // not_found_record dups the descriptor, so closing `folder` at the end of this step leaves
        // the record's own copy open.
        root.record.emplace(folder.get());
        const std::string& problem = root.record->problem();
        if (!problem.empty()) problems_.push_back({root.shown + "/" + kNotFoundRecordName, problem});
      }
    }
  }

  not_found_record* record_of(const found_track& track) {
    std::optional<not_found_record>& record = roots_[track.root].record;
    return record ? &*record : nullptr;
  }

  // The track's place, its own folder opened again as the walk found it.
  track_place place_of(const found_track& track) {
    // Reuses the open folder while consecutive tracks share a root and folder steps. Any change
    // reopens it and drops the cached lyric folder, which belonged to the old folder.
    if (!folder_ || folder_track_root_ != track.root || folder_steps_ != track.folders) {
      folder_.reset();
      folder_ = std::make_unique<file_descriptor>(open_track_folder(listing_, track));
      folder_track_root_ = track.root;
      folder_steps_ = track.folders;
      lyric_folder_.reset();
    }
    track_place place;
    place.folder = folder_->get();
    place.root = &listing_.roots[track.root];
    if (chosen_.library.out) {
      // The relative path minus the file name: "a/b/song.flac" named "song.flac" gives "a/b/".
      std::string below = track.relative.substr(0, track.relative.size() - track.name.size());
      place.lyric_stem = roots_[track.root].shown + "/" + below + sidecar_stem_of(track.name);
      // The lyric folder under --out is opened or made only when asked for, so tracks that write
      // nothing create no folders. A failed open is tried again on the next call. The lambda
      // captures this and track by reference.
      place.lyric_folder = [this, &track](bool make) {
        if (!lyric_folder_ || !lyric_folder_->is_open()) {
          lyric_folder_ = std::make_unique<file_descriptor>(lyric_folder(track.root, track.folders, make));
        }
        return lyric_folder_->get();
      };
    } else {
      place.lyric_stem = sidecar_stem(track, std::nullopt);
      const int own = place.folder;
      place.lyric_folder = [own](bool) { return own; };
    }
    return place;
  }

  // Records and folders that are left alone, each with the reason.
  const std::vector<library_failure>& problems() const { return problems_; }

 private:
  struct per_root {
    std::string subfolder;
    std::string shown;
    std::optional<not_found_record> record;
  };

  // `folders` below the root's lyric folder; none where it is not there and not made. A
  // folder that cannot be made or is a link raises.
  file_descriptor lyric_folder(std::size_t root, const std::vector<std::string>& folders, bool make) {
    // Without --out, the root's own folder comes back as a fresh descriptor, whatever `folders`
    // and `make` hold.
    if (!chosen_.library.out) return file_descriptor(::dup(listing_.roots[root].folder->get()));
    if (!out_->is_open()) return file_descriptor(-1);
    std::vector<std::string> steps;
    if (!roots_[root].subfolder.empty()) steps.push_back(roots_[root].subfolder);
    steps.insert(steps.end(), folders.begin(), folders.end());
    if (make) return open_out_folder(out_->get(), steps, *chosen_.library.out);
    file_descriptor current(::dup(out_->get()));
    for (const std::string& name : steps) {
      // Without making, the first missing step or link ends the walk with a closed descriptor,
      // meaning the folder is not there.
      current = file_descriptor(::openat(current.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (!current.is_open()) break;
    }
    return current;
  }

  const options& chosen_;
  const library_listing& listing_;
  std::unique_ptr<file_descriptor> out_;
  std::vector<per_root> roots_;
  std::vector<library_failure> problems_;
  // These three fields identify the last track folder opened. lyric_folder_ is that folder's place
  // under --out and is cleared whenever folder_ changes.
  std::unique_ptr<file_descriptor> folder_;
  std::size_t folder_track_root_ = 0;
  std::vector<std::string> folder_steps_;
  std::unique_ptr<file_descriptor> lyric_folder_;
};

// Text for a person: at a terminal, with what the terminal would act on escaped.
void print_for_person(const std::string& text) {
  write_standard_output(::isatty(STDOUT_FILENO) == 1 ? escaped_for_terminal(text) : text);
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

int run_library(const options& chosen) {
  // Usage errors are raised before the walk, so a bad folder or a name clash under --out stops the
  // command before anything is locked or removed.
  check_folders(chosen.library);
  const std::vector<std::string> subfolders = out_subfolders(chosen.library);
  walk_settings settings;
  settings.lock_folders = !chosen.library.dry_run;
  settings.remove_leftovers = !chosen.library.dry_run;
  const library_listing listing = list_tracks(chosen.library.folders, settings);

  lookup_host pages(chosen, nullptr);
  search_page_watch search_page(pages);
  // After the hosts, so that the source lets go of them first.
  const std::unique_ptr<lyrics_panel> panel =
      load_lyrics_panel(chosen.module_path.value_or(default_module_path()));
  // The panel fetches pages through search_page, which forwards them to pages and notes whether
  // the first page looks like the site's.
  panel->bind(search_page);

  std::optional<library_progress> progress;
  // The progress line goes to a terminal on standard error only. Every printed line wipes it
  // first, so the two do not mix.
  if (!chosen.quiet && ::isatty(STDERR_FILENO)) progress.emplace(stderr);
  library_outputs outputs(chosen, listing, subfolders);
  library_summary summary;
  for (const unreadable_folder& folder : listing.unreadable) summary.failures.push_back({folder.path, folder.reason});
  for (const library_failure& problem : outputs.problems()) summary.failures.push_back(problem);
  const auto print_line = [&](const std::string& line) {
    if (progress) progress->wipe();
    if (chosen.json) {
      write_standard_output(line);
    } else {
      print_for_person(line);
    }
  };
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
    try {
      // A throw here, such as from a lyric folder that is a link, becomes a failed report for this
      // track, and the walk goes on.
      place = outputs.place_of(track);
      report = examine_track(track, *place, chosen, outputs.record_of(track));
    } catch (const std::exception& error) {
      report.path = track.path;
      report.outcome = track_outcome::failed;
      report.reason = error.what();
    }
    if (progress) progress->show(number, count, report);
    // A failed report has an outcome, so *place below is reached only when place_of succeeded.
    const bool asks_site = !report.outcome;
    if (asks_site) {
      pages.begin_lookup();  // each track has the command's bounds to itself
      search_page.begin_lookup();
      look_up_track(report, track, *place, chosen, *panel, pages, search_page);
      // A record that cannot be written costs only another lookup on the next run.
      if (report.outcome == track_outcome::not_found) {
        // The record line holds the relative path, the tags and the kind asked for.
        if (not_found_record* record = outputs.record_of(track)) record->add(track.relative, report.tags, chosen.kind);
      }
      if (progress) progress->show(number, count, report);
    }
    summary.count(report);
    if (chosen.json) {
      print_line(track_json_line(report));
    } else if (report.outcome == track_outcome::to_look_up) {
      print_line("to look up: " + one_line(report.path) + "\n");  // what a dry run would do, by track
    }
    site_asked = site_asked || asks_site;
    if (report.download_failed) {
      last_download_error = report.reason;
      // Only consecutive failures count. A track that asked the site without a failed download
      // resets the count; tracks that never asked leave it as it is.
      if (++failed_downloads_in_a_row == kFailedDownloadsThatStop) break;
    } else if (asks_site) {
      failed_downloads_in_a_row = 0;
      site_answered = true;
    }
  }
  if (progress) progress->wipe();

  const bool stopped = failed_downloads_in_a_row == kFailedDownloadsThatStop;
  if (chosen.json) {
    write_standard_output(summary_json_line(summary, stopped));
  } else {
    print_for_person(summary_text(summary, chosen.library.dry_run));
  }
  // The summary is printed before this message, so a stopped run still reports what it counted.
  if (stopped) {
    std::fprintf(stderr, "melodara: stopped: the last %d tracks could not be downloaded, the site seems down (%s)\n",
                 kFailedDownloadsThatStop, message_line(last_download_error).c_str());
    return kFailure;
  }
  // Fewer tracks than it takes to stop, none of which reached the site: the walk went through
  // without the site.
  if (site_asked && !site_answered) {
    std::fprintf(stderr, "melodara: the site could not be reached (%s)\n", message_line(last_download_error).c_str());
    return kFailure;
  }
  // Reached when the site answered at least once or was never asked, as in a dry run.
  return kFound;
}

}  // namespace lookup
