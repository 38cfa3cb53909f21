// What a library walk tells a person and a script: a progress line at a terminal, one JSON
// object per track for scripts, and the summary at the end.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "library/library_track.h"

namespace library {

// "karaoke", "text", "not found", "done before", "no tags", "skipped", "failed", "to look up".
[[nodiscard]] const char* outcome_words(track_outcome outcome);

struct library_failure {
  std::string path;
  std::string reason;
};

// The counts of a walk, by outcome, with every failure.
struct library_summary {
  std::size_t karaoke = 0;
  std::size_t text = 0;
  std::size_t not_found = 0;
  std::size_t done_before = 0;
  std::size_t no_tags = 0;
  std::size_t to_look_up = 0;
  std::vector<library_failure> failures;
  std::vector<library_failure> skips;  // skipped for another reason than done before or no tags

  void count(const track_report& report);
};

// The summary for a person: one line per outcome, then each failure on a line of its own.
[[nodiscard]] std::string summary_text(const library_summary& summary, bool dry_run);

// {"path", "artist", "title", "album", "outcome", "files"} and, for a failure, "reason".
[[nodiscard]] std::string track_json_line(const track_report& report);

// {"summary": {...}}: the counts, the failures, and whether the walk was stopped early.
[[nodiscard]] std::string summary_json_line(const library_summary& summary, bool stopped);

// The line "[n/N] Artist – Title: outcome", drawn over itself on a terminal.
class library_progress {
 public:
  // Draws on `terminal`, which the caller has found to be a terminal.
  explicit library_progress(std::FILE* terminal) : terminal_(terminal) {}
  ~library_progress() { wipe(); }
  library_progress(const library_progress&) = delete;
  library_progress& operator=(const library_progress&) = delete;

  // The track, before its outcome is known.
  void show(std::size_t number, std::size_t count, const track_report& report);
  // Takes the line away, so that what follows starts on a clean line.
  void wipe();

 private:
  std::FILE* terminal_;
  bool drawn_ = false;
};

}  // namespace library
