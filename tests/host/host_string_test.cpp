// The host's own string, behind the same table as the component's: it must take what the
// component may hand any string.
#include "host/host_string.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

TEST(host_string, TakesAnEmptyTextWithoutAPointer) {
  // An empty std::string_view may hold no pointer at all; memchr may not be given one.
  const std::string_view empty;
  host::text_string text("kept");
  text.append_text(empty.data(), empty.size());
  EXPECT_EQ(text.str(), "kept");
  text.set_text(empty.data(), empty.size());
  EXPECT_EQ(text.str(), "");
}

TEST(host_string, TakesBytesUpToTheLimitOrTheFirstNul) {
  host::text_string text;
  text.set_text("abc\0def", 7);
  EXPECT_EQ(text.str(), "abc");
  text.append_text("xyz", 2);
  EXPECT_EQ(text.str(), "abcxy");
}

}  // namespace
