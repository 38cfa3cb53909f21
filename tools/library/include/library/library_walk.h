// Finding the audio files of music folders: every file below them, in their subfolders too,
// whose name TagLib reads, in the order of their paths.
#pragma once

#include <string>
#include <vector>

namespace library {

struct found_track {
  std::string path;      // the folder as given, joined with the path below it
  std::string folder;    // the folder as given
  std::string relative;  // the path below the folder
};

struct unreadable_folder {
  std::string path;
  std::string reason;
};

struct library_listing {
  std::vector<found_track> tracks;
  std::vector<unreadable_folder> unreadable;
};

// Lists the tracks under each of `folders` in turn, each folder's tracks sorted by path (byte
// order). Symbolic links are followed, to files and to folders, but a folder already walked
// (a link back up the tree, or two ways to one folder) is walked once, and a file reached
// twice is listed once. A folder that cannot be read is listed with the reason.
[[nodiscard]] library_listing list_tracks(const std::vector<std::string>& folders);

}  // namespace library
