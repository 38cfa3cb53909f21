// Where the lyric files of a track go: beside it with its stem, or under another folder that
// mirrors the music folder's layout.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/file_descriptor.h"
#include "library/library_walk.h"

namespace library {

// A file's name without its extension: what its lyric file's name starts with.
//
//   sidecar_stem_of("01 Pod lípou.flac") == "01 Pod lípou"
//   sidecar_stem_of("a.b.c.mp3") == "a.b.c"
[[nodiscard]] std::string sidecar_stem_of(std::string_view name);

// The path of the track's lyric file without its extension: the track's path without its
// own, or, with `out`, the same path below `out` instead of below the track's music folder.
//
//   sidecar_stem({"music/A/01 x.flac", "music", "A/01 x.flac"}, nullopt) == "music/A/01 x"
//   sidecar_stem({"music/A/01 x.flac", "music", "A/01 x.flac"}, "/tmp/l") == "/tmp/l/A/01 x"
[[nodiscard]] std::string sidecar_stem(const found_track& track, const std::optional<std::string>& out);

// The folder `folders` below the folder open as `out`, each made where missing and opened
// relative to the one before it, never through a link. Raises std::runtime_error naming
// `shown` (the path of `out`) and the reason.
[[nodiscard]] files::file_descriptor open_out_folder(int out, const std::vector<std::string>& folders,
                                              const std::string& shown);

inline constexpr char kKaraokeExtension[] = ".lrc";
inline constexpr char kTextExtension[] = ".txt";

}  // namespace library
