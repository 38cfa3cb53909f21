// Finding the tracks of music folders, and where their lyric files go.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "scratch_directory.h"
#include "library/library_walk.h"
#include "library/sidecar_paths.h"

namespace {

namespace fs = std::filesystem;

void touch(const std::string& path) {
  fs::create_directories(fs::path(path).parent_path());
  scratch_directory::write(path, "");
}

std::vector<std::string> relative_paths(const library::library_listing& listing) {
  std::vector<std::string> paths;
  for (const library::found_track& track : listing.tracks) paths.push_back(track.relative);
  return paths;
}

}  // namespace

TEST(library_walk, AudioFilesInPathOrderWithoutLoops) {
  const scratch_directory scratch;
  const std::string music = scratch.file("music");
  for (const char* name : {"b.mp3", "a/b.flac", "a/b/c.ogg", "a.opus", "A/x.m4a", "a/cover.jpg", "a/b.lrc",
                           "a/notes.txt", "Z/.hidden.mp3"}) {
    touch(music + "/" + name);
  }
  fs::create_directory_symlink("..", music + "/a/b/up");           // a loop back up the tree
  fs::create_directory_symlink(music + "/A", music + "/also-A");   // a second way to a folder
  fs::create_symlink("nowhere.mp3", music + "/dangling.mp3");      // a link to nothing
  fs::create_symlink("b.mp3", music + "/same-as-b.mp3");           // a second way to a file

  const library::library_listing listing = library::list_tracks({music});
  // Sorted as byte strings: "A/" before "Z/" before "a." before "a/", '.' before '/'.
  EXPECT_EQ(relative_paths(listing),
            (std::vector<std::string>{"A/x.m4a", "Z/.hidden.mp3", "a.opus", "a/b.flac", "a/b/c.ogg", "b.mp3"}));
  EXPECT_TRUE(listing.unreadable.empty());
  EXPECT_EQ(listing.tracks.front().path, music + "/A/x.m4a");
  EXPECT_EQ(listing.tracks.front().folder, music);
  EXPECT_EQ(listing.tracks.front().folders, std::vector<std::string>{"A"});
  EXPECT_EQ(listing.tracks.front().name, "x.m4a");
}

// What another user may plant in a shared folder: links that lead out of it, FIFOs and
// devices named as tracks, copies left by an interrupted edit. None is walked as a track,
// and each is listed with its reason.
TEST(library_walk, PlantedEntriesAreSkippedWithTheirReasons) {
  const scratch_directory scratch;
  const std::string music = scratch.file("music");
  touch(music + "/a/real.mp3");
  touch(scratch.file("home/Other/private.mp3"));
  touch(music + "/a/.real.melodara-Ab12Cd.mp3");  // a copy that a killed run left
  touch(music + "/a/.real.melodara-notours.mp3");  // looks alike, but is not one of ours
  fs::create_symlink("real.mp3", music + "/a/.real.melodara-Zz99Yy.mp3");  // our name on a link: not walked, kept
  fs::create_directory_symlink("../..", music + "/a/up");                    // out of the music folder
  fs::create_directory_symlink(scratch.file("home"), music + "/home");       // out, by an absolute path
  fs::create_directory_symlink("../a", music + "/a/again");                  // inside: walked once
  fs::create_symlink(scratch.file("home/Other/private.mp3"), music + "/b.mp3");  // a track is read anywhere
  fs::create_symlink("nowhere.mp3", music + "/dangling.mp3");
  ASSERT_EQ(::mkfifo((music + "/fifo.mp3").c_str(), 0600), 0);

  const library::library_listing listing = library::list_tracks({music}, {false, true});
  EXPECT_EQ(relative_paths(listing), (std::vector<std::string>{"a/.real.melodara-notours.mp3", "a/real.mp3", "b.mp3"}));
  std::map<std::string, std::pair<library::skip_reason, bool>> skipped;
  for (const library::skipped_file& file : listing.skipped) skipped[file.path] = {file.reason, file.removed};
  using library::skip_reason;
  EXPECT_EQ(skipped, (std::map<std::string, std::pair<skip_reason, bool>>{
                         {music + "/a/.real.melodara-Ab12Cd.mp3", {skip_reason::own_copy, true}},
                         {music + "/a/.real.melodara-Zz99Yy.mp3", {skip_reason::own_copy, false}},
                         {music + "/a/up", {skip_reason::leads_outside, false}},
                         {music + "/dangling.mp3", {skip_reason::not_regular_file, false}},
                         {music + "/fifo.mp3", {skip_reason::not_regular_file, false}},
                         {music + "/home", {skip_reason::leads_outside, false}},
                     }));
  EXPECT_FALSE(fs::exists(music + "/a/.real.melodara-Ab12Cd.mp3"));
  EXPECT_TRUE(fs::is_symlink(music + "/a/.real.melodara-Zz99Yy.mp3"));
}

TEST(library_walk, OwnCopyNames) {
  const std::pair<const char*, bool> cases[] = {
      {".01 Žár.melodara-Xy3k9Q.m4a", true}, {".a.melodara-Xy3k9Q", true},     {".a.b.melodara-Xy3k9Q.flac", true},
      {"a.melodara-Xy3k9Q.mp3", false},      {".a.melodara-Xy3k.mp3", false},  {".a.melodara-Xy3k9Q.tar.gz", false},
      {".a.melodara-Xy3k9-.mp3", false},     {".melodara-not-found.tsv", false},
  };
  for (const auto& [name, ours] : cases) EXPECT_EQ(library::is_own_copy_name(name), ours) << name;
}

// "a.flac" and "a.mp3" would both write "a.lrc": each names the other.
TEST(library_walk, TracksThatWouldShareALyricFileNameEachOther) {
  const scratch_directory scratch;
  touch(scratch.file("m/a.flac"));
  touch(scratch.file("m/a.mp3"));
  touch(scratch.file("m/b.mp3"));
  const library::library_listing listing = library::list_tracks({scratch.file("m")});
  ASSERT_EQ(listing.tracks.size(), 3u);
  EXPECT_EQ(listing.tracks[0].shares_lyric_file_with, scratch.file("m/a.mp3"));
  EXPECT_EQ(listing.tracks[1].shares_lyric_file_with, scratch.file("m/a.flac"));
  EXPECT_EQ(listing.tracks[2].shares_lyric_file_with, "");
}

// A second run over a folder that a run is working in is refused while the first holds it.
TEST(library_walk, ASecondRunOverOneFolderIsRefused) {
  const scratch_directory scratch;
  touch(scratch.file("m/a.mp3"));
  const library::library_listing first = library::list_tracks({scratch.file("m")}, {true, false});
  try {
    (void)library::list_tracks({scratch.file("m")}, {true, false});
    ADD_FAILURE() << "a second run was let in";
  } catch (const std::runtime_error& error) {
    EXPECT_EQ(std::string(error.what()), "another melodara library run is working in " + scratch.file("m"));
  }
}

TEST(library_walk, EachFolderInTurnAndATrackOnce) {
  const scratch_directory scratch;
  touch(scratch.file("one/z.mp3"));
  touch(scratch.file("two/a.mp3"));
  touch(scratch.file("two/sub/b.mp3"));
  const library::library_listing listing =
      library::list_tracks({scratch.file("one"), scratch.file("two"), scratch.file("two/sub"), scratch.file("one")});
  std::vector<std::string> paths;
  for (const library::found_track& track : listing.tracks) paths.push_back(track.path);
  EXPECT_EQ(paths, (std::vector<std::string>{scratch.file("one/z.mp3"), scratch.file("two/a.mp3"),
                                             scratch.file("two/sub/b.mp3")}));
}

TEST(library_walk, UnreadableFolderIsListed) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every folder";
  const scratch_directory scratch;
  touch(scratch.file("music/closed/a.mp3"));
  fs::permissions(scratch.file("music/closed"), fs::perms::none);
  const library::library_listing listing = library::list_tracks({scratch.file("music")});
  fs::permissions(scratch.file("music/closed"), fs::perms::owner_all);
  ASSERT_EQ(listing.unreadable.size(), 1u);
  EXPECT_EQ(listing.unreadable[0].path, scratch.file("music/closed"));
  EXPECT_EQ(listing.unreadable[0].reason, "Permission denied");
  EXPECT_TRUE(listing.tracks.empty());
}

TEST(sidecar_paths, BesideTheTrackOrMirroredUnderAnotherFolder) {
  library::found_track track;
  track.path = "music/Milena/01 Pod lípou.flac";
  track.folder = "music";
  track.relative = "Milena/01 Pod lípou.flac";
  EXPECT_EQ(library::sidecar_stem(track, std::nullopt), "music/Milena/01 Pod lípou");
  EXPECT_EQ(library::sidecar_stem(track, "/tmp/lyrics"), "/tmp/lyrics/Milena/01 Pod lípou");
  library::found_track dotted;
  dotted.path = "m/a.b.c.mp3";
  dotted.folder = "m";
  dotted.relative = "a.b.c.mp3";
  EXPECT_EQ(library::sidecar_stem(dotted, std::nullopt), "m/a.b.c");
  EXPECT_EQ(library::sidecar_stem_of("a.b.c.mp3"), "a.b.c");
}
