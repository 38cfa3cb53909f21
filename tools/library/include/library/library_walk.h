// Finding the audio files of music folders that other people may write to: every file below
// them whose name TagLib reads, in the order of their paths, found by descriptor so that no
// link planted in a folder leads the walk, or what follows it, out of the music folder.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "files/file_descriptor.h"

namespace library {

// Which file or folder an entry is, whatever name leads to it.
struct file_identity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const file_identity& other) const { return device == other.device && inode == other.inode; }
  bool operator<(const file_identity& other) const {
    return device != other.device ? device < other.device : inode < other.inode;
  }
};

// A music folder as given, held open for the whole walk.
struct library_root {
  std::string path;  // as given
  std::shared_ptr<const files::file_descriptor> folder;
  file_identity identity;
};

struct found_track {
  std::string path;      // the folder as given, joined with the path below it
  std::string folder;    // the folder as given
  std::string relative;  // the path below the folder
  std::size_t root = 0;  // which of the listing's roots it is below
  std::vector<std::string> folders;  // the names of the folders from the root down to its own, as walked
  std::string name;                  // its name in its folder
  file_identity folder_identity;     // its folder, checked when it is opened again
  std::string shares_lyric_file_with;  // the path of another track whose lyric file would be its own
};

// Why a file that looks like a track by its name is not one.
enum class skip_reason {
  not_regular_file,  // a FIFO, a device, a socket, a link to nothing: never opened
  own_copy,          // the hidden copy of an edit that did not finish
  leads_outside,     // a link to a folder outside the music folder
};

struct skipped_file {
  std::string path;
  skip_reason reason;
  bool removed = false;  // an own copy that the walk removed
};

struct unreadable_folder {
  std::string path;
  std::string reason;
};

struct library_listing {
  std::vector<library_root> roots;
  std::vector<found_track> tracks;
  std::vector<skipped_file> skipped;
  std::vector<unreadable_folder> unreadable;
};

struct walk_settings {
  // Hold a lock (flock) on each music folder for as long as the listing lives: a second run
  // over the same folder is refused, with std::runtime_error "another melodara library run
  // is working in DIR".
  bool lock_folders = false;
  // Remove the hidden copies that an interrupted edit left behind (only while the walk holds
  // the music folder's lock, so that none is the copy of a run still working).
  bool remove_leftovers = false;
};

// Lists the tracks under each of `folders` in turn, each folder's tracks sorted by path (byte
// order). Every folder is opened relative to its parent (O_NOFOLLOW). A link to a folder is
// followed only where it leads to a folder inside the music folder; a link to a file is
// listed wherever it leads. A folder walked already (a link back up the tree, two ways to one
// folder) is walked once and a file reached twice is listed once. A folder that cannot be
// read is listed with the reason. Raises std::runtime_error for a music folder that cannot
// be opened.
[[nodiscard]] library_listing list_tracks(const std::vector<std::string>& folders, walk_settings settings = {});

// True for the name of an edited copy that this tool makes (".STEM.melodara-XXXXXX.EXT").
[[nodiscard]] bool is_own_copy_name(std::string_view name);

// The track's folder opened again, the way the walk went: each folder relative to the one
// before, links to folders only where they stay inside the music folder, and the folder
// found the same one that the walk listed. Raises std::runtime_error saying why not.
[[nodiscard]] files::file_descriptor open_track_folder(const library_listing& listing, const found_track& track);

// True when the folder open as `folder` is the folder `root` or below it.
[[nodiscard]] bool is_inside(int folder, const file_identity& root);

[[nodiscard]] file_identity identity_of(int fd);

// A name in an open folder.
struct file_place {
  files::file_descriptor folder;
  std::string name;
};

// Where the entry `name` of the folder open as `folder` is once its symbolic links are
// followed, each only where it leads to a folder inside `root`: a track that is changed
// through a link is changed inside the music folder only. Raises std::runtime_error saying
// why not.
[[nodiscard]] file_place followed_inside(const library_root& root, int folder, const std::string& name);

}  // namespace library
