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
#include "library/audio_tags.h"

namespace {

const audio_tags_to_write kTags{"Milena Řezníčková", "Pod lípou", "Řeka v nás"};
const std::string kLyric =
    "[ar:Milena Řezníčková]\r\n[ti:Pod lípou]\r\n[00:12.40]Pod lípou jsme stáli spolu,\r\n"
    "[00:16.05]vítr nesl listí dolů.\r\n\r\n---\r\nText: Jan Vrbenský";
const std::string kOtherLyric = "Jiný text,\ndruhý řádek.";

mode_t mode_of(const std::string& path) {
  struct stat status {};
  ::stat(path.c_str(), &status);
  return status.st_mode & 07777;
}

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
  ASSERT_NE(samples.rfind("MD5=", 0), std::string::npos) << samples;

  const library::track_file_tags before = library::read_track_tags(track);
  EXPECT_EQ(before.tags.artist, kTags.artist);
  EXPECT_EQ(before.tags.title, kTags.title);
  EXPECT_EQ(before.tags.album, kTags.album);
  EXPECT_FALSE(before.holds_lyrics);

  library::embed_lyrics(track, kLyric);
  EXPECT_TRUE(library::read_track_tags(track).holds_lyrics);
  EXPECT_EQ(probed_tags(track, "lyrics"), std::vector<std::string>{kLyric});
  EXPECT_EQ(probed_tags(track, "artist"), std::vector<std::string>{kTags.artist});
  EXPECT_EQ(probed_tags(track, "title"), std::vector<std::string>{kTags.title});
  EXPECT_EQ(probed_tags(track, "album"), std::vector<std::string>{kTags.album});
  EXPECT_EQ(decoded_audio_md5(track), samples);
  if (std::string(GetParam().name) == "flac") {
    EXPECT_TRUE(flac_tests_whole(track));
  }
  EXPECT_EQ(mode_of(track), 0640u);
  EXPECT_EQ(names_in(scratch.path()), std::set<std::string>{std::filesystem::path(track).filename().string()});

  // A second lyric takes the place of the first.
  library::embed_lyrics(track, kOtherLyric);
  EXPECT_EQ(probed_tags(track, "lyrics"), std::vector<std::string>{kOtherLyric});
  EXPECT_EQ(decoded_audio_md5(track), samples);
}

INSTANTIATE_TEST_SUITE_P(audio_tags, every_format, ::testing::ValuesIn(every_audio_format()),
                         [](const auto& format) { return std::string(format.param.name); });

TEST(audio_tags, FileWithoutTagsReadsEmpty) {
  const scratch_directory scratch;
  const std::string track = scratch.file("stopa.flac");
  make_audio(track, every_audio_format()[1], {});
  const library::track_file_tags read = library::read_track_tags(track);
  EXPECT_EQ(read.tags.artist, "");
  EXPECT_EQ(read.tags.title, "");
  EXPECT_FALSE(read.holds_lyrics);
}

TEST(audio_tags, FileThatIsNoAudioIsLeftAsItWas) {
  const scratch_directory scratch;
  const std::string track = scratch.file("broken.mp3");
  scratch_directory::write(track, "this is no audio");
  const std::string message = track + ": TagLib cannot read it as audio";
  try {
    (void)library::read_track_tags(track);
    ADD_FAILURE() << "read a file that is no audio";
  } catch (const std::runtime_error& error) {
    EXPECT_EQ(error.what(), message);
  }
  try {
    library::embed_lyrics(track, kLyric);
    ADD_FAILURE() << "wrote into a file that is no audio";
  } catch (const std::runtime_error& error) {
    EXPECT_EQ(error.what(), message);
  }
  EXPECT_EQ(scratch_directory::read(track), "this is no audio");
  EXPECT_EQ(scratch.entries(), std::set<std::string>{"broken.mp3"});
}

TEST(audio_tags, SymbolicLinkLeadsToTheTrackAndStaysALink) {
  const scratch_directory scratch;
  std::filesystem::create_directory(scratch.file("real"));
  const std::string track = scratch.file("real/01.opus");
  make_audio(track, every_audio_format()[3], kTags);
  std::filesystem::create_symlink("real/01.opus", scratch.file("link.opus"));

  library::embed_lyrics(scratch.file("link.opus"), kLyric);
  EXPECT_TRUE(std::filesystem::is_symlink(scratch.file("link.opus")));
  EXPECT_EQ(probed_tags(track, "lyrics"), std::vector<std::string>{kLyric});
  EXPECT_EQ(scratch.entries(), (std::set<std::string>{"link.opus", "real"}));
  EXPECT_EQ(names_in(scratch.file("real")), std::set<std::string>{"01.opus"});
}

TEST(audio_tags, NamesOfAudioFiles) {
  const std::pair<const char*, bool> cases[] = {
      {"01 Pod lípou.flac", true}, {"a.MP3", true}, {"a.ogg", true},  {"a.opus", true}, {"a.m4a", true},
      {"a.lrc", false},            {"a.txt", false}, {"cover.jpg", false}, {"mp3", false}, {"a.", false},
  };
  for (const auto& [name, audio] : cases) EXPECT_EQ(library::is_audio_file_name(name), audio) << name;
}
