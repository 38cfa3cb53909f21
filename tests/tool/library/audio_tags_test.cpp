// Reading a track's tags and writing its lyric into them, in every format a music library
// holds, checked with tools other than TagLib: ffprobe for the tags, ffmpeg's checksum of
// the decoded samples and flac's own test for the audio.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>

#include "scratch_directory.h"
#include "test_audio.h"
#include <nlohmann/json.hpp>

#include "external_program.h"
#include "open_paths.h"
#include "library/audio_tags.h"

namespace {

// Non-ASCII tags and a lyric with CR LF, an empty line and a trailer: each must come back byte for
// byte from every tag format.
const audio_tags_to_write kTags{"Milena Řezníčková", "Pod lípou", "Řeka v nás"};
const std::string kLyric =
    "[ar:Milena Řezníčková]\r\n[ti:Pod lípou]\r\n[00:12.40]Pod lípou jsme stáli spolu,\r\n"
    "[00:16.05]vítr nesl listí dolů.\r\n\r\n---\r\nText: Jan Vrbenský";
// Shorter, with bare LF line ends, to replace the first lyric.
const std::string kOtherLyric = "Jiný text,\ndruhý řádek.";

// stat follows links; if it fails, the zeroed struct yields mode 0, so a comparison fails instead
// of passing.
mode_t mode_of(const std::string& path) {
  struct stat status {};
  ::stat(path.c_str(), &status);
  return status.st_mode & 07777;
}

// Only the folder's own entries, not those of subfolders.
std::set<std::string> names_in(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

class every_format : public ::testing::TestWithParam<audio_format> {};

}  // namespace

TEST_P(every_format, IsReadAndTakesALyricWithItsAudioUntouched) {
  const scratch_directory scratch;
  const std::string track = scratch.file(std::string("01 Pod lípou") + GetParam().extension);
  make_audio(track, GetParam(), kTags);
  ::chmod(track.c_str(), 0640);
  const std::string samples = decoded_audio_md5(track);
  // rfind from position 0 matches only at the start, so the output must begin with MD5=; an error
  // text compared with itself later would otherwise pass.
  ASSERT_NE(samples.rfind("MD5=", 0), std::string::npos) << samples;

  const library::track_file_tags before = read_tags_at(track);
  EXPECT_EQ(before.tags.artist, kTags.artist);
  EXPECT_EQ(before.tags.title, kTags.title);
  EXPECT_EQ(before.tags.album, kTags.album);
  EXPECT_FALSE(before.holds_lyrics);

  embed_at(track, kLyric);
  EXPECT_TRUE(read_tags_at(track).holds_lyrics);
  // Each expects exactly one value, so the lyric and the tags are neither missing nor doubled.
  EXPECT_EQ(probed_tags(track, "lyrics"), std::vector<std::string>{kLyric});
  EXPECT_EQ(probed_tags(track, "artist"), std::vector<std::string>{kTags.artist});
  EXPECT_EQ(probed_tags(track, "title"), std::vector<std::string>{kTags.title});
  EXPECT_EQ(probed_tags(track, "album"), std::vector<std::string>{kTags.album});
  EXPECT_EQ(decoded_audio_md5(track), samples);
  if (std::string(GetParam().name) == "flac") {
    EXPECT_TRUE(flac_tests_whole(track));
  }
  EXPECT_EQ(mode_of(track), 0640u);
  // No temporary copy of the track is left in the folder.
  EXPECT_EQ(names_in(scratch.path()), std::set<std::string>{std::filesystem::path(track).filename().string()});

  // A second lyric takes the place of the first.
  embed_at(track, kOtherLyric);
  // Still one value: the second lyric replaced the first instead of joining it.
  EXPECT_EQ(probed_tags(track, "lyrics"), std::vector<std::string>{kOtherLyric});
  EXPECT_EQ(decoded_audio_md5(track), samples);
}

// Each case is named after its format's name.
INSTANTIATE_TEST_SUITE_P(audio_tags, every_format, ::testing::ValuesIn(every_audio_format()),
                         [](const auto& format) { return std::string(format.param.name); });

TEST(audio_tags, FileWithoutTagsReadsEmpty) {
  const scratch_directory scratch;
  const std::string track = scratch.file("stopa.flac");
  // Index 1 is the format kLayouts pairs with flac, matching the .flac name; the empty tags give a
  // track without any.
  make_audio(track, every_audio_format()[1], {});
  const library::track_file_tags read = read_tags_at(track);
  EXPECT_EQ(read.tags.artist, "");
  EXPECT_EQ(read.tags.title, "");
  EXPECT_FALSE(read.holds_lyrics);
}

TEST(audio_tags, FileThatIsNoAudioIsLeftAsItWas) {
  const scratch_directory scratch;
  const std::string track = scratch.file("broken.mp3");
  scratch_directory::write(track, "this is no audio");
  // Reading and embedding must both refuse with this same text, and the file must keep its bytes.
  const std::string message = "TagLib cannot read it as audio";
  try {
    (void)read_tags_at(track);
    ADD_FAILURE() << "read a file that is no audio";
  } catch (const std::runtime_error& error) {
    EXPECT_EQ(error.what(), message);
  }
  try {
    embed_at(track, kLyric);
    ADD_FAILURE() << "wrote into a file that is no audio";
  } catch (const std::runtime_error& error) {
    EXPECT_EQ(error.what(), message);
  }
  EXPECT_EQ(scratch_directory::read(track), "this is no audio");
  EXPECT_EQ(scratch.entries(), std::set<std::string>{"broken.mp3"});
}

TEST(audio_tags, NamesOfAudioFiles) {
  // The extension is matched without regard to case; a bare mp3 with no dot and a name ending in a
  // dot are not audio names.
  const std::pair<const char*, bool> cases[] = {
      {"01 Pod lípou.flac", true}, {"a.MP3", true}, {"a.ogg", true},  {"a.opus", true}, {"a.m4a", true},
      {"a.lrc", false},            {"a.txt", false}, {"cover.jpg", false}, {"mp3", false}, {"a.", false},
  };
  for (const auto& [name, audio] : cases) EXPECT_EQ(library::is_audio_file_name(name), audio) << name;
}

namespace {

constexpr char kTagFrames[] = TAG_FRAMES_SCRIPT;

// mutagen's account of every frame or field of the file (tag_frames.py).
nlohmann::json frames_of(const std::string& path) {
  // A non-zero exit becomes an exception carrying the script's error output; otherwise its
  // standard output is parsed as JSON.
  const program_run run = run_program({"/usr/bin/python3", kTagFrames, "dump", path});
  if (run.exit_code != 0) throw std::runtime_error("mutagen could not read " + path + ": " + run.err);
  return nlohmann::json::parse(run.out);
}

// exiftool's value of `tag`, as stored.
std::string exiftool_value(const std::string& path, const std::string& tag) {
  // -b asks for the value as stored, without a label; only standard output is kept and the exit
  // code is not looked at.
  return run_program({"exiftool", "-b", "-" + tag, path}).out;
}

struct tag_layout {
  const char* name;
  const char* layout;      // as tag_frames.py writes it
  std::size_t format;      // in every_audio_format()
  const char* exiftool_tag;  // where exiftool finds the lyric
};

// Both ID3v2 versions use format 0, the MP3 one; flac, vorbis and opus all take the vorbis layout.
const tag_layout kLayouts[] = {
    {"id3v23", "id3v2.3", 0, "Lyrics-xxx"}, {"id3v24", "id3v2.4", 0, "Lyrics-xxx"},
    {"flac", "vorbis", 1, "Lyrics"},        {"vorbis", "vorbis", 2, "Lyrics"},
    {"opus", "vorbis", 3, "Lyrics"},        {"m4a", "mp4", 4, "Lyrics"},
};

class tag_layouts : public ::testing::TestWithParam<tag_layout> {};

}  // namespace

// A track full of what taggers write (two comments in two languages, ReplayGain under two
// spellings, people lists, pictures, a lyric of the user's own under a description): only
// the lyric changes, to one lyric where every reader looks, and the ID3v2 version stays.
TEST_P(tag_layouts, OnlyTheLyricChanges) {
  const tag_layout& layout = GetParam();
  const audio_format& format = every_audio_format()[layout.format];
  const scratch_directory scratch;
  const std::string track = scratch.file(std::string("01 Pod lípou") + format.extension);
  make_audio(track, format, {});
  const program_run written = run_program({"/usr/bin/python3", kTagFrames, "write", layout.layout, track});
  ASSERT_EQ(written.exit_code, 0) << written.err;
  const nlohmann::json before = frames_of(track);
  // The script must have planted a lyric, so what follows tests replacing one, not adding one.
  ASSERT_FALSE(before["lyrics"].empty());
  const std::string samples = decoded_audio_md5(track);

  embed_at(track, kLyric);
  nlohmann::json after = frames_of(track);
  const nlohmann::json lyrics = after["lyrics"];
  // On MP3 one lyric frame with language XXX and an empty description is expected; other formats
  // expect one plain string.
  if (format.extension == std::string(".mp3")) {
    EXPECT_EQ(lyrics, nlohmann::json::array({nlohmann::json{{"lang", "XXX"}, {"desc", ""}, {"text", kLyric}}}));
  } else {
    EXPECT_EQ(lyrics, nlohmann::json::array({kLyric}));
  }
  // With the lyric put back to its old value, every other frame or field, the ID3v2 version among
  // them, must match what was there before.
  after["lyrics"] = before["lyrics"];
  EXPECT_EQ(after, before);
  EXPECT_EQ(probed_tags(track, "lyrics"), std::vector<std::string>{kLyric});
  // exiftool, a third reader, must find the same lyric under the tag the layout names.
  EXPECT_EQ(exiftool_value(track, layout.exiftool_tag), kLyric);
  EXPECT_EQ(decoded_audio_md5(track), samples);
}

INSTANTIATE_TEST_SUITE_P(audio_tags, tag_layouts, ::testing::ValuesIn(kLayouts),
                         [](const auto& layout) { return std::string(layout.param.name); });

// TagLib reads ID3v2.2 but writes only v2.3 and v2.4: the track keeps its tag as it is.
TEST(audio_tags, Id3v22IsRefusedWithTheReason) {
  const scratch_directory scratch;
  const std::string track = scratch.file("old.mp3");
  make_audio(track, every_audio_format()[0], {});
  ASSERT_EQ(run_program({"/usr/bin/python3", kTagFrames, "write", "id3v2.2", track}).exit_code, 0);
  // The bytes before the attempt, to show the refusal changed nothing.
  const std::string bytes = scratch_directory::read(track);
  // Reading an ID3v2.2 tag still works; only writing one is refused.
  EXPECT_EQ(read_tags_at(track).tags.title, "Pod lípou");
  try {
    embed_at(track, kLyric);
    ADD_FAILURE() << "wrote an ID3v2.2 tag";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "its ID3v2.2 tag is one that TagLib cannot write; left unchanged");
  }
  EXPECT_EQ(scratch_directory::read(track), bytes);
  EXPECT_EQ(scratch.entries(), std::set<std::string>{"old.mp3"});
}

// Several ARTIST values name several artists: the first is the one asked for.
TEST(audio_tags, FirstOfSeveralArtistsIsRead) {
  const scratch_directory scratch;
  const std::string track = scratch.file("a.flac");
  make_audio(track, every_audio_format()[1], {});
  ASSERT_EQ(run_program({"/usr/bin/python3", kTagFrames, "write", "vorbis", track}).exit_code, 0);
  const library::track_file_tags read = read_tags_at(track);
  EXPECT_EQ(read.tags.artist, "Milena Řezníčková");
  // The vorbis layout includes a lyric, so holds_lyrics is true.
  EXPECT_TRUE(read.holds_lyrics);
}
