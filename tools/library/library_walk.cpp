#include "library/library_walk.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <utility>

#include "library/audio_tags.h"

namespace library {
namespace {

namespace fs = std::filesystem;

using file_identity = std::pair<dev_t, ino_t>;

struct walk_state {
  std::set<file_identity> walked_folders;
  std::set<file_identity> listed_files;
  library_listing listing;
};

// The entries of `folder`, sorted, so that which of two ways to one folder counts does not
// depend on the order the file system keeps.
std::vector<fs::path> sorted_entries(const fs::path& folder, walk_state& state) {
  std::vector<fs::path> entries;
  std::error_code error;
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
    entries.push_back(entry->path());
  }
  if (error) state.listing.unreadable.push_back({folder.string(), error.message()});
  std::sort(entries.begin(), entries.end());
  return entries;
}

void walk(const fs::path& folder, const std::string& root, walk_state& state) {
  for (const fs::path& entry : sorted_entries(folder, state)) {
    struct stat status {};
    if (::stat(entry.c_str(), &status) != 0) continue;  // a link to nothing
    const file_identity identity{status.st_dev, status.st_ino};
    if (S_ISDIR(status.st_mode)) {
      if (state.walked_folders.insert(identity).second) walk(entry, root, state);
    } else if (S_ISREG(status.st_mode) && is_audio_file_name(entry.filename().string()) &&
               state.listed_files.insert(identity).second) {
      state.listing.tracks.push_back({entry.string(), root, entry.lexically_relative(root).string()});
    }
  }
}

}  // namespace

library_listing list_tracks(const std::vector<std::string>& folders) {
  walk_state state;
  for (const std::string& folder : folders) {
    struct stat status {};
    const bool walked_before =
        ::stat(folder.c_str(), &status) == 0 && !state.walked_folders.insert({status.st_dev, status.st_ino}).second;
    if (walked_before) continue;
    const std::size_t first = state.listing.tracks.size();
    walk(folder, folder, state);
    std::sort(state.listing.tracks.begin() + static_cast<std::ptrdiff_t>(first), state.listing.tracks.end(),
              [](const found_track& a, const found_track& b) { return a.path < b.path; });
  }
  return std::move(state.listing);
}

}  // namespace library
