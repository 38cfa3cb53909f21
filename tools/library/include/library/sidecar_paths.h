// Where the lyric files of a track go: beside it with its stem, or under another folder that
// mirrors the music folder's layout.
#pragma once

#include <optional>
#include <string>

#include "library/library_walk.h"

namespace library {

// The path of the track's lyric file without its extension: the track's path without its
// own, or, with `out`, the same path below `out` instead of below the track's music folder.
//
//   sidecar_stem({"music/A/01 x.flac", "music", "A/01 x.flac"}, nullopt) == "music/A/01 x"
//   sidecar_stem({"music/A/01 x.flac", "music", "A/01 x.flac"}, "/tmp/l") == "/tmp/l/A/01 x"
[[nodiscard]] std::string sidecar_stem(const found_track& track, const std::optional<std::string>& out);

inline constexpr char kKaraokeExtension[] = ".lrc";
inline constexpr char kTextExtension[] = ".txt";

}  // namespace library
