/*
 * Finds the audio tracks under one or more music folders and reopens their locations later without
 * leaving those folders. `list_tracks` opens and optionally locks each root, then recurses through
 * `walk` and `enter`. It shares one set of walked folder identities and one set of listed file
 * identities across all roots, so a folder or file reached twice is taken once. Each root's tracks
 * are then sorted and checked for shared lyric-file stems. Later, `open_track_folder` repeats a
 * track's folder chain from its root and `followed_inside` resolves its links one hop at a time.
 * Both lean on `is_inside`, which climbs ".." to check that a folder lies under the root.
 */
#include "library/library_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <set>
#include <stdexcept>
#include <utility>

#include "library/audio_tags.h"
#include "library/sidecar_paths.h"

namespace library {
namespace {

// Deeper than any music folder; a bound for the climb that tells inside from outside.
constexpr int kMaxDepth = 4096;
// O_NONBLOCK keeps an open from waiting if a FIFO stands where a folder was expected.
constexpr int kOpenFolder = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK;

// Holds the settings and current root for one walk, plus references to sets and a listing that all
// roots share. `root_index` is the position of `root` in `listing.roots` and is stored in each
// track.
struct walk_state {
  const walk_settings& settings;
  const library_root& root;
  std::size_t root_index;
  std::set<file_identity>& walked_folders;
  std::set<file_identity>& listed_files;
  library_listing& listing;
};

std::string joined(const std::string& first, const std::string& second) {
  if (first.empty()) return second;
  return first.back() == '/' ? first + second : first + "/" + second;
}

// The names in the folder open as `folder`, sorted, so that which of two ways to one folder
// counts does not depend on the order the file system keeps. Nothing when it cannot be read.
bool sorted_names(int folder, std::vector<std::string>& names) {
  // The descriptor is duplicated because `closedir` closes whatever `fdopendir` took, and the
  // caller's descriptor must stay open.
  const int own = ::dup(folder);
  if (own < 0) return false;
  DIR* listing = ::fdopendir(own);
  if (listing == nullptr) {
    ::close(own);
    return false;
  }
  // `readdir` returns null both at the end and on error. Setting errno to 0 first tells the two
  // apart, and errno is saved because `closedir` may change it.
  errno = 0;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  const int error = errno;
  ::closedir(listing);
  std::sort(names.begin(), names.end());
  errno = error;
  return error == 0;
}

void walk(int folder, const std::string& relative, std::vector<std::string>& folders, walk_state& state);

void enter(files::file_descriptor sub, const std::string& relative, const std::string& name, std::vector<std::string>& folders,
           walk_state& state) {
  // A folder whose device and inode were already walked, through a link or another root, is
  // skipped. This also stops link loops.
  if (!state.walked_folders.insert(identity_of(sub.get())).second) return;
  // `folders` is the stack of names from the root down to this folder; each track keeps a copy of
  // it for `open_track_folder`.
  folders.push_back(name);
  walk(sub.get(), relative, folders, state);
  folders.pop_back();
}

void walk(int folder, const std::string& relative, std::vector<std::string>& folders, walk_state& state) {
  const std::string shown_folder = joined(state.root.path, relative);
  std::vector<std::string> names;
  if (!sorted_names(folder, names)) {
    state.listing.unreadable.push_back({shown_folder, std::strerror(errno)});
    return;
  }
  const file_identity folder_identity = identity_of(folder);
  for (const std::string& name : names) {
    const std::string entry_relative = relative.empty() ? name : relative + "/" + name;
    const std::string shown = joined(state.root.path, entry_relative);
    struct stat entry {};
    // The entry is examined without following links. A real folder is then opened with O_NOFOLLOW,
    // so a link swapped into its place fails to open rather than being entered.
    if (::fstatat(folder, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) continue;  // gone meanwhile
    const bool audio_name = is_audio_file_name(name);
    if (S_ISDIR(entry.st_mode)) {
      files::file_descriptor sub(::openat(folder, name.c_str(), kOpenFolder | O_NOFOLLOW));
      if (!sub.is_open()) {
        state.listing.unreadable.push_back({shown, std::strerror(errno)});
        continue;
      }
      enter(std::move(sub), entry_relative, name, folders, state);
      continue;
    }
    struct stat target = entry;
    // A dangling link, or one that cannot be statted, is reported only when its name looks like
    // audio.
    if (S_ISLNK(entry.st_mode) && ::fstatat(folder, name.c_str(), &target, 0) != 0) {
      if (audio_name) state.listing.skipped.push_back({shown, skip_reason::not_regular_file});
      continue;
    }
    if (S_ISDIR(target.st_mode)) {  // a link to a folder
      files::file_descriptor sub(::openat(folder, name.c_str(), kOpenFolder));
      if (!sub.is_open()) {
        state.listing.unreadable.push_back({shown, std::strerror(errno)});
      } else if (!is_inside(sub.get(), state.root.identity)) {
        state.listing.skipped.push_back({shown, skip_reason::leads_outside});
      } else {
        enter(std::move(sub), entry_relative, name, folders, state);
      }
      continue;
    }
    if (!audio_name) continue;
    if (!S_ISREG(target.st_mode)) {
      state.listing.skipped.push_back({shown, skip_reason::not_regular_file});
      continue;
    }
    if (is_own_copy_name(name)) {  // never a track, whatever stands there; only our kind of file removed
      // Only a regular file is unlinked, never a link that merely has such a name, and only when
      // `remove_leftovers` is set. The skip records whether the removal succeeded.
      const bool removed =
          S_ISREG(entry.st_mode) && state.settings.remove_leftovers && ::unlinkat(folder, name.c_str(), 0) == 0;
      state.listing.skipped.push_back({shown, skip_reason::own_copy, removed});
      continue;
    }
    // Tracks are deduplicated by the target's device and inode, so hard links and links to one
    // file give a single track. Names are walked in sorted order, so the first name in that order
    // wins.
    if (!state.listed_files.insert({target.st_dev, target.st_ino}).second) continue;
    found_track track;
    track.path = shown;
    track.folder = state.root.path;
    track.relative = entry_relative;
    track.root = state.root_index;
    track.folders = folders;
    track.name = name;
    track.folder_identity = folder_identity;
    state.listing.tracks.push_back(std::move(track));
  }
}

// Tracks in one folder whose lyric files would have one name ("a.flac" and "a.mp3"): each
// names the other, and neither is written from the other's result.
void mark_shared_lyric_files(std::vector<found_track>& tracks, std::size_t first) {
  std::map<std::pair<file_identity, std::string>, std::vector<std::size_t>> by_stem;
  for (std::size_t i = first; i < tracks.size(); ++i) {
    // Tracks are grouped by folder identity and sidecar stem, starting at `first` so that only the
    // current root's tracks are grouped.
    by_stem[{tracks[i].folder_identity, sidecar_stem_of(tracks[i].name)}].push_back(i);
  }
  for (const auto& [stem, sharing] : by_stem) {
    if (sharing.size() < 2) continue;
    for (std::size_t i : sharing) {
      // Each track names the group's second member if it is itself the first, and the first member
      // otherwise. For the group [4, 7, 9], track 4 names 7, and tracks 7 and 9 both name 4.
      const std::size_t other = sharing[i == sharing.front() ? 1 : 0];
      tracks[i].shares_lyric_file_with = tracks[other].path;
    }
  }
}

}  // namespace

file_identity identity_of(int fd) {
  struct stat status {};
  // A descriptor that cannot be statted yields a default-constructed identity.
  if (::fstat(fd, &status) != 0) return {};
  return {status.st_dev, status.st_ino};
}

bool is_inside(int folder, const file_identity& root) {
  files::file_descriptor current(::dup(folder));
  file_identity here = identity_of(current.get());
  // Climbs through ".." at most `kMaxDepth` times. It stops with false at the file system's top,
  // where ".." is the folder itself, or when a parent cannot be opened.
  for (int depth = 0; current.is_open() && depth < kMaxDepth; ++depth) {
    if (here == root) return true;
    files::file_descriptor parent(::openat(current.get(), "..", kOpenFolder));
    if (!parent.is_open()) return false;
    const file_identity above = identity_of(parent.get());
    if (above == here) return false;  // the top of the file system
    current = std::move(parent);
    here = above;
  }
  return false;
}

bool is_own_copy_name(std::string_view name) {
  static constexpr std::string_view kInfix = ".melodara-";
  constexpr std::size_t kLetters = 6;
  // A match starts with '.', then somewhere after the first character has the infix, exactly six
  // letters or digits, and either nothing more or a single extension with no further dot. For
  // example, ".x" + infix + "a1B2c3.flac" matches, but "…a1B2c3.flac.bak" does not.
  if (name.empty() || name.front() != '.') return false;
  for (std::size_t at = name.find(kInfix, 1); at != std::string_view::npos; at = name.find(kInfix, at + 1)) {
    const std::string_view rest = name.substr(at + kInfix.size());
    // Any later occurrence of the infix leaves an even shorter rest, so there is nothing left to
    // try.
    if (rest.size() < kLetters) return false;
    const bool letters = std::all_of(rest.begin(), rest.begin() + kLetters, [](char c) {
      return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    });
    const std::string_view suffix = rest.substr(kLetters);
    if (letters && (suffix.empty() || (suffix.front() == '.' && suffix.find('.', 1) == std::string_view::npos))) {
      return true;
    }
  }
  return false;
}

library_listing list_tracks(const std::vector<std::string>& folders, walk_settings settings) {
  library_listing listing;
  std::set<file_identity> walked_folders;
  std::set<file_identity> listed_files;
  for (const std::string& path : folders) {
    // The music folder itself is the user's choice: a link to it is followed.
    auto folder = std::make_shared<const files::file_descriptor>(::open(path.c_str(), kOpenFolder));
    if (!folder->is_open()) throw std::runtime_error(path + ": cannot open the folder: " + std::strerror(errno));
    const file_identity identity = identity_of(folder->get());
    // A root that is the same folder as an earlier one, even under another path, is skipped.
    if (!walked_folders.insert(identity).second) continue;
    // The exclusive lock is non-blocking, so a second run on the same folder fails at once with
    // EWOULDBLOCK instead of waiting.
    if (settings.lock_folders && ::flock(folder->get(), LOCK_EX | LOCK_NB) != 0) {
      if (errno == EWOULDBLOCK) throw std::runtime_error("another melodara library run is working in " + path);
      throw std::runtime_error("cannot lock " + path + ": " + std::strerror(errno));
    }
    // The descriptor is shared with `library_root`, so it stays open, and locked, after this
    // function returns.
    listing.roots.push_back({path, folder, identity});
    // `first` bounds the sort and the shared-stem marking to this root's tracks; tracks from
    // earlier roots keep their order.
    const std::size_t first = listing.tracks.size();
    std::vector<std::string> names;
    walk_state state{settings, listing.roots.back(), listing.roots.size() - 1, walked_folders, listed_files, listing};
    walk(folder->get(), "", names, state);
    std::sort(listing.tracks.begin() + static_cast<std::ptrdiff_t>(first), listing.tracks.end(),
              [](const found_track& a, const found_track& b) { return a.relative < b.relative; });
    mark_shared_lyric_files(listing.tracks, first);
  }
  return listing;
}

file_place followed_inside(const library_root& root, int folder, const std::string& name) {
  constexpr int kMaxLinks = 40;  // as many as the kernel follows in one path
  // Follows at most 41 links, one per pass, and returns as soon as the name is not a link.
  file_place place{files::file_descriptor(::dup(folder)), name};
  for (int links = 0; links <= kMaxLinks; ++links) {
    struct stat status {};
    if (::fstatat(place.folder.get(), place.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
      throw std::runtime_error(std::string("cannot find it: ") + std::strerror(errno));
    }
    if (!S_ISLNK(status.st_mode)) return place;
    // The buffer is one byte larger than the size the link reported. A result that fills the
    // buffer means the link changed meanwhile and is rejected rather than truncated.
    std::string target(static_cast<std::size_t>(status.st_size) + 1, '\0');
    const ssize_t length = ::readlinkat(place.folder.get(), place.name.c_str(), target.data(), target.size());
    if (length < 0 || static_cast<std::size_t>(length) >= target.size()) {
      throw std::runtime_error("its link cannot be read; left alone");
    }
    target.resize(static_cast<std::size_t>(length));
    const std::size_t slash = target.rfind('/');
    std::string next_name = slash == std::string::npos ? target : target.substr(slash + 1);
    if (next_name.empty() || next_name == "." || next_name == "..") throw std::runtime_error("its link names no file");
    // Each hop is split at the last '/'. For "../x/song.flac", the folder "../x" is opened from
    // the current folder and "song.flac" is looked up there; for "/song.flac", the folder opened
    // is "/". That folder must lie under the root before the next hop.
    if (slash != std::string::npos) {
      const std::string through = slash == 0 ? "/" : target.substr(0, slash);
      files::file_descriptor next(::openat(place.folder.get(), through.c_str(), kOpenFolder));
      if (!next.is_open()) throw std::runtime_error("cannot open the folder its link leads to: " + std::string(std::strerror(errno)));
      place.folder = std::move(next);
    }
    if (!is_inside(place.folder.get(), root.identity)) {
      throw std::runtime_error("it is a link to a file outside " + root.path + "; left alone");
    }
    place.name = std::move(next_name);
  }
  throw std::runtime_error(std::string("its links: ") + std::strerror(ELOOP));
}

files::file_descriptor open_track_folder(const library_listing& listing, const found_track& track) {
  const library_root& root = listing.roots.at(track.root);
  files::file_descriptor current(::dup(root.folder->get()));
  for (const std::string& name : track.folders) {
    files::file_descriptor next(::openat(current.get(), name.c_str(), kOpenFolder | O_NOFOLLOW));
    // ELOOP or ENOTDIR means a link stands at this name. It is followed only when it stays under
    // the root, matching how the walk entered links to folders.
    if (!next.is_open() && (errno == ELOOP || errno == ENOTDIR)) {
      next = files::file_descriptor(::openat(current.get(), name.c_str(), kOpenFolder));
      if (next.is_open() && !is_inside(next.get(), root.identity)) {
        throw std::runtime_error("its folder " + name + " now leads out of " + root.path + "; left alone");
      }
    }
    if (!next.is_open()) throw std::runtime_error("cannot open its folder " + name + ": " + std::strerror(errno));
    current = std::move(next);
  }
  // The folder reached must have the same device and inode that the walk recorded; otherwise the
  // track's folder was replaced.
  if (!(identity_of(current.get()) == track.folder_identity)) {
    throw std::runtime_error("its folder was moved or replaced during the walk; left alone");
  }
  return current;
}

}  // namespace library
