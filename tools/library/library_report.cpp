#include "library/library_report.h"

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
  return document.dump(-1, ' ', false, output::json::error_handler_t::replace) + "\n";
}

std::string json_words(track_outcome outcome) {
  std::string words = outcome_words(outcome);
  for (char& c : words) {
    if (c == ' ') c = '_';
  }
  return words;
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
    case track_outcome::failed:
      return "failed";
    case track_outcome::to_look_up:
      return "to look up";
  }
  return "failed";
}

void library_summary::count(const track_report& report) {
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
  text += "skipped:     " + number(summary.done_before + summary.no_tags) + " (" + number(summary.done_before) +
          " done before, " + number(summary.no_tags) + " no tags)\n";
  text += "failed:      " + number(summary.failures.size()) + "\n";
  for (const library_failure& failure : summary.failures) {
    text += "  " + output::one_line(failure.path) + ": " + output::one_line(failure.reason) + "\n";
  }
  return text;
}

std::string track_json_line(const track_report& report) {
  const track_outcome outcome = report.outcome.value_or(track_outcome::failed);
  output::json line = {{"path", report.path},
               {"artist", report.tags.artist},
               {"title", report.tags.title},
               {"album", report.tags.album},
               {"outcome", json_words(outcome)},
               {"files", report.files}};
  if (outcome == track_outcome::failed) line["reason"] = report.reason;
  return json_line(line);
}

std::string summary_json_line(const library_summary& summary, bool stopped) {
  output::json failures = output::json::array();
  for (const library_failure& failure : summary.failures) {
    failures.push_back({{"path", failure.path}, {"reason", failure.reason}});
  }
  output::json counts = {{"found", summary.karaoke + summary.text},
                 {"karaoke", summary.karaoke},
                 {"text", summary.text},
                 {"not_found", summary.not_found},
                 {"skipped", summary.done_before + summary.no_tags},
                 {"done_before", summary.done_before},
                 {"no_tags", summary.no_tags},
                 {"to_look_up", summary.to_look_up},
                 {"failed", summary.failures.size()},
                 {"failures", failures},
                 {"stopped", stopped}};
  return json_line({{"summary", counts}});
}

void library_progress::show(std::size_t number, std::size_t count, const track_report& report) {
  std::string line = "[" + std::to_string(number) + "/" + std::to_string(count) + "] ";
  line += report.tags.artist.empty() && report.tags.title.empty()
              ? report.path
              : report.tags.artist + " – " + report.tags.title;
  if (report.outcome) line += std::string(": ") + outcome_words(*report.outcome);
  std::fputs(kWipe, terminal_);
  std::fputs(kNoWrap, terminal_);
  // Tags and paths are the files' text: what a terminal would act on is shown escaped.
  std::fputs(output::escaped_for_terminal(line, output::line_breaks::escape).c_str(), terminal_);
  std::fputs(kWrap, terminal_);
  std::fflush(terminal_);
  drawn_ = true;
}

void library_progress::wipe() {
  if (!drawn_) return;
  std::fputs(kWipe, terminal_);
  std::fflush(terminal_);
  drawn_ = false;
}

}  // namespace library
