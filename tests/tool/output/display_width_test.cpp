// How wide the result table's cells and the progress line are on a terminal.
#include "output/display_width.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string_view>

namespace {

struct width_case {
  const char* name;
  std::string_view text;
  std::size_t width;
};

TEST(display_width, CountsColumnsNotCodePoints) {
  const width_case cases[] = {
      {"ASCII", "Pod lipou", 9},
      {"precomposed accented letters", "Milena \xC5\x98" "ezn\xC3\xAD\xC4\x8Dkov\xC3\xA1", 17},
      {"a letter and a combining acute accent", "e\xCC\x81", 1},
      {"two wide characters", "\xE6\x97\xA5\xE6\x9C\xAC", 4},
      {"a wide character among narrow ones", "a\xE6\x97\xA5" "b", 4},
      {"a zero-width space", "a\xE2\x80\x8B" "b", 2},
      {"a byte that is no part of a sequence", "a\xFF" "b", 3},
      {"nothing", "", 0},
  };
  for (const width_case& one : cases) EXPECT_EQ(output::display_width(one.text), one.width) << one.name;
}

TEST(display_width, FittingStartCutsBetweenCharactersWithinTheColumns) {
  const std::string_view wide = "\xE6\x97\xA5\xE6\x9C\xAC";  // two characters of two columns
  EXPECT_EQ(output::fitting_start(wide, 4), wide);
  EXPECT_EQ(output::fitting_start(wide, 3), "\xE6\x97\xA5");
  EXPECT_EQ(output::fitting_start(wide, 1), "");
  // A combining mark takes no column: it stays with its letter.
  EXPECT_EQ(output::fitting_start("ae\xCC\x81x", 2), "ae\xCC\x81");
  EXPECT_EQ(output::fitting_start("\xC5\x98" "eka", 2), "\xC5\x98" "e");
  EXPECT_EQ(output::fitting_start("abc", 0), "");
  EXPECT_EQ(output::fitting_start("", 5), "");
}

}  // namespace
