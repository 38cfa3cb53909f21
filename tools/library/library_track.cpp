#include "library/library_track.h"

#include <filesystem>
#include <stdexcept>

#include "host/http_fetcher.h"
#include "library/audio_tags.h"
#include "output/lyric_file.h"
#include "files/safe_file.h"
#include "library/sidecar_paths.h"

namespace library {
namespace {

bool writes_sidecar(const library_command_options& chosen) { return chosen.library.places != lyric_places::tags; }
bool writes_tags(const library_command_options& chosen) { return chosen.library.places != lyric_places::sidecar; }

// A lyric file of a kind that this run could write is there already.
bool has_sidecar(const std::string& stem, lookup::wanted_kind kind) {
  std::error_code ignored;
  const bool karaoke = kind != lookup::wanted_kind::text && std::filesystem::exists(stem + kKaraokeExtension, ignored);
  const bool text = kind != lookup::wanted_kind::karaoke && std::filesystem::exists(stem + kTextExtension, ignored);
  return karaoke || text;
}

void write_sidecar(const std::string& path, const std::string& content, bool under_out) {
  if (under_out) {
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    std::filesystem::create_directories(folder, error);
    if (error) throw std::runtime_error("cannot make the folder " + folder.string() + ": " + error.message());
  }
  files::write_whole_file(path, content);
}

// Searches, chooses and loads; the item holds the lyric, or null when nothing fits. A search
// that fails on any page fails the track: what the pages before it gave may not hold the
// best result.
host::result_item* found_lyric(const lookup::track_tags& tags, const library_command_options& chosen, lookup::lyrics_panel& panel,
                               const lookup::lookup_host& pages, host::result_list& results) {
  results.set_item_limit(pages.limits().max_results);
  panel.search(tags.artist, lookup::kEverySong, results);
  results.remove_repeats();
  host::result_item* item = lookup::choose_for_track(results, chosen.kind, tags);
  if (item == nullptr || !panel.load(*item) || !output::has_lyric(*item)) return nullptr;
  return item;
}

}  // namespace

track_report examine_track(const found_track& track, const library_command_options& chosen, const not_found_record& not_found) {
  track_report report;
  report.path = track.path;
  track_file_tags read;
  try {
    read = read_track_tags(track.path);
  } catch (const std::exception& error) {
    report.outcome = track_outcome::failed;
    report.reason = error.what();
    return report;
  }
  report.tags = read.tags;
  if (report.tags.artist.empty() || report.tags.title.empty()) {
    report.outcome = track_outcome::no_tags;
  } else if (!chosen.library.force &&
             (not_found.holds(track.relative, report.tags, chosen.kind) ||
              ((!writes_sidecar(chosen) || has_sidecar(sidecar_stem(track, chosen.library.out), chosen.kind)) &&
               (!writes_tags(chosen) || read.holds_lyrics)))) {
    report.outcome = track_outcome::done_before;
  } else if (chosen.library.dry_run) {
    report.outcome = track_outcome::to_look_up;
  }
  return report;
}

void look_up_track(track_report& report, const found_track& track, const library_command_options& chosen, lookup::lyrics_panel& panel,
                   const lookup::lookup_host& pages) {
  try {
    host::result_list results;
    const host::result_item* item = found_lyric(report.tags, chosen, panel, pages, results);
    if (item == nullptr) {
      report.outcome = track_outcome::not_found;
      return;
    }
    const bool karaoke = item->synced == 1;
    const std::string content = output::lyric_file_content(*item);
    if (writes_sidecar(chosen)) {
      const std::string path =
          sidecar_stem(track, chosen.library.out) + (karaoke ? kKaraokeExtension : kTextExtension);
      write_sidecar(path, content, chosen.library.out.has_value());
      report.files.push_back(path);
    }
    if (writes_tags(chosen)) {
      embed_lyrics(track.path, content);
      report.files.push_back(track.path);
    }
    report.outcome = karaoke ? track_outcome::karaoke : track_outcome::text;
  } catch (const host::download_error& error) {
    report.outcome = track_outcome::failed;
    report.reason = error.what();
    report.download_failed = true;
  } catch (const std::out_of_range& error) {
    // The component's word for a page that lacks a marker it cannot do without.
    report.outcome = track_outcome::failed;
    report.reason = pages.unreadable_page(error);
  } catch (const std::exception& error) {
    report.outcome = track_outcome::failed;
    report.reason = error.what();
  }
}

}  // namespace library
