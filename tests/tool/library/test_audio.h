// Audio files for the tests, made and checked with Debian's own tools rather than the
// project's: ffmpeg encodes and tags a short tone, ffmpeg decodes it for a checksum of its
// samples, ffprobe reads its tags and flac tests a FLAC stream against its own checksum.
#pragma once

#include <string>
#include <vector>

// One format that a music library holds.
struct audio_format {
  const char* name;       // for test listings: "mp3", "flac", ...
  const char* extension;  // ".mp3", ...
  std::vector<std::string> encoder_options;
};

// MP3 (ID3v2.3), FLAC, Ogg Vorbis, Opus and M4A (its index before the audio, where a tag
// writer has to move the audio's offsets).
const std::vector<audio_format>& every_audio_format();

struct audio_tags_to_write {
  std::string artist;
  std::string title;
  std::string album;
};

// Writes a fifth of a second of a tone in `format` to `path`, with the given tags (an empty
// one is left out: all empty, the file has no tags at all). Raises std::runtime_error with
// ffmpeg's words when it fails.
void make_audio(const std::string& path, const audio_format& format, const audio_tags_to_write& tags);

// ffmpeg's MD5 of the decoded samples of the file's audio: equal before and after a change
// of tags when the audio is untouched.
std::string decoded_audio_md5(const std::string& path);

// The text of every tag that ffprobe finds in the file whose key starts with `key` (letter
// case aside; ffprobe calls ID3v2's USLT frame "lyrics-DESCRIPTION-LANGUAGE").
std::vector<std::string> probed_tags(const std::string& path, const std::string& key);

// True when `flac -t` finds the FLAC stream whole and its samples equal to its checksum.
bool flac_tests_whole(const std::string& path);
