// The tracks that an earlier run looked up and the site had nothing for, kept beside the
// lyric files, so that a later run does not ask the site about them again: only once the
// track's tags or the kind of lyric asked for change, or when forced.
#pragma once

#include <set>
#include <string>

#include "lookup/wanted_kind.h"
#include "lookup/track_choice.h"

namespace library {

// The record's file in the folder that it serves.
inline constexpr char kNotFoundRecordName[] = ".melodara-not-found.tsv";

class not_found_record {
 public:
  // The record in `folder`, read now; no file, or one that cannot be read, is an empty one.
  explicit not_found_record(const std::string& folder);

  // True when the track at `relative` (its path below the music folder) was not found with
  // these tags, and with this kind asked for or with any kind.
  [[nodiscard]] bool holds(const std::string& relative, const lookup::track_tags& tags, lookup::wanted_kind kind) const;

  // Records that nothing was found, adding one line to the file. False when the file could
  // not be written: then only a later run asks again.
  bool add(const std::string& relative, const lookup::track_tags& tags, lookup::wanted_kind kind);

 private:
  std::string file_;
  std::set<std::string> lines_;
};

}  // namespace library
