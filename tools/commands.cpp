#include "tools/commands.h"

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/message_text.h"
#include "panel/source_errors.h"
#include "tools/cache_commands.h"
#include "tools/exit_status.h"
#include "tools/install_paths.h"
#include "tools/json_report.h"
#include "tools/library_command.h"
#include "tools/lookup_host.h"
#include "tools/lyric_file.h"
#include "tools/lyrics_panel.h"
#include "tools/progress_line.h"
#include "tools/result_choice.h"
#include "tools/result_table.h"
#include "tools/safe_file.h"
#include "tools/serve_command.h"
#include "tools/standard_output.h"
#include "tools/terminal_text.h"
#include "tools/track_choice.h"

namespace lookup {
namespace {

void say(const std::string& message) { std::fprintf(stderr, "melodara: %s\n", message_line(message).c_str()); }

bool output_is_terminal() { return ::isatty(STDOUT_FILENO) == 1; }

// Text for a person: at a terminal, with what the terminal would act on escaped.
void print_text(const std::string& text) {
  write_standard_output(output_is_terminal() ? escaped_for_terminal(text) : text);
}

// The lyric exactly as the component handed it over; at a terminal, escaped, and with a
// line end after it where it has none, so that the shell's prompt starts on a line of its own.
void print_lyric(const std::string& lyric) {
  print_text(lyric);
  if (output_is_terminal() && !lyric.empty() && lyric.back() != '\n') write_standard_output("\n");
}

std::string track_of(const options& chosen) {
  return "\"" + host::shortened(chosen.artist) + "\" \"" + host::shortened(chosen.title) + "\"";
}

const char* kind_word(wanted_kind kind) { return kind == wanted_kind::karaoke ? "karaoke" : "text"; }

// What a search found, and why it stopped early when it did.
struct search_outcome {
  std::unique_ptr<host::result_list> results = std::make_unique<host::result_list>();
  std::vector<host::result_item*> listed;  // what is shown for the track (track_choice.h)
  std::optional<std::string> cut_short;
};

track_tags track_of_options(const options& chosen) { return {chosen.artist, chosen.title, ""}; }

// Runs the search: every song of the artist, of which the results that name the track are
// listed, best first. An error of a page after some results were found keeps them and is
// said on stderr as a warning. Raises when nothing was found because of an error, or because
// a server had no search page at all.
search_outcome search(lyrics_panel& panel, lookup_host& pages, const options& chosen) {
  search_outcome outcome;
  outcome.results->set_item_limit(pages.limits().max_results);
  try {
    panel.search(chosen.artist, kEverySong, *outcome.results);
  } catch (const unreadable_page_error& error) {
    outcome.cut_short = pages.unreadable_page(error);
  } catch (const std::exception& error) {
    outcome.cut_short = error.what();
  }
  outcome.results->remove_repeats();
  if (outcome.results->items().empty()) {
    if (outcome.cut_short) throw std::runtime_error(*outcome.cut_short);
    if (const std::optional<std::string> missing = pages.missing_site()) throw std::runtime_error(*missing);
  }
  if (outcome.cut_short) say("warning: " + *outcome.cut_short + "; the results found before it are shown");
  outcome.listed = listed_for_track(*outcome.results, track_of_options(chosen));
  return outcome;
}

// The command's JSON so far: the track, the results and, when the search stopped early, why.
json search_report(const options& chosen, const search_outcome& outcome) {
  json report = {{"artist", chosen.artist}, {"title", chosen.title}, {"results", results_json(outcome.listed)}};
  if (outcome.cut_short) report["warning"] = *outcome.cut_short;
  return report;
}

int run_version(lyrics_panel& panel, const options& chosen) {
  const version_record record = panel.version();
  if (chosen.json) {
    write_standard_output(json_text({{"file_name", record.file_name},
                                     {"name", record.name},
                                     {"version", record.version},
                                     {"about", record.about}}));
  } else {
    print_text("File name: " + record.file_name + "\nName:      " + record.name + "\nVersion:   " + record.version +
               "\nAbout:\n" + record.about);
    if (record.about.empty() || record.about.back() != '\n') write_standard_output("\n");
  }
  return kFound;
}

int run_search(lyrics_panel& panel, lookup_host& pages, const options& chosen) {
  const search_outcome outcome = search(panel, pages, chosen);
  if (chosen.json) {
    write_standard_output(json_text(search_report(chosen, outcome)));
  } else if (!outcome.listed.empty()) {
    write_standard_output(results_table(outcome.listed, output_is_terminal()));
  }
  if (outcome.listed.empty()) {
    say("nothing found for " + track_of(chosen));
    return kNothingFound;
  }
  return kFound;
}

// Prints or writes the loaded lyric of `item`; `report` is the command's JSON so far.
int deliver_lyric(const host::result_item& item, std::optional<std::size_t> number, const options& chosen,
                  json report) {
  const std::string content = lyric_file_content(item);
  if (chosen.output_file) write_whole_file(*chosen.output_file, content);
  if (chosen.json) {
    report["lyric"] = lyric_json(item, number);
    if (chosen.output_file) report["file"] = *chosen.output_file;
    write_standard_output(json_text(report));
  } else if (!chosen.output_file) {
    print_lyric(content);
  }
  return kFound;
}

// Reports that nothing could be loaded: the JSON so far with a null lyric, and `why`.
int report_no_lyric(const options& chosen, json report, const std::string& why) {
  report["lyric"] = nullptr;
  if (chosen.json) write_standard_output(json_text(report));
  say(why);
  return kNothingFound;
}

// Why `get` has no result of `kind` to load.
std::string why_none_picked(const std::vector<host::result_item*>& listed, wanted_kind kind,
                            const options& chosen) {
  if (listed.empty()) return "nothing found for " + track_of(chosen);
  if (chosen.pick == 0 && asks_for_every_song(chosen.title)) {
    return "the title \"" + host::shortened(chosen.title) +
           "\" names no song but lists every one: --pick N loads the Nth of those that search lists";
  }
  const std::size_t available = count_of_kind(listed, kind);
  if (available == 0 || chosen.pick == 0) {
    return std::string("no ") + kind_word(kind) + " results for " + track_of(chosen);
  }
  return "only " + std::to_string(available) + " " + kind_word(kind) + (available == 1 ? " result" : " results") +
         " for " + track_of(chosen) + ", no number " + std::to_string(chosen.pick);
}

// Loads the lyric of `item`; when there is none, why not, for the message.
std::optional<std::string> why_not_loaded(lyrics_panel& panel, lookup_host& pages, host::result_item& item) {
  if (panel.load(item) && has_lyric(item)) return std::nullopt;
  std::string why = "no lyric at " + host::shortened(item.second_source);
  if (const std::optional<std::string> missing = pages.why_missing()) why += ": " + *missing;
  return why;
}

// The track's own result (choose_for_track), or, with --pick N, the Nth listed result of the
// kind asked, or of the kind of the track's own result where no kind was asked.
std::optional<chosen_result> chosen_for_get(const search_outcome& outcome, const options& chosen, wanted_kind& kind) {
  host::result_item* own = choose_for_track(*outcome.results, chosen.kind, track_of_options(chosen));
  kind = own != nullptr && chosen.kind == wanted_kind::karaoke_if_any ? kind_of(*own)
                                                                        : settled_kind(outcome.listed, chosen.kind);
  if (chosen.pick != 0) return pick_result(outcome.listed, kind, chosen.pick);
  if (own == nullptr) return std::nullopt;
  std::size_t number = 1;
  while (outcome.listed[number - 1] != own) ++number;
  return chosen_result{own, number};
}

int run_get(lyrics_panel& panel, lookup_host& pages, const options& chosen) {
  const search_outcome outcome = search(panel, pages, chosen);
  const json report = search_report(chosen, outcome);
  wanted_kind kind = chosen.kind;
  const std::optional<chosen_result> choice = chosen_for_get(outcome, chosen, kind);
  if (!choice) return report_no_lyric(chosen, report, why_none_picked(outcome.listed, kind, chosen));
  if (const std::optional<std::string> why = why_not_loaded(panel, pages, *choice->item)) {
    return report_no_lyric(chosen, report, *why);
  }
  return deliver_lyric(*choice->item, choice->number, chosen, report);
}

int run_load(lyrics_panel& panel, lookup_host& pages, const options& chosen) {
  // A path alone is taken as a page of the site, as the search table's addresses are.
  const std::string address = chosen.address.rfind('/', 0) == 0 ? kSiteBaseUrl + chosen.address : chosen.address;
  // The component reads a page as karaoke exactly where its address says so.
  const bool karaoke = address.find("/karaoke/") != std::string::npos;
  if (chosen.kind == wanted_kind::karaoke && !karaoke) {
    throw usage_error("--synced: " + host::shortened(address) +
                      " is no karaoke address; a page is read as karaoke only where its address holds /karaoke/");
  }
  const auto item = panel.item_for(address, karaoke, chosen.tag_artist, chosen.tag_album, chosen.tag_title);
  const json report = {{"address", address}};
  if (const std::optional<std::string> why = why_not_loaded(panel, pages, *item)) {
    return report_no_lyric(chosen, report, *why);
  }
  return deliver_lyric(*item, std::nullopt, chosen, report);
}

// The panel with the module named by the options loaded (see load_lyrics_panel).
std::unique_ptr<lyrics_panel> loaded_panel(const options& chosen) {
  return load_lyrics_panel(chosen.module_path.value_or(default_module_path()));
}

}  // namespace

int run_command(const options& chosen) {
  if (chosen.what == command::library) return run_library(chosen);
  if (chosen.what == command::serve) return run_serve(chosen);
  if (chosen.what == command::cache_stats || chosen.what == command::cache_clear) return run_cache_command(chosen);
  if (chosen.what == command::version) return run_version(*loaded_panel(chosen), chosen);
  std::optional<progress_line> progress;
  if (!chosen.quiet && ::isatty(STDERR_FILENO)) progress.emplace(stderr);
  lookup_host pages(chosen, progress ? &*progress : nullptr);
  // After `pages`, so that the source lets go of it first.
  const std::unique_ptr<lyrics_panel> panel = loaded_panel(chosen);
  panel->bind(pages);
  try {
    if (chosen.what == command::search) return run_search(*panel, pages, chosen);
    if (chosen.what == command::get) return run_get(*panel, pages, chosen);
    return run_load(*panel, pages, chosen);
  } catch (const unreadable_page_error& error) {
    throw std::runtime_error(pages.unreadable_page(error));
  }
}

}  // namespace lookup
