// A track's tags as TagLib reads and writes them, for every format that TagLib knows: MP3
// (ID3v2), FLAC, Ogg Vorbis and Opus (Vorbis comments), M4A (MP4 items) and the others.
// TagLib works on the descriptor that we opened, never on a path it would open again.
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
  lookup::track_tags tags;    // artist, title, album (the first of several values); empty where none
  bool holds_lyrics;  // a lyric with some text is there, under any description
};

// Reads the tags of the audio file open as `fd` (which stays open). Raises
// std::runtime_error with the reason, "TagLib cannot read it as audio", when TagLib finds
// no audio in it.
[[nodiscard]] track_file_tags read_track_tags(int fd);

// Writes `lyric` into the tags of the regular file `name` in the folder open as `folder`,
// replacing any lyric there and changing nothing else: MP3 gets one USLT frame with an
// empty description and the language "XXX" in place of every earlier USLT, and keeps its
// ID3v2 version (v2.2, which TagLib cannot write, is refused); Vorbis comments (FLAC, Ogg
// Vorbis, Opus) get one LYRICS field; M4A the ©lyr item; APE tags the LYRICS item. The work
// is done on a copy beside the file (edited_copy.h), read back and renamed over it. Raises
// std::runtime_error with the reason; the file is then unchanged.
void embed_lyrics(int folder, const std::string& name, const std::string& lyric);

}  // namespace library
