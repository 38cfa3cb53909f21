// The record of tracks that the site had nothing for.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "open_paths.h"
#include "scratch_directory.h"
#include "library/not_found_record.h"

namespace {

using lookup::wanted_kind;

// The record in `folder` after "k.mp3" was not found as `kind`.
library::not_found_record record_of_kind(const std::string& folder, wanted_kind kind) {
  // The first record adds one entry, then a second record is built over the same folder, so the
  // check runs on what the add left in the file.
  library::not_found_record record(open_folder(folder).get());
  // The album holds a real tab, which the file has to store as "\\t" so that it does not split the
  // line's fields, as the expected text below shows.
  record.add("k.mp3", {"Ondřej Žlutý", "Cokoli\tjinak", "Cokoli"}, kind);
  return library::not_found_record(open_folder(folder).get());
}

// The same tags as record_of_kind; the tab in the album is the field that tests the escaping.
const lookup::track_tags kTags{"Ondřej Žlutý", "Cokoli\tjinak", "Cokoli"};

}  // namespace

TEST(not_found_record, HoldsATrackForItsTagsAndKindAcrossRuns) {
  const scratch_directory scratch;
  {
    library::not_found_record record(open_folder(scratch.path()).get());
    // A record over a folder without the file holds nothing.
    EXPECT_FALSE(record.holds("Ondřej/01.mp3", kTags, wanted_kind::karaoke_if_any));
    EXPECT_TRUE(record.add("Ondřej/01.mp3", kTags, wanted_kind::karaoke_if_any));
    // The second add of an identical entry still returns true, and the file comparison below shows
    // that no second line was written.
    EXPECT_TRUE(record.add("Ondřej/01.mp3", kTags, wanted_kind::karaoke_if_any));  // once is enough
    EXPECT_TRUE(record.holds("Ondřej/01.mp3", kTags, wanted_kind::karaoke_if_any));
  }
  // The first record was destroyed at the closing brace; this one can hold the entry only by
  // reading the file.
  const library::not_found_record again(open_folder(scratch.path()).get());
  EXPECT_TRUE(again.holds("Ondřej/01.mp3", kTags, wanted_kind::karaoke_if_any));
  EXPECT_FALSE(again.holds("Ondřej/02.mp3", kTags, wanted_kind::karaoke_if_any));
  // An "any" entry also covers a query for karaoke, because having found nothing of any kind means
  // having found nothing of one kind.
  EXPECT_TRUE(again.holds("Ondřej/01.mp3", kTags, wanted_kind::karaoke));  // none of any kind: none of one
  EXPECT_TRUE(record_of_kind(scratch.path(), wanted_kind::karaoke).holds("k.mp3", kTags, wanted_kind::karaoke));
  // An entry of kind karaoke says nothing about text, so a query for text or for karaoke_if_any is
  // not covered by it.
  EXPECT_FALSE(record_of_kind(scratch.path(), wanted_kind::karaoke).holds("k.mp3", kTags, wanted_kind::text));
  EXPECT_FALSE(record_of_kind(scratch.path(), wanted_kind::karaoke).holds("k.mp3", kTags, wanted_kind::karaoke_if_any));
  // The tags are part of the match: the same path with a different album is not held.
  EXPECT_FALSE(again.holds("Ondřej/01.mp3", {"Ondřej Žlutý", "Cokoli", "Cokoli"}, wanted_kind::karaoke_if_any));
  // One line per entry, with path, artist, album, title and kind separated by tabs; karaoke_if_any
  // is written "any", and the repeated add left no line.
  EXPECT_EQ(scratch_directory::read(scratch.file(library::kNotFoundRecordName)),
            "Ondřej/01.mp3\tOndřej Žlutý\tCokoli\\tjinak\tCokoli\tany\n"
            "k.mp3\tOndřej Žlutý\tCokoli\\tjinak\tCokoli\tkaraoke\n");
}

// Another user's link at the record's name (to a shell's start-up file, to /dev/zero), a
// FIFO or a folder: never read, never written, never waited on; the run says so.
TEST(not_found_record, NameThatIsNoRegularFileIsLeftAlone) {
  const scratch_directory scratch;
  // This stands for a file a link might point to; its content must come through unchanged.
  scratch_directory::write(scratch.file("bashrc"), "# start-up\n");
  const std::string record = scratch.file(library::kNotFoundRecordName);
  // Each plant puts something other than a regular file at the record's name.
  const std::pair<const char*, std::function<void()>> plants[] = {
      {"link to a file", [&] { std::filesystem::create_symlink(scratch.file("bashrc"), record); }},
      {"link to nothing", [&] { std::filesystem::create_symlink(scratch.file("created"), record); }},
      {"link to /dev/zero", [&] { std::filesystem::create_symlink("/dev/zero", record); }},
      {"FIFO", [&] { ASSERT_EQ(::mkfifo(record.c_str(), 0600), 0); }},
      {"folder", [&] { std::filesystem::create_directory(record); }},
  };
  for (const auto& [what, plant] : plants) {
    plant();
    library::not_found_record planted(open_folder(scratch.path()).get());
    // problem() reports each plant when the record is built.
    EXPECT_NE(planted.problem(), "") << what;
    // add refuses and writes nothing, whatever the track's name holds.
    EXPECT_FALSE(planted.add("x;id>/tmp/PWNED;#.mp3", kTags, wanted_kind::karaoke_if_any)) << what;
    // For a link, remove deletes the link and not its target, so the next plant starts from a
    // clean name.
    std::filesystem::remove(record);
  }
  EXPECT_EQ(scratch_directory::read(scratch.file("bashrc")), "# start-up\n");
  // Only bashrc remains: no record was created, and following the dangling link did not create
  // "created".
  EXPECT_EQ(scratch.entries(), std::set<std::string>{"bashrc"});
}

// A line that a full disk cut short matches nothing, and the next line stays whole.
TEST(not_found_record, LineCutShortIsNotGluedToTheNext) {
  const scratch_directory scratch;
  const std::string record = scratch.file(library::kNotFoundRecordName);
  // The second line is cut off, with no tail and no newline.
  scratch_directory::write(record, "a.mp3\tOndřej Žlutý\tCokoli\\tjinak\tCokoli\tany\nb.mp3\tOnd");
  {
    library::not_found_record read(open_folder(scratch.path()).get());
    EXPECT_TRUE(read.holds("a.mp3", kTags, wanted_kind::karaoke_if_any));
    // The add has to start its line after a newline of its own, or it would extend "b.mp3\tOnd".
    EXPECT_TRUE(read.add("c.mp3", kTags, wanted_kind::text));
  }
  // The cut line stays as it was, now closed by a newline, and the new entry follows as a whole
  // line.
  EXPECT_EQ(scratch_directory::read(record),
            "a.mp3\tOndřej Žlutý\tCokoli\\tjinak\tCokoli\tany\nb.mp3\tOnd\n"
            "c.mp3\tOndřej Žlutý\tCokoli\\tjinak\tCokoli\ttext\n");
  // A new reader finds the appended entry intact.
  EXPECT_TRUE(library::not_found_record(open_folder(scratch.path()).get()).holds("c.mp3", kTags, wanted_kind::text));
}
