/*
 * Decides where a walk's lyric files and not-found records go and opens those folders by
 * descriptor. out_subfolders gives each music folder its place under --out. The constructor opens
 * --out and each root's record once, and place_of reopens a track's folder only when it differs
 * from the previous track's. place_of also hands out a callback that opens the --out mirror on
 * first use and keeps it. The descriptors in a track_place belong to this object and are replaced
 * when a track in another folder comes.
 */
#include "library/library_outputs.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <stdexcept>

#include "process/exit_status.h"
#include "library/sidecar_paths.h"

namespace library {
namespace {

// The name of a music folder's own folder under --out when several are walked.
std::string last_name(const std::string& path) {
  // realpath gives "." or "music/" its real last name; when it fails, the path as given is used.
  // "/" has an empty file name, which becomes "root".
  char real[PATH_MAX];
  const std::string full = ::realpath(path.c_str(), real) != nullptr ? std::string(real) : path;
  const std::string name = std::filesystem::path(full).filename().string();
  return name.empty() ? "root" : name;
}

}  // namespace

std::vector<std::string> out_subfolders(const library_options& library) {
  // With no --out, or only one folder, every subfolder is empty, one per folder.
  if (!library.out || library.folders.size() < 2) return std::vector<std::string>(library.folders.size());
  std::vector<std::string> names;
  std::map<std::string, std::string> taken;
  for (const std::string& folder : library.folders) {
    const std::string name = last_name(folder);
    const auto [at, added] = taken.emplace(name, folder);
    // The same path given twice shares its name without error; "a/Music" and "b/Music" both give
    // "Music" and are refused.
    if (!added && at->second != folder) {
      throw process::usage_error("library: " + at->second + " and " + folder + " would share " + *library.out + "/" + name +
                        "; give each its own --out");
    }
    names.push_back(name);
  }
  return names;
}

library_outputs::library_outputs(const library_command_options& chosen, const library_listing& listing,
                                 const std::vector<std::string>& subfolders)
    : chosen_(chosen), listing_(listing) {
  const bool make = !chosen.library.dry_run;
  if (chosen.library.out) {
    if (make) {
      std::error_code error;
      std::filesystem::create_directories(*chosen.library.out, error);
      if (error) throw std::runtime_error("cannot make the folder " + *chosen.library.out + ": " + error.message());
    }
    // In a dry run a missing --out leaves out_ closed; lyric_folder then gives -1, and that root
    // gets no record.
    out_ = std::make_unique<files::file_descriptor>(::open(chosen.library.out->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!out_->is_open() && make) {
      throw std::runtime_error("cannot open the folder " + *chosen.library.out + ": " + std::strerror(errno));
    }
  }
  for (std::size_t i = 0; i < listing.roots.size(); ++i) {
    per_root& root = roots_.emplace_back();
    // The roots are the folders as given, less those walked before: each one's subfolder.
    for (std::size_t given = 0; given < chosen.library.folders.size(); ++given) {
      if (chosen.library.folders[given] == listing.roots[i].path) root.subfolder = subfolders[given];
    }
    root.shown = chosen.library.out ? *chosen.library.out + (root.subfolder.empty() ? "" : "/" + root.subfolder)
                                    : listing.roots[i].path;
    // Without folders below it, this is the root's own lyric folder: the music folder itself or
    // its place under --out.
    const files::file_descriptor folder = lyric_folder(i, {}, make);
    if (folder.is_open()) {
      root.record.emplace(folder.get());
      const std::string& problem = root.record->problem();
      if (!problem.empty()) problems_.push_back({root.shown + "/" + kNotFoundRecordName, problem});
    }
  }
}

not_found_record* library_outputs::record_of(const found_track& track) {
  std::optional<not_found_record>& record = roots_[track.root].record;
  return record ? &*record : nullptr;
}

track_place library_outputs::place_of(const found_track& track) {
  // Tracks come sorted by path, so tracks of one folder follow each other and share one opened
  // descriptor.
  if (!folder_ || folder_root_ != track.root || folder_steps_ != track.folders) {
    folder_.reset();
    lyric_folder_.reset();
    folder_ = std::make_unique<files::file_descriptor>(open_track_folder(listing_, track));
    folder_root_ = track.root;
    folder_steps_ = track.folders;
  }
  track_place place;
  place.folder = folder_->get();
  place.root = &listing_.roots[track.root];
  if (chosen_.library.out) {
    // The folder part of the relative path with its slash: "A/01 x.flac" named "01 x.flac" gives
    // "A/", so the stem is "/tmp/l/Music/A/01 x".
    const std::string below = track.relative.substr(0, track.relative.size() - track.name.size());
    place.lyric_stem = roots_[track.root].shown + "/" + below + sidecar_stem_of(track.name);
    // The callback holds this object and the track by reference, so it must not be called after
    // either is gone. A folder not found without making it is tried again on the next call.
    place.lyric_folder = [this, &track](bool make) {
      if (!lyric_folder_ || !lyric_folder_->is_open()) {
        lyric_folder_ = std::make_unique<files::file_descriptor>(lyric_folder(track.root, track.folders, make));
      }
      return lyric_folder_->get();
    };
  } else {
    place.lyric_stem = sidecar_stem(track, std::nullopt);
    const int own = place.folder;
    // Without --out the lyric goes beside the track, whatever make says.
    place.lyric_folder = [own](bool) { return own; };
  }
  return place;
}

files::file_descriptor library_outputs::lyric_folder(std::size_t root, const std::vector<std::string>& folders, bool make) {
  // A duplicate, so that the caller owns its descriptor while the root stays open for the walk.
  if (!chosen_.library.out) return files::file_descriptor(::dup(listing_.roots[root].folder->get()));
  if (!out_->is_open()) return files::file_descriptor(-1);
  std::vector<std::string> steps;
  if (!roots_[root].subfolder.empty()) steps.push_back(roots_[root].subfolder);
  steps.insert(steps.end(), folders.begin(), folders.end());
  if (make) return open_out_folder(out_->get(), steps, *chosen_.library.out);
  // Without making anything, each step is opened without following links, and the first one
  // missing leaves a closed descriptor.
  files::file_descriptor current(::dup(out_->get()));
  for (const std::string& name : steps) {
    current = files::file_descriptor(::openat(current.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!current.is_open()) break;
  }
  return current;
}

}  // namespace library
