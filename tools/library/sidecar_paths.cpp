/*
 * Works out the path stem of a track's lyric files and opens the folders they go into under an
 * output folder. The stems drop only the last extension. open_out_folder makes and opens one name
 * at a time, each step relative to the descriptor of the one before, and returns the deepest.
 */
#include "library/sidecar_paths.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace library {

std::string sidecar_stem_of(std::string_view name) {
  return std::filesystem::path(name).replace_extension().string();
}

std::string sidecar_stem(const found_track& track, const std::optional<std::string>& out) {
  std::filesystem::path stem = out ? std::filesystem::path(*out) / track.relative : std::filesystem::path(track.path);
  stem.replace_extension();
  return stem.string();
}

files::file_descriptor open_out_folder(int out, const std::vector<std::string>& folders, const std::string& shown) {
  files::file_descriptor current(::dup(out));
  std::string path = shown;
  for (const std::string& name : folders) {
    path += "/" + name;
    if (::mkdirat(current.get(), name.c_str(), 0777) != 0 && errno != EEXIST) {
      throw std::runtime_error("cannot make the folder " + path + ": " + std::strerror(errno));
    }
    // O_NOFOLLOW makes a link at this step fail with ELOOP, so nothing is written through a link.
    // A folder that was already there (EEXIST above) is simply opened.
    files::file_descriptor next(::openat(current.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!next.is_open()) {
      const int error = errno;
      if (error == ELOOP) throw std::runtime_error(path + " is a symbolic link; nothing is written through it");
      throw std::runtime_error("cannot open the folder " + path + ": " + std::strerror(error));
    }
    current = std::move(next);
  }
  return current;
}

}  // namespace library
