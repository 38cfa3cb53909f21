/*
 * Makes and inspects small audio files by running external programs and using only their exit
 * codes and output. make_audio builds one ffmpeg command from a generated tone, a format's encoder
 * options and the non-empty tags. decoded_audio_md5 and probed_tags run ffmpeg and ffprobe on an
 * existing file, and flac_tests_whole runs flac's own test. Tags are found in ffprobe's JSON by
 * key prefix, with ASCII letter case ignored.
 */
#include "test_audio.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

#include "external_program.h"

namespace {

std::string lowered(std::string text) {
  for (char& c : text) {
    // Only ASCII A–Z are folded; the bytes of other UTF-8 letters are left as they are.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

void collect_tags(const nlohmann::json& tags, const std::string& key, std::vector<std::string>& into) {
  if (!tags.is_object()) return;
  for (const auto& [name, value] : tags.items()) {
    // rfind(k, 0) == 0 is a prefix test: key "Lyrics" matches the name "lyrics-desc-eng" after
    // both are lowered; values that are not strings are skipped.
    if (lowered(name).rfind(lowered(key), 0) == 0 && value.is_string()) into.push_back(value.get<std::string>());
  }
}

}  // namespace

const std::vector<audio_format>& every_audio_format() {
  static const std::vector<audio_format> formats = {
      {"mp3", ".mp3", {"-ar", "22050", "-c:a", "libmp3lame", "-b:a", "32k", "-id3v2_version", "3"}},
      {"flac", ".flac", {"-ar", "8000", "-c:a", "flac"}},
      {"vorbis", ".ogg", {"-ar", "8000", "-c:a", "libvorbis", "-q:a", "0"}},
      {"opus", ".opus", {"-ar", "48000", "-c:a", "libopus", "-b:a", "16k"}},
      {"m4a", ".m4a", {"-ar", "22050", "-c:a", "aac", "-b:a", "32k", "-movflags", "+faststart"}},
  };
  return formats;
}

void make_audio(const std::string& path, const audio_format& format, const audio_tags_to_write& tags) {
  // The bitexact flags keep encoder-specific data out of the output, and -map_metadata -1 drops
  // the generated input's metadata, so only the tags added below reach the file.
  std::vector<std::string> words = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-fflags", "+bitexact",
                                    "-f", "lavfi", "-i", "sine=frequency=440:duration=0.2", "-ac", "1",
                                    "-flags:a", "+bitexact", "-map_metadata", "-1"};
  words.insert(words.end(), format.encoder_options.begin(), format.encoder_options.end());
  const std::pair<const char*, const std::string*> fields[] = {
      {"artist", &tags.artist}, {"title", &tags.title}, {"album", &tags.album}};
  for (const auto& [name, value] : fields) {
    // An empty tag is left out entirely, so when all three are empty the file gets no tags at all.
    if (!value->empty()) words.insert(words.end(), {"-metadata", std::string(name) + "=" + *value});
  }
  words.push_back(path);
  const program_run run = run_program(words);
  // A failure throws with ffmpeg's stderr in the message.
  if (run.exit_code != 0) throw std::runtime_error("ffmpeg could not make " + path + ": " + run.err);
}

std::string decoded_audio_md5(const std::string& path) {
  const program_run run =
      run_program({"ffmpeg", "-hide_banner", "-loglevel", "error", "-i", path, "-map", "0:a", "-f", "md5", "-"});
  // A failure returns text instead of throwing, so a test that compares two checksums fails with
  // ffmpeg's reason shown.
  if (run.exit_code != 0) return "ffmpeg could not decode it: " + run.err;
  return run.out;
}

std::vector<std::string> probed_tags(const std::string& path, const std::string& key) {
  const program_run run = run_program({"ffprobe", "-hide_banner", "-loglevel", "error", "-show_entries",
                                       "format_tags:stream_tags", "-of", "json", path});
  if (run.exit_code != 0) throw std::runtime_error("ffprobe could not read " + path + ": " + run.err);
  const nlohmann::json probed = nlohmann::json::parse(run.out);
  std::vector<std::string> found;
  // Both the container's tags and each stream's tags are searched, because a format may keep its
  // tags at either level; value() with defaults tolerates a missing "tags" or "streams".
  if (probed.contains("format")) collect_tags(probed["format"].value("tags", nlohmann::json()), key, found);
  for (const auto& stream : probed.value("streams", nlohmann::json::array())) {
    collect_tags(stream.value("tags", nlohmann::json()), key, found);
  }
  return found;
}

bool flac_tests_whole(const std::string& path) {
  // Only the exit code is used; --silent keeps flac's output quiet.
  return run_program({"flac", "--test", "--silent", path}).exit_code == 0;
}
