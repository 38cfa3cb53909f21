// Finding the tracks of music folders, and where their lyric files go.
#include <gtest/gtest.h>

#include <filesystem>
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
  EXPECT_TRUE(listing.tracks.empty());
}

TEST(sidecar_paths, BesideTheTrackOrMirroredUnderAnotherFolder) {
  const library::found_track track{"music/Milena/01 Pod lípou.flac", "music", "Milena/01 Pod lípou.flac"};
  EXPECT_EQ(library::sidecar_stem(track, std::nullopt), "music/Milena/01 Pod lípou");
  EXPECT_EQ(library::sidecar_stem(track, "/tmp/lyrics"), "/tmp/lyrics/Milena/01 Pod lípou");
  const library::found_track dotted{"m/a.b.c.mp3", "m", "a.b.c.mp3"};
  EXPECT_EQ(library::sidecar_stem(dotted, std::nullopt), "m/a.b.c");
}
