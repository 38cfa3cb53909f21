// Lyric files as their readers take them: character references decoded, LF line ends, an
// .lrc of ID tags and timed lines only, and no page text that can make a line, a tag or a time
// of its own. The readers themselves read our files in lrc_readers_test.cpp.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "lookup/html_text.h"
#include "output/lrc_text.h"
#include "output/lyric_file.h"

namespace {

std::unique_ptr<host::result_item> item_of(bool karaoke, const std::string& album, const std::string& lyric) {
  auto item = std::make_unique<host::result_item>();
  item->synced = karaoke ? synced_lyric : unsynced_lyric;
  item->artist = "Milena Řezníčková";
  item->album = album;
  item->title = "Káva &amp; déšť";
  item->lyric = lyric;
  return item;
}

}  // namespace

TEST(lyric_file, ReferencesAreDecodedAsHtml5DoesAndNothingElseChanges) {
  struct decode_case {
    const char* page;
    const char* text;
  };
  const decode_case cases[] = {
      {"Káva &amp; déšť", "Káva & déšť"},
      {"&bdquo;ťuk, ťuk&ldquo;", "„ťuk, ťuk“"},
      {"&#x1F600;&#128512;&#X1f600;", "😀😀😀"},
      {"&#0;&#x80;&#xD800;", "\xEF\xBF\xBD€\xEF\xBF\xBD"},  // NUL, Windows-1252, a surrogate
      {"&amp &ampx &notit; &nosuch; & ;", "& &x ¬it; &nosuch; & ;"},  // legacy names without ";"
      {"&acE;&CounterClockwiseContourIntegral;", "∾̳∳"},
      {"a<b>&lt;b&gt;</b>\r\n\xff\t", "a<b><b></b>\r\n\xff\t"},  // tags, CR LF and bad bytes stay
      {"&amp;amp;", "&amp;"},  // decoded once
  };
  for (const decode_case& one : cases) EXPECT_EQ(lookup::decoded_html(one.page), one.text) << one.page;

  // A page of ever new references costs a bounded time: past 10,000 distinct ones, the rest
  // stay as written; those seen before are still decoded.
  std::string many;
  for (int value = 0x4E00; value < 0x4E00 + 10000; ++value) many += "&#" + std::to_string(value) + ";";
  const std::string decoded = lookup::decoded_html(many + "&#x41;&#19968;");
  EXPECT_EQ(decoded.substr(0, 3), "\u4E00");
  EXPECT_EQ(decoded.substr(decoded.size() - 9), "&#x41;\u4E00");
}

TEST(lyric_file, TimesAreReadOnlyInTheirOwnForm) {
  EXPECT_EQ(output::lrc_time("00:12.40"), "[00:12.40]");
  EXPECT_EQ(output::lrc_time("0:2.4"), "[00:02.40]");
  EXPECT_EQ(output::lrc_time("01:02:345"), "[01:02.345]");
  EXPECT_EQ(output::lrc_time("123:59"), "[123:59.00]");
  for (const char* bad : {"", "1:60.00", "00:12.", "00:12.4567", "offset:-60000", "00:12.40]x", " 00:12.40", "ar:X"}) {
    EXPECT_EQ(output::lrc_time(bad), std::nullopt) << bad;
  }
}

TEST(lyric_file, AKaraokeFileHoldsTagsAndTimedLinesOnly) {
  const std::string lyric =
      "[00:12.40]Pod lípou &amp; dál\r\n"
      "[00:16.05]vítr[00:01.00]reklama\r\n"  // a time inside a line is text
      "[00:18.00]a <00:01.00>slovo\r\n"      // and so is a word's time
      "[offset:-60000]\r\n"                  // a tag of the page is no line
      "without a time\r\n"
      "[00:20.30]Řekls mi\rjen\n[00:01.00]x\r\n"  // a lone CR or LF ends no line
      "\r\n---\r\n"
      "Text a hudba: Ondřej Král\r\nKaraoke: vlak]&#10;[offset:-60000]\r\n[00:01.00]reklama";
  EXPECT_EQ(output::lyric_file_content(*item_of(true, "X]\r\n[offset:-60000]", lyric)),
            "[ar:Milena Řezníčková]\n"
            "[al:X)  (offset:-60000)]\n"
            "[ti:Káva & déšť]\n"
            "[au:Text a hudba: Ondřej Král; (00:01.00)reklama]\n"
            "[by:vlak) (offset:-60000)]\n"
            "[00:12.40]Pod lípou & dál\n"
            "[00:16.05]vítr(00:01.00)reklama\n"
            "[00:18.00]a \u203900:01.00>slovo\n"
            "[00:20.30]Řekls mi jen (00:01.00)x\n");
  // A karaoke page without its script: no timed line, no lyric.
  EXPECT_FALSE(output::has_lyric(*item_of(true, "", ", \r\n---\r\nKaraoke: Y")));
  EXPECT_TRUE(output::has_lyric(*item_of(true, "", lyric)));
}

TEST(lyric_file, ATextFileIsTheDecodedTextWithItsCreditsInLf) {
  EXPECT_EQ(output::lyric_file_content(*item_of(false, "", "Káva &amp; déšť\r\n&bdquo;ťuk&ldquo;\n\r\n---\r\n"
                                                          "Text: Eva &amp; Milena\r\r\nHudba: Tomáš")),
            "Káva & déšť\n„ťuk“\n\n---\nText: Eva & Milena\n\nHudba: Tomáš\n");
  EXPECT_EQ(output::lyric_file_content(*item_of(false, "", "a\nb\r\n---\r\n")), "a\nb\n");
  EXPECT_FALSE(output::has_lyric(*item_of(false, "", " \n\r\n---\r\nText: X")));
}
