/*
 * Turns per-track results into the outputs a library run prints: a one-line JSON record per track,
 * a closing summary as text or as one JSON line, and a progress line redrawn in place on a
 * terminal. `library_summary::count` is called once per track report and builds the totals and the
 * skip and failure lists that `summary_text` and `summary_json_line` read later.
 * `library_progress::show` and `wipe` share `drawn_`, so `wipe` only erases a line that `show`
 * actually drew.
 */
#include "library/library_report.h"

#include <algorithm>
#include <cstdint>
#include <map>

#include "output/json_report.h"
#include "output/one_line.h"
#include "output/terminal_text.h"

namespace library {
namespace {

// Back to the line's start and wipe it.
constexpr char kWipe[] = "\r\033[K";
// Automatic margins off and on again: a line longer than the terminal is cut at its right
// edge instead of wrapping onto a second line that the next wipe would leave behind.
constexpr char kNoWrap[] = "\033[?7l";
constexpr char kWrap[] = "\033[?7h";

std::string json_line(const output::json& document) {
  // The indent of -1 gives compact output on a single line. With ensure_ascii false, non-ASCII
  // text is written as UTF-8, and the replace handler puts U+FFFD in place of invalid bytes
  // instead of throwing. Each record therefore stays exactly one line.
  return document.dump(-1, ' ', false, output::json::error_handler_t::replace) + "\n";
}

// Gives JSON-friendly outcome words with spaces turned into underscores, so "not found" becomes
// "not_found" and "to look up" becomes "to_look_up".
std::string json_words(track_outcome outcome) {
  std::string words = outcome_words(outcome);
  for (char& c : words) {
    if (c == ' ') c = '_';
  }
  return words;
}

// A skip's reason without what names the file ("shares a lyric file with X": "shares a
// lyric file"), for the counts.
std::string skip_kind(const std::string& reason) {
  // `rfind(words, 0) == 0` is a prefix test. For example, "shares a lyric file with a/b.mp3"
  // collapses to "shares a lyric file". Any other reason is returned whole, so each distinct
  // reason gets its own count.
  for (const char* words : {"shares a lyric file", "a copy left by an interrupted run"}) {
    if (reason.rfind(words, 0) == 0) return words;
  }
  return reason;
}

bool is_utf8(const std::string& text) {
  // Dumping with the default strict handler throws `type_error` on invalid UTF-8, so the thrown
  // error is the test.
  try {
    (void)output::json(text).dump();
    return true;
  } catch (const output::json::type_error&) {
    return false;
  }
}

std::string base64(const std::string& bytes) {
  static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t at = 0; at < bytes.size(); at += 3) {
    // `left` is how many bytes remain from `at`. Digits 0 to `min(left, 3)` are real and the rest
    // are '='. For two bytes "Ma", `left` is 2, so digits 0, 1 and 2 are emitted, followed by one
    // '='. Bytes past the end read as 0.
    const std::size_t left = bytes.size() - at;
    const auto byte = [&](std::size_t i) { return i < bytes.size() ? std::uint32_t{static_cast<unsigned char>(bytes[i])} : 0u; };
    const std::uint32_t group = byte(at) << 16 | byte(at + 1) << 8 | byte(at + 2);
    for (int digit = 0; digit < 4; ++digit) {
      out += digit <= static_cast<int>(std::min<std::size_t>(left, 3)) ? kDigits[(group >> (18 - 6 * digit)) & 63] : '=';
    }
  }
  return out;
}

// A path as JSON: its text, and, where it is not UTF-8 (a name JSON cannot carry as it
// is, shown with U+FFFD in "path"), its bytes in base64 as "path_base64", which map back
// to the file ("files_base64" likewise for the files written).
void add_path(output::json& line, const std::string& path) {
  line["path"] = path;
  if (!is_utf8(path)) line["path_base64"] = base64(path);
}

}  // namespace

const char* outcome_words(track_outcome outcome) {
  switch (outcome) {
    case track_outcome::karaoke:
      return "karaoke";
    case track_outcome::text:
      return "text";
    case track_outcome::not_found:
      return "not found";
    case track_outcome::done_before:
      return "done before";
    case track_outcome::no_tags:
      return "no tags";
    case track_outcome::skipped:
      return "skipped";
    case track_outcome::failed:
      return "failed";
    case track_outcome::to_look_up:
      return "to look up";
  }
  // Reached only for a value outside the listed enumerators, which is reported like a failure.
  return "failed";
}

void library_summary::count(const track_report& report) {
  // A report with no outcome set is counted as failed. Only skips and failures keep their path and
  // reason; the other outcomes are just counted.
  switch (report.outcome.value_or(track_outcome::failed)) {
    case track_outcome::karaoke:
      ++karaoke;
      break;
    case track_outcome::text:
      ++text;
      break;
    case track_outcome::not_found:
      ++not_found;
      break;
    case track_outcome::done_before:
      ++done_before;
      break;
    case track_outcome::no_tags:
      ++no_tags;
      break;
    case track_outcome::to_look_up:
      ++to_look_up;
      break;
    case track_outcome::skipped:
      skips.push_back({report.path, report.reason});
      break;
    case track_outcome::failed:
      failures.push_back({report.path, report.reason});
      break;
  }
}

std::string summary_text(const library_summary& summary, bool dry_run) {
  const auto number = [](std::size_t count) { return std::to_string(count); };
  std::string text;
  if (dry_run) text += "to look up:  " + number(summary.to_look_up) + "\n";
  text += "found:       " + number(summary.karaoke + summary.text) + " (" + number(summary.karaoke) + " karaoke, " +
          number(summary.text) + " text)\n";
  text += "not found:   " + number(summary.not_found) + "\n";
  // The other reasons only where some file had them, each file on a line of its own.
  std::map<std::string, std::size_t> other_reasons;
  for (const library_failure& skip : summary.skips) ++other_reasons[skip_kind(skip.reason)];
  // The skipped total folds three sources together. For example, 2 done before, 1 no tags and 3
  // entries in `skips` give "skipped: 6 (2 done before, 1 no tags, …)", followed by one count per
  // reason kind in the map's alphabetical order.
  text += "skipped:     " + number(summary.done_before + summary.no_tags + summary.skips.size()) + " (" +
          number(summary.done_before) + " done before, " + number(summary.no_tags) + " no tags";
  for (const auto& [reason, count] : other_reasons) text += ", " + number(count) + " " + reason;
  text += ")\n";
  for (const library_failure& skip : summary.skips) {
    // Paths and reasons pass through `one_line` so that text from file names cannot break the
    // one-entry-per-line layout.
    text += "  " + output::one_line(skip.path) + ": " + output::one_line(skip.reason) + "\n";
  }
  text += "failed:      " + number(summary.failures.size()) + "\n";
  for (const library_failure& failure : summary.failures) {
    text += "  " + output::one_line(failure.path) + ": " + output::one_line(failure.reason) + "\n";
  }
  return text;
}

std::string track_json_line(const track_report& report) {
  const track_outcome outcome = report.outcome.value_or(track_outcome::failed);
  output::json line = {{"artist", report.tags.artist},
               {"title", report.tags.title},
               {"album", report.tags.album},
               {"outcome", json_words(outcome)},
               {"files", report.files}};
  add_path(line, report.path);
  // If any written file name is not UTF-8, the whole list is encoded, so "files_base64" lines up
  // index by index with "files".
  if (!std::all_of(report.files.begin(), report.files.end(), is_utf8)) {
    output::json encoded = output::json::array();
    for (const std::string& file : report.files) encoded.push_back(base64(file));
    line["files_base64"] = encoded;
  }
  // A reason is added only for failed and skipped tracks; other outcomes carry none.
  if (outcome == track_outcome::failed || outcome == track_outcome::skipped) line["reason"] = report.reason;
  return json_line(line);
}

std::string summary_json_line(const library_summary& summary, bool stopped) {
  output::json failures = output::json::array();
  for (const library_failure& failure : summary.failures) {
    output::json entry = {{"reason", failure.reason}};
    add_path(entry, failure.path);
    failures.push_back(entry);
  }
  output::json skips = output::json::array();
  for (const library_failure& skip : summary.skips) {
    output::json entry = {{"reason", skip.reason}};
    add_path(entry, skip.path);
    skips.push_back(entry);
  }
  // "found" and "skipped" are derived totals, computed the same way as in `summary_text`. The
  // `stopped` flag from the caller is passed through unchanged.
  output::json counts = {{"found", summary.karaoke + summary.text},
                 {"karaoke", summary.karaoke},
                 {"text", summary.text},
                 {"not_found", summary.not_found},
                 {"skipped", summary.done_before + summary.no_tags + summary.skips.size()},
                 {"done_before", summary.done_before},
                 {"no_tags", summary.no_tags},
                 {"skips", skips},
                 {"to_look_up", summary.to_look_up},
                 {"failed", summary.failures.size()},
                 {"failures", failures},
                 {"stopped", stopped}};
  return json_line({{"summary", counts}});
}

void library_progress::show(std::size_t number, std::size_t count, const track_report& report) {
  std::string line = "[" + std::to_string(number) + "/" + std::to_string(count) + "] ";
  // When both artist and title are empty, the path names the track instead; if only one is empty,
  // the dash line is still shown.
  line += report.tags.artist.empty() && report.tags.title.empty()
              ? report.path
              : report.tags.artist + " – " + report.tags.title;
  // The outcome is appended only once one is set, so the same line can be shown before and after
  // the track is handled.
  if (report.outcome) line += std::string(": ") + outcome_words(*report.outcome);
  // The order is: wipe the old line, turn wrapping off, write, then turn wrapping back on. The
  // terminal is left wrapping normally between calls.
  std::fputs(kWipe, terminal_);
  std::fputs(kNoWrap, terminal_);
  // Tags and paths are the files' text: what a terminal would act on is shown escaped.
  std::fputs(output::escaped_for_terminal(line, output::line_breaks::escape).c_str(), terminal_);
  std::fputs(kWrap, terminal_);
  std::fflush(terminal_);
  // Records that a line is on screen, so that `wipe` clears it before other output is printed.
  drawn_ = true;
}

void library_progress::wipe() {
  if (!drawn_) return;
  std::fputs(kWipe, terminal_);
  std::fflush(terminal_);
  drawn_ = false;
}

}  // namespace library
