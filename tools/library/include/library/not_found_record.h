// The tracks that an earlier run looked up and the site had nothing for, kept beside the
// lyric files, so that a later run does not ask the site about them again: only once the
// track's tags or the kind of lyric asked for change, or when forced.
#pragma once

#include <set>
#include <string>

#include "lookup/wanted_kind.h"
#include "files/file_descriptor.h"
#include "lookup/track_choice.h"

namespace library {

// The record's file in the folder that it serves.
inline constexpr char kNotFoundRecordName[] = ".melodara-not-found.tsv";

// The most of the record that is read: a line per track, far more than any library's
// tracks that the site lacks. Lines beyond it are not read, and those tracks asked again.
inline constexpr std::size_t kNotFoundRecordBound = 16u << 20;

class not_found_record {
 public:
  // The record in the folder open as `folder`, read now. Only a
  // regular file is read, opened without following a link and without waiting on a FIFO;
  // anything else of that name is left alone and said by problem(), and nothing is added to
  // it. No file is an empty record; a line that a full disk cut short counts for nothing.
  explicit not_found_record(int folder);

  // True when the track at `relative` (its path below the music folder) was not found with
  // these tags, and with this kind asked for or with any kind.
  [[nodiscard]] bool holds(const std::string& relative, const lookup::track_tags& tags, lookup::wanted_kind kind) const;

  // Records that nothing was found, adding one whole line to the file: a write that fails
  // part way is taken back. False when the file could not be written: then only a later
  // run asks again.
  bool add(const std::string& relative, const lookup::track_tags& tags, lookup::wanted_kind kind);

  // Why the record's name is left alone ("it is a symbolic link; left alone"), or empty.
  [[nodiscard]] const std::string& problem() const noexcept { return problem_; }

 private:
  files::file_descriptor folder_;
  std::string problem_;
  std::set<std::string> lines_;
};

}  // namespace library
