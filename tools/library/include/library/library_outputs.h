// What a library walk writes to, per music folder: the folder that its lyric files and its
// record of tracks not found go to (the music folder itself, or its place under --out), and
// each track's folders opened by descriptor as the walk found them.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "library/library_options.h"
#include "files/file_descriptor.h"
#include "library/library_report.h"
#include "library/library_track.h"
#include "library/library_walk.h"
#include "library/not_found_record.h"

namespace library {

// Each music folder's subfolder of --out: none for one folder (its tree is --out's own),
// its last name for several, which must then differ. Raises process::usage_error for two of one name.
[[nodiscard]] std::vector<std::string> out_subfolders(const library_options& library);

class library_outputs {
 public:
  // Opens DIR2 (made where missing, unless a dry run) and each music folder's record.
  library_outputs(const library_command_options& chosen, const library_listing& listing, const std::vector<std::string>& subfolders);

  // The record of the track's music folder; null where there is none to read or write (a
  // dry run's --out folder not made yet).
  [[nodiscard]] not_found_record* record_of(const found_track& track);

  // The track's place: its own folder opened again as the walk found it (kept open for the
  // tracks after it in the same folder), and the folder its lyric file goes to. Raises
  // std::runtime_error for a folder that cannot be opened so.
  [[nodiscard]] track_place place_of(const found_track& track);

  // Records that are left alone, each with its path and the reason.
  [[nodiscard]] const std::vector<library_failure>& problems() const { return problems_; }

 private:
  struct per_root {
    std::string subfolder;
    std::string shown;
    std::optional<not_found_record> record;
  };

  // `folders` below the root's lyric folder; none where it is not there and not made.
  files::file_descriptor lyric_folder(std::size_t root, const std::vector<std::string>& folders, bool make);

  const library_command_options& chosen_;
  const library_listing& listing_;
  std::unique_ptr<files::file_descriptor> out_;
  std::vector<per_root> roots_;
  std::vector<library_failure> problems_;
  std::unique_ptr<files::file_descriptor> folder_;
  std::size_t folder_root_ = 0;
  std::vector<std::string> folder_steps_;
  std::unique_ptr<files::file_descriptor> lyric_folder_;
};

}  // namespace library
