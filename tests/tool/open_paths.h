// The tool's descriptor-based calls reached by path, for tests that name their files.
#pragma once

#include <fcntl.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "library/audio_tags.h"
#include "files/file_descriptor.h"

// O_DIRECTORY makes open fail on anything but a folder, and O_CLOEXEC keeps the descriptor out of
// the programs that tests start. A failure throws with the path, so the test reports which folder
// it could not open.
inline files::file_descriptor open_folder(const std::string& path) {
  files::file_descriptor folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder.is_open()) throw std::runtime_error("cannot open the folder " + path);
  return folder;
}

// The file is opened read-only, and read_track_tags works on its descriptor.
inline library::track_file_tags read_tags_at(const std::string& path) {
  const files::file_descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file.is_open()) throw std::runtime_error("cannot open " + path);
  return library::read_track_tags(file.get());
}

// The folder descriptor is a temporary that lives until the end of the full expression, so it
// stays valid for the whole embed_lyrics call. A bare file name has an empty parent path, so
// open_folder throws for it.
inline void embed_at(const std::string& path, const std::string& lyric) {
  const std::filesystem::path file(path);
  library::embed_lyrics(open_folder(file.parent_path().string()).get(), file.filename().string(), lyric);
}
