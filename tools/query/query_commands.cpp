#include "query/query_commands.h"

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/message_text.h"
#include "panel/source_errors.h"
#include "process/exit_status.h"
#include "lookup/install_paths.h"
#include "output/json_report.h"
#include "lookup/lookup_host.h"
#include "output/lyric_file.h"
#include "lookup/lyrics_panel.h"
#include "output/progress_line.h"
#include "lookup/result_choice.h"
#include "lookup/track_choice.h"
#include "output/result_table.h"
#include "files/safe_file.h"
#include "output/standard_output.h"
#include "output/terminal_text.h"

namespace query {
namespace {

void say(const std::string& message) { std::fprintf(stderr, "melodara: %s\n", output::message_line(message).c_str()); }

bool output_is_terminal() { return ::isatty(STDOUT_FILENO) == 1; }

// Text for a person: at a terminal, with what the terminal would act on escaped.
void print_text(const std::string& text) {
  output::write_standard_output(output_is_terminal() ? output::escaped_for_terminal(text) : text);
}

// The lyric as its file holds it (output/lyric_file.h); at a terminal, escaped, and with a
// line end after it where it has none, so that the shell's prompt starts on a line of its own.
void print_lyric(const std::string& lyric) {
  print_text(lyric);
  if (output_is_terminal() && !lyric.empty() && lyric.back() != '\n') output::write_standard_output("\n");
}

std::string track_of(const query_options& chosen) {
  return "\"" + host::shortened(chosen.artist) + "\" \"" + host::shortened(chosen.title) + "\"";
}

const char* kind_word(lookup::wanted_kind kind) { return kind == lookup::wanted_kind::karaoke ? "karaoke" : "text"; }

// What a search found, and why it stopped early when it did.
struct search_outcome {
  std::unique_ptr<host::result_list> results = std::make_unique<host::result_list>();
  std::vector<host::result_item*> listed;  // what is shown for the track (lookup/track_choice.h)
  std::optional<std::string> cut_short;
};

lookup::track_tags track_of_options(const query_options& chosen) { return {chosen.artist, chosen.title, ""}; }

// Runs the search: every song of the artist, of which the results that name the track are
// listed, best first. An error of a page after some results were found keeps them and is
// said on stderr as a warning. Raises when nothing was found because of an error, or because
// a server had no search page at all.
search_outcome search(lookup::lyrics_panel& panel, lookup::lookup_host& pages, const query_options& chosen) {
  search_outcome outcome;
  outcome.results->set_item_limit(pages.limits().max_results);
  try {
    panel.search(chosen.artist, lookup::kEverySong, *outcome.results);
  } catch (const unreadable_page_error& error) {
    outcome.cut_short = pages.unreadable_page(error);
  } catch (const std::exception& error) {
    outcome.cut_short = error.what();
  }
  outcome.results->remove_repeats();
  if (outcome.results->items().empty()) {
    if (outcome.cut_short) throw std::runtime_error(*outcome.cut_short);
    if (const std::optional<std::string>& fault = pages.search_page_fault()) throw std::runtime_error(*fault);
  }
  if (outcome.cut_short) say("warning: " + *outcome.cut_short + "; the results found before it are shown");
  outcome.listed = lookup::listed_for_track(*outcome.results, track_of_options(chosen));
  return outcome;
}

// The command's JSON so far: the track, the results and, when the search stopped early, why.
output::json search_report(const query_options& chosen, const search_outcome& outcome) {
  output::json report = {{"artist", chosen.artist}, {"title", chosen.title}, {"results", output::results_json(outcome.listed)}};
  if (outcome.cut_short) report["warning"] = *outcome.cut_short;
  return report;
}

int run_version(lookup::lyrics_panel& panel, const query_options& chosen) {
  const lookup::version_record record = panel.version();
  if (chosen.json) {
    output::write_standard_output(output::json_text({{"file_name", record.file_name},
                                     {"name", record.name},
                                     {"version", record.version},
                                     {"about", record.about}}));
  } else {
    print_text("File name: " + record.file_name + "\nName:      " + record.name + "\nVersion:   " + record.version +
               "\nAbout:\n" + record.about);
    if (record.about.empty() || record.about.back() != '\n') output::write_standard_output("\n");
  }
  return process::kFound;
}

int run_search(lookup::lyrics_panel& panel, lookup::lookup_host& pages, const query_options& chosen) {
  const search_outcome outcome = search(panel, pages, chosen);
  if (chosen.json) {
    output::write_standard_output(output::json_text(search_report(chosen, outcome)));
  } else if (!outcome.listed.empty()) {
    output::write_standard_output(output::results_table(outcome.listed, output_is_terminal()));
  }
  if (outcome.listed.empty()) {
    say("nothing found for " + track_of(chosen));
    return process::kNothingFound;
  }
  return process::kFound;
}

// Prints or writes the loaded lyric of `item`; `report` is the command's JSON so far.
int deliver_lyric(const host::result_item& item, std::optional<std::size_t> number, const query_options& chosen,
                  output::json report) {
  const std::string content = output::lyric_file_content(item);
  if (chosen.output_file) files::write_whole_file(*chosen.output_file, content);
  if (chosen.json) {
    report["lyric"] = output::lyric_json(item, number);
    if (chosen.output_file) report["file"] = *chosen.output_file;
    output::write_standard_output(output::json_text(report));
  } else if (!chosen.output_file) {
    print_lyric(content);
  }
  return process::kFound;
}

// Reports that nothing could be loaded: the JSON so far with a null lyric, and `why`.
int report_no_lyric(const query_options& chosen, output::json report, const std::string& why) {
  report["lyric"] = nullptr;
  if (chosen.json) output::write_standard_output(output::json_text(report));
  say(why);
  return process::kNothingFound;
}

// Why `get` has no result of `kind` to load.
std::string why_none_picked(const std::vector<host::result_item*>& listed, lookup::wanted_kind kind,
                            const query_options& chosen) {
  if (listed.empty()) return "nothing found for " + track_of(chosen);
  if (chosen.pick == 0 && lookup::asks_for_every_song(chosen.title)) {
    return "the title \"" + host::shortened(chosen.title) +
           "\" names no song but lists every one: --pick N loads the Nth of those that search lists";
  }
  const std::size_t available = lookup::count_of_kind(listed, kind);
  if (available == 0 || chosen.pick == 0) {
    return std::string("no ") + kind_word(kind) + " results for " + track_of(chosen);
  }
  return "only " + std::to_string(available) + " " + kind_word(kind) + (available == 1 ? " result" : " results") +
         " for " + track_of(chosen) + ", no number " + std::to_string(chosen.pick);
}

// Loads the lyric of `item`; when there is none, why not, for the message.
std::optional<std::string> why_not_loaded(lookup::lyrics_panel& panel, lookup::lookup_host& pages, host::result_item& item) {
  if (panel.load(item) && output::has_lyric(item)) return std::nullopt;
  std::string why = "no lyric at " + host::shortened(item.second_source);
  if (const std::optional<std::string> missing = pages.why_missing()) why += ": " + *missing;
  return why;
}

// The track's own result (choose_for_track), or, with --pick N, the Nth listed result of the
// kind asked, or of the kind of the track's own result where no kind was asked.
std::optional<lookup::chosen_result> chosen_for_get(const search_outcome& outcome, const query_options& chosen,
                                                    lookup::wanted_kind& kind) {
  host::result_item* own = lookup::choose_for_track(*outcome.results, chosen.kind, track_of_options(chosen));
  kind = own != nullptr && chosen.kind == lookup::wanted_kind::karaoke_if_any
             ? lookup::kind_of(*own)
             : lookup::settled_kind(outcome.listed, chosen.kind);
  if (chosen.pick != 0) return lookup::pick_result(outcome.listed, kind, chosen.pick);
  if (own == nullptr) return std::nullopt;
  std::size_t number = 1;
  while (outcome.listed[number - 1] != own) ++number;
  return lookup::chosen_result{own, number};
}

int run_get(lookup::lyrics_panel& panel, lookup::lookup_host& pages, const query_options& chosen) {
  const search_outcome outcome = search(panel, pages, chosen);
  const output::json report = search_report(chosen, outcome);
  lookup::wanted_kind kind = chosen.kind;
  const std::optional<lookup::chosen_result> choice = chosen_for_get(outcome, chosen, kind);
  if (!choice) return report_no_lyric(chosen, report, why_none_picked(outcome.listed, kind, chosen));
  if (const std::optional<std::string> why = why_not_loaded(panel, pages, *choice->item)) {
    return report_no_lyric(chosen, report, *why);
  }
  return deliver_lyric(*choice->item, choice->number, chosen, report);
}

int run_load(lookup::lyrics_panel& panel, lookup::lookup_host& pages, const query_options& chosen) {
  // A path alone is taken as a page of the site, as the search table's addresses are.
  const std::string address = chosen.address.rfind('/', 0) == 0 ? lookup::kSiteBaseUrl + chosen.address : chosen.address;
  // The component reads a page as karaoke exactly where its address says so.
  const bool karaoke = address.find("/karaoke/") != std::string::npos;
  if (chosen.kind == lookup::wanted_kind::karaoke && !karaoke) {
    throw process::usage_error("--synced: " + host::shortened(address) +
                      " is no karaoke address; a page is read as karaoke only where its address holds /karaoke/");
  }
  const auto item = panel.item_for(address, karaoke, chosen.tag_artist, chosen.tag_album, chosen.tag_title);
  const output::json report = {{"address", address}};
  if (const std::optional<std::string> why = why_not_loaded(panel, pages, *item)) {
    return report_no_lyric(chosen, report, *why);
  }
  return deliver_lyric(*item, std::nullopt, chosen, report);
}

// The panel with the module named by the options loaded (see load_lyrics_panel).
std::unique_ptr<lookup::lyrics_panel> loaded_panel(const query_options& chosen) {
  return lookup::load_lyrics_panel(chosen.module_path.value_or(lookup::default_module_path()));
}

}  // namespace

int run_query(const query_options& chosen) {
  if (chosen.what == action::version) return run_version(*loaded_panel(chosen), chosen);
  std::optional<output::progress_line> progress;
  if (!chosen.quiet && ::isatty(STDERR_FILENO)) progress.emplace(stderr);
  lookup::lookup_host pages(chosen, progress ? &*progress : nullptr);
  // After `pages`, so that the source lets go of it first.
  const std::unique_ptr<lookup::lyrics_panel> panel = loaded_panel(chosen);
  panel->bind(pages);
  try {
    if (chosen.what == action::search) return run_search(*panel, pages, chosen);
    if (chosen.what == action::get) return run_get(*panel, pages, chosen);
    return run_load(*panel, pages, chosen);
  } catch (const unreadable_page_error& error) {
    throw std::runtime_error(pages.unreadable_page(error));
  }
}

}  // namespace query
