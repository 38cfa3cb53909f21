// A track's tags as TagLib reads and writes them, for every format that TagLib knows: MP3
// (ID3v2), FLAC, Ogg Vorbis and Opus (Vorbis comments), M4A (MP4 items) and the others.
// Lyrics go into TagLib's generic LYRICS property: USLT in ID3v2, the LYRICS comment in
// FLAC, Vorbis and Opus, ©lyr in M4A.
#pragma once

#include <string>
#include <string_view>

#include "lookup/track_choice.h"

namespace library {

// True when the file name ends in an extension that TagLib reads (letter case aside).
//
//   is_audio_file_name("01 Pod lípou.FLAC") == true
//   is_audio_file_name("cover.jpg") == false
[[nodiscard]] bool is_audio_file_name(std::string_view file_name);

struct track_file_tags {
  lookup::track_tags tags;    // artist, title, album; empty where the file has none
  bool holds_lyrics;  // a LYRICS property with some text is there
};

// Reads the tags of the audio file at `path`. Raises std::runtime_error naming the file
// when TagLib cannot read it.
[[nodiscard]] track_file_tags read_track_tags(const std::string& path);

// Writes `lyric` into the LYRICS property of the audio file at `path` (a symbolic link is
// followed to the file), replacing any lyric there and leaving every other tag and the
// audio data as they were. The work is done on a copy beside the file, which is read back
// and then renamed over it with the file's mode: the file is either the old one or the new
// one, whole, at every moment. Raises std::runtime_error naming the file and the reason;
// the file is then unchanged.
void embed_lyrics(const std::string& path, const std::string& lyric);

}  // namespace library
