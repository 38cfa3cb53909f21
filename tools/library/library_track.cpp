#include "library/library_track.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "host/http_fetcher.h"
#include "host/message_text.h"
#include "library/audio_tags.h"
#include "output/lyric_file.h"
#include "files/safe_file.h"
#include "library/sidecar_paths.h"

namespace library {
namespace {

// Tags longer than this are not sent to the site: no song is named so, and the address
// would be too long for a server (HTTP 414).
constexpr std::size_t kLongestAskedTag = 1024;

bool writes_sidecar(const library_command_options& chosen) { return chosen.library.places != lyric_places::tags; }
bool writes_tags(const library_command_options& chosen) { return chosen.library.places != lyric_places::sidecar; }

// The extensions of the lyric files that this run could write for `kind`.
std::vector<const char*> lyric_extensions(lookup::wanted_kind kind) {
  std::vector<const char*> extensions;
  if (kind != lookup::wanted_kind::text) extensions.push_back(kKaraokeExtension);
  if (kind != lookup::wanted_kind::karaoke) extensions.push_back(kTextExtension);
  return extensions;
}

// A lyric file of a kind that this run could write is there already, as a regular file.
bool has_sidecar(int folder, const std::string& stem, lookup::wanted_kind kind) {
  for (const char* extension : lyric_extensions(kind)) {
    struct stat status {};
    const std::string name = stem + extension;
    if (folder >= 0 && ::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode)) {
      return true;
    }
  }
  return false;
}

// Something other than a regular file (a link, a FIFO) where this run would write a lyric
// file: it is left alone, and said before the site is asked.
std::optional<std::string> planted_lyric_name(int folder, const std::string& stem, const std::string& shown_stem,
                                              lookup::wanted_kind kind) {
  for (const char* extension : lyric_extensions(kind)) {
    struct stat status {};
    const std::string name = stem + extension;
    if (folder >= 0 && ::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(status.st_mode)) {
      return "its lyric file " + shown_stem + extension +
             (S_ISLNK(status.st_mode) ? " is a symbolic link" : " is not a regular file") + "; left alone";
    }
  }
  return std::nullopt;
}

// The longest file name that the folder open as `folder` takes.
std::size_t longest_name(int folder) {
  const long longest = folder >= 0 ? ::fpathconf(folder, _PC_NAME_MAX) : -1;
  return longest > 0 ? static_cast<std::size_t>(longest) : NAME_MAX;
}

// Where one track's search or load went wrong because of the site rather than the track,
// though it looks like "nothing found": a search page that the server does not have or that
// is not laid out as the site's (a maintenance notice), as the lookup layer judges it, or a
// lyric page that the site does not have. The one place that tells them apart.
std::optional<std::string> site_fault(const lookup::lookup_host& pages) {
  if (const std::optional<std::string>& fault = pages.search_page_fault()) return fault;
  if (std::optional<std::string> why = pages.why_missing()) return host::shortened(pages.last_address()) + ": " + *why;
  return std::nullopt;
}

// A download that failed for this track's own request (its address too long for the
// server), not because the site is down.
bool fault_of_this_track(const std::string& reason) {
  return reason.find("HTTP status 414") != std::string::npos || reason.find("HTTP status 431") != std::string::npos;
}

[[noreturn]] void site_failed(const std::string& reason) { throw host::download_error(reason); }

// Searches, chooses and loads; the item holds the lyric, or null when the site has nothing
// that fits. A search that fails on any page fails the track: what the pages before it gave
// may not hold the best result.
host::result_item* found_lyric(const lookup::track_tags& tags, const library_command_options& chosen, lookup::lyrics_panel& panel,
                               const lookup::lookup_host& pages, host::result_list& results) {
  results.set_item_limit(pages.limits().max_results);
  panel.search(tags.artist, lookup::kEverySong, results);
  results.remove_repeats();
  if (results.items().empty()) {
    if (std::optional<std::string> fault = site_fault(pages)) site_failed(*fault);
  }
  host::result_item* item = lookup::choose_for_track(results, chosen.kind, tags);
  if (item == nullptr) return nullptr;
  if (!panel.load(*item) || !output::has_lyric(*item)) {
    if (std::optional<std::string> fault = site_fault(pages)) site_failed(*fault);
    return nullptr;
  }
  return item;
}

track_file_tags read_tags(const found_track& track, const track_place& place) {
  // A link to a track is read wherever it leads; nothing waits on a FIFO put in its place.
  const files::file_descriptor file(::openat(place.folder, track.name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!file.is_open()) throw std::runtime_error(std::string("cannot open it: ") + std::strerror(errno));
  struct stat status {};
  if (::fstat(file.get(), &status) != 0) throw std::runtime_error(std::string("cannot open it: ") + std::strerror(errno));
  if (!S_ISREG(status.st_mode)) throw std::invalid_argument("not a regular file");
  return read_track_tags(file.get());
}

void embed(const found_track& track, const track_place& place, const std::string& content) {
  const file_place real = followed_inside(*place.root, place.folder, track.name);
  embed_lyrics(real.folder.get(), real.name, content);
}

}  // namespace

track_report examine_track(const found_track& track, const track_place& place, const library_command_options& chosen,
                           const not_found_record* not_found) {
  track_report report;
  report.path = track.path;
  if (writes_sidecar(chosen) && !track.shares_lyric_file_with.empty()) {
    report.outcome = track_outcome::skipped;
    report.reason = "shares a lyric file with " + track.shares_lyric_file_with;
    return report;
  }
  track_file_tags read;
  try {
    read = read_tags(track, place);
  } catch (const std::invalid_argument& error) {
    report.outcome = track_outcome::skipped;
    report.reason = error.what();
    return report;
  } catch (const std::exception& error) {
    report.outcome = track_outcome::failed;
    report.reason = error.what();
    return report;
  }
  report.tags = read.tags;
  const std::string stem = sidecar_stem_of(track.name);
  const int lyric_folder = writes_sidecar(chosen) ? place.lyric_folder(false) : -1;
  if (report.tags.artist.empty() || report.tags.title.empty()) {
    report.outcome = track_outcome::no_tags;
  } else if (!chosen.library.force &&
             ((not_found != nullptr && not_found->holds(track.relative, report.tags, chosen.kind)) ||
              ((!writes_sidecar(chosen) || has_sidecar(lyric_folder, stem, chosen.kind)) &&
               (!writes_tags(chosen) || read.holds_lyrics)))) {
    report.outcome = track_outcome::done_before;
  } else if (const std::optional<std::string> planted =
                 writes_sidecar(chosen) ? planted_lyric_name(lyric_folder, stem, place.lyric_stem, chosen.kind)
                                        : std::nullopt) {
    report.outcome = track_outcome::failed;
    report.reason = *planted;
  } else if (writes_sidecar(chosen) &&
             stem.size() + std::strlen(kKaraokeExtension) > longest_name(lyric_folder >= 0 ? lyric_folder : place.folder)) {
    report.outcome = track_outcome::failed;
    report.reason = "its lyric file's name would be longer than the folder takes; rename the track";
  } else if (report.tags.artist.size() > kLongestAskedTag || report.tags.title.size() > kLongestAskedTag) {
    report.outcome = track_outcome::failed;
    report.reason = "its artist or title is longer than " + std::to_string(kLongestAskedTag) +
                    " bytes, which names no song; the site is not asked";
  } else if (chosen.library.dry_run) {
    report.outcome = track_outcome::to_look_up;
  }
  // A lyric that is in the tags already stays there unless forced, whatever else is done.
  report.keeps_tag_lyric = read.holds_lyrics && !chosen.library.force;
  return report;
}

void look_up_track(track_report& report, const found_track& track, const track_place& place, const library_command_options& chosen,
                   lookup::lyrics_panel& panel, const lookup::lookup_host& pages) {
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
      const std::string name = sidecar_stem_of(track.name) + (karaoke ? kKaraokeExtension : kTextExtension);
      const std::string shown = place.lyric_stem + (karaoke ? kKaraokeExtension : kTextExtension);
      files::write_file_in_folder(place.lyric_folder(true), name, content, shown);
      report.files.push_back(shown);
    }
    if (writes_tags(chosen) && !report.keeps_tag_lyric) {
      embed(track, place, content);
      report.files.push_back(track.path);
    }
    report.outcome = karaoke ? track_outcome::karaoke : track_outcome::text;
  } catch (const host::download_error& error) {
    report.outcome = track_outcome::failed;
    report.reason = error.what();
    report.download_failed = !fault_of_this_track(report.reason);
  } catch (const unreadable_page_error& error) {
    // A page not laid out as the site's: a site in trouble (a maintenance page), not this track.
    report.outcome = track_outcome::failed;
    report.reason = pages.unreadable_page(error);
    report.download_failed = true;
  } catch (const std::exception& error) {
    report.outcome = track_outcome::failed;
    report.reason = error.what();
  }
}

}  // namespace library
