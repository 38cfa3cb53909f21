#include "text/find_marker.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace melodara {

const char* Named(marker_scan scan) {
  switch (scan) {
    case marker_scan::bytes: return "bytes";
    case marker_scan::sse2: return "sse2";
    case marker_scan::avx2: return "avx2";
  }
  return "?";
}

void PrintTo(marker_scan scan, std::ostream* out) { *out << Named(scan); }

namespace {

constexpr std::size_t kNotFound = std::string_view::npos;

// Every scan runs on every machine that has it; the one-byte scan and, on x86, SSE2 run
// everywhere, so that a processor with AVX2 does not leave the narrower blocks to the tails.
class FindMarkerScan : public testing::TestWithParam<marker_scan> {
 protected:
  void SetUp() override {
    if (GetParam() > WidestMarkerScan()) GTEST_SKIP() << Named(GetParam()) << " does not run here";
  }

  std::size_t Find(std::string_view text, std::string_view marker, std::size_t from) const {
    return FindMarkerWith(GetParam(), text, marker, from);
  }
};

// `size` bytes of filler with `marker` written at each of `at`.
std::string TextWith(std::size_t size, std::string_view marker, const std::vector<std::size_t>& at) {
  std::string text(size, '.');
  for (const std::size_t start : at) text.replace(start, marker.size(), marker);
  return text;
}

struct marker_case {
  const char* name;
  std::string text;
  std::string marker;
  std::size_t from;
  std::size_t expected;
};

// A block of sixteen tests the starts at, at + 1, ..., at + 15, and only while the last byte of
// the marker at its sixteenth start still lies in the text; blocks of thirty-two likewise. The
// starts that no block took are tested one by one.
TEST_P(FindMarkerScan, FindsTheMarkerAtTheEdgesOfTheBlocks) {
  const std::string tr = "</tr>";
  // Same first and last byte as "</tr>": a candidate in every block that only the full
  // comparison turns down.
  const std::string decoy = "</td>";
  const std::string long_marker = "<div class=\"album_cover_box\">";  // longer than a block
  const std::vector<marker_case> cases = {
      {"at the first start", TextWith(64, tr, {0}), tr, 0, 0},
      {"at the last start of the first 16-block", TextWith(64, tr, {15}), tr, 0, 15},
      {"at the first start of the second 16-block", TextWith(64, tr, {16}), tr, 0, 16},
      {"across the edge of a 16-block", TextWith(64, tr, {13}), tr, 0, 13},
      {"at the last start of the first 32-block", TextWith(96, tr, {31}), tr, 0, 31},
      {"at the first start of the second 32-block", TextWith(96, tr, {32}), tr, 0, 32},
      {"across the edge of a 32-block", TextWith(96, tr, {30}), tr, 0, 30},
      {"at the last possible start", TextWith(70, tr, {65}), tr, 0, 65},
      {"at the last possible start, the last start of the only 16-block", TextWith(20, tr, {15}), tr, 0, 15},
      {"at the last possible start, right after the only 16-block", TextWith(21, tr, {16}), tr, 0, 16},
      {"at the last possible start, the last start of the only 32-block", TextWith(36, tr, {31}), tr, 0, 31},
      {"at the last possible start, right after the only 32-block", TextWith(37, tr, {32}), tr, 0, 32},
      {"cut short by the end of the text", TextWith(70, tr, {65}).substr(0, 69), tr, 0, kNotFound},
      {"in a text shorter than a block", TextWith(9, tr, {4}), tr, 0, 4},
      {"in a text as long as the marker", tr, tr, 0, 0},
      {"after decoys in every block", TextWith(100, decoy, {0, 11, 16, 27, 32, 47, 58, 64, 79, 95}) + tr, tr, 0, 100},
      {"after a decoy at the same block start", TextWith(40, decoy, {3}) + tr, tr, 0, 40},
      {"from the start of a later block", TextWith(96, tr, {1, 40}), tr, 2, 40},
      {"from the occurrence itself", TextWith(96, tr, {33}), tr, 33, 33},
      {"from one byte past the occurrence", TextWith(96, tr, {33}), tr, 34, kNotFound},
      {"from the last possible start", TextWith(70, tr, {65}), tr, 65, 65},
      {"from past the last possible start", TextWith(70, tr, {65}), tr, 66, kNotFound},
      {"from the end of the text", TextWith(70, tr, {65}), tr, 70, kNotFound},
      {"longer than a block, across two blocks", TextWith(100, long_marker, {20}), long_marker, 0, 20},
      {"longer than a block, at the last possible start",
       TextWith(100, long_marker, {100 - long_marker.size()}), long_marker, 0, 100 - long_marker.size()},
      {"of two bytes, at a block's last start", TextWith(48, "<a", {31}), "<a", 0, 31},
      {"of two equal bytes, after a run of one", std::string(40, '<') + "x<<", "<<", 39, 41},
  };
  for (const marker_case& c : cases) {
    EXPECT_EQ(Find(c.text, c.marker, c.from), c.expected) << c.name;
    EXPECT_EQ(c.text.find(c.marker, c.from), c.expected) << c.name << " (the case itself)";
  }
}

// Every start in texts from empty to three 32-blocks long, for markers shorter than, as long
// as and longer than a block, compared with the standard library's search.
TEST_P(FindMarkerScan, AgreesWithTheStandardSearchAtEveryStart) {
  const std::vector<std::string> markers = {"<t", "</tr>", "<<<", "0123456789abcdefg",
                                            "0123456789abcdef0123456789abcdef0"};
  for (const std::string& marker : markers) {
    for (std::size_t size = 0; size <= 100; ++size) {
      for (std::size_t at = 0; at + marker.size() <= size; ++at) {
        // The marker at `at`, with its first and last byte alone on both sides of it.
        std::string text(size, '.');
        text.replace(at, marker.size(), marker);
        if (at >= marker.size()) text[at - marker.size()] = marker.front();
        if (at + 2 * marker.size() <= size) text[at + 2 * marker.size() - 1] = marker.back();
        for (std::size_t from = 0; from <= size + 1; ++from) {
          ASSERT_EQ(Find(text, marker, from), text.find(marker, from))
              << '"' << marker << "\" at " << at << " of " << size << " from " << from;
        }
      }
    }
  }
}

TEST_P(FindMarkerScan, KeepsTheCornersOfTheStandardSearch) {
  EXPECT_EQ(Find("abc", "", 0), 0u);
  EXPECT_EQ(Find("abc", "", 3), 3u);
  EXPECT_EQ(Find("abc", "", 4), kNotFound);
  EXPECT_EQ(Find("abc", "b", kNotFound), kNotFound);
  EXPECT_EQ(Find("abc", "bc", kNotFound), kNotFound);
  EXPECT_EQ(Find("", "a", 0), kNotFound);
  EXPECT_EQ(Find("ab", "abc", 0), kNotFound);
  // Bytes above 0x7F compare as bytes, whatever the sign of char.
  EXPECT_EQ(Find(std::string(20, '.') + "\xC5\x98x\xC3\xAD", "\xC5\x98x\xC3\xAD", 0), 20u);
}

INSTANTIATE_TEST_SUITE_P(EveryScan, FindMarkerScan,
                         testing::Values(marker_scan::bytes, marker_scan::sse2, marker_scan::avx2),
                         [](const testing::TestParamInfo<marker_scan>& scan) { return Named(scan.param); });

TEST(FindMarkerTest, UsesTheWidestScanOfThisMachine) {
  const std::string text = std::string(40, '.') + "</tr>";
  EXPECT_EQ(FindMarker(text, "</tr>"), FindMarkerWith(WidestMarkerScan(), text, "</tr>"));
  // A scan that this machine lacks is taken as the widest it has.
  EXPECT_EQ(FindMarkerWith(marker_scan::avx2, text, "</tr>"), 40u);
#if defined(__x86_64__) || defined(_M_X64)
  // Every x86-64 processor has SSE2: the suite runs that scan wherever it runs.
  EXPECT_GE(WidestMarkerScan(), marker_scan::sse2);
#endif
}

}  // namespace
}  // namespace melodara
