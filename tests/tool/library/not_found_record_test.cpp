// The record of tracks that the site had nothing for.
#include <gtest/gtest.h>

#include <string>

#include "scratch_directory.h"
#include "library/not_found_record.h"

namespace {

// The record in `folder` after "k.mp3" was not found as `kind`.
library::not_found_record record_of_kind(const std::string& folder, lookup::wanted_kind kind) {
  library::not_found_record record(folder);
  record.add("k.mp3", {"Ondřej Žlutý", "Cokoli\tjinak", "Cokoli"}, kind);
  return library::not_found_record(folder);
}

}  // namespace

TEST(not_found_record, HoldsATrackForItsTagsAndKindAcrossRuns) {
  const scratch_directory scratch;
  const lookup::track_tags tags{"Ondřej Žlutý", "Cokoli\tjinak", "Cokoli"};
  using lookup::wanted_kind;
  {
    library::not_found_record record(scratch.path());
    EXPECT_FALSE(record.holds("Ondřej/01.mp3", tags, wanted_kind::karaoke_if_any));
    EXPECT_TRUE(record.add("Ondřej/01.mp3", tags, wanted_kind::karaoke_if_any));
    EXPECT_TRUE(record.add("Ondřej/01.mp3", tags, wanted_kind::karaoke_if_any));  // once is enough
    EXPECT_TRUE(record.holds("Ondřej/01.mp3", tags, wanted_kind::karaoke_if_any));
  }
  const library::not_found_record again(scratch.path());
  EXPECT_TRUE(again.holds("Ondřej/01.mp3", tags, wanted_kind::karaoke_if_any));
  EXPECT_FALSE(again.holds("Ondřej/02.mp3", tags, wanted_kind::karaoke_if_any));
  EXPECT_TRUE(again.holds("Ondřej/01.mp3", tags, wanted_kind::karaoke));  // none of any kind: none of one
  EXPECT_TRUE(record_of_kind(scratch.path(), wanted_kind::karaoke).holds("k.mp3", tags, wanted_kind::karaoke));
  EXPECT_FALSE(record_of_kind(scratch.path(), wanted_kind::karaoke).holds("k.mp3", tags, wanted_kind::text));
  EXPECT_FALSE(record_of_kind(scratch.path(), wanted_kind::karaoke).holds("k.mp3", tags, wanted_kind::karaoke_if_any));
  EXPECT_FALSE(again.holds("Ondřej/01.mp3", {"Ondřej Žlutý", "Cokoli", "Cokoli"}, wanted_kind::karaoke_if_any));
  EXPECT_EQ(scratch_directory::read(scratch.file(library::kNotFoundRecordName)),
            "Ondřej/01.mp3\tOndřej Žlutý\tCokoli\\tjinak\tCokoli\tany\n"
            "k.mp3\tOndřej Žlutý\tCokoli\\tjinak\tCokoli\tkaraoke\n");
}
