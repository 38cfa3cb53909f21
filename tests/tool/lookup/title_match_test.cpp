// Titles compared as tags and clients write them against the site's: what differs in writing
// only fits, another song never does.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "lookup/title_match.h"

// match_key is expected to drop case (with full folding) and accents whether they come precomposed
// or decomposed, decode "&amp;", fold fullwidth forms by NFKC, drop punctuation and the ampersand,
// and join the remaining words with single blanks, none at the ends. A text of punctuation only,
// such as "?!", keys to the empty string.
TEST(title_match, KeysFoldWritingOnly) {
  struct key_case {
    const char* text;
    const char* key;
  };
  const key_case cases[] = {
      {"Pod lípou", "pod lipou"},
      {"Pod li\xCC\x81pou", "pod lipou"},  // decomposed, as macOS names files
      {"POD LÍPOU", "pod lipou"},
      {"Rezavý klíč", "rezavy klic"},
      {"Káva &amp; déšť", "kava dest"},
      {"Káva & déšť", "kava dest"},
      {"  Žár,  žár!  ", "zar zar"},
      {"Ｐｏｄ　ｌíｐｏｕ", "pod lipou"},  // fullwidth letters and blank (NFKC)
      {"Straße", "strasse"},              // full case folding
      {"ŘEKA\tV\r\nNÁS", "reka v nas"},
      {"?!", ""},
      {"a\xff", "a\xEF\xBF\xBD"},  // not UTF-8: U+FFFD, which is a symbol and stays
  };
  // Streaming the input after the check makes a failure name the case that broke.
  for (const key_case& one : cases) EXPECT_EQ(lookup::match_key(one.text), one.key) << one.text;
}

// version_key is expected to give the folded title before the version mark, whether that mark is
// one or more bracketed groups at the end or a spaced hyphen or en dash. It gives the empty string
// when there is no mark or nothing comes before it. address_words gives the same words joined by
// hyphens.
TEST(title_match, AVersionsMarkIsBracketsAtTheEndOrWhatFollowsADash) {
  EXPECT_EQ(lookup::version_key("Pod lípou (live)"), "pod lipou");
  EXPECT_EQ(lookup::version_key("Pod lípou [Demo] (2011)"), "pod lipou");
  EXPECT_EQ(lookup::version_key("Pod lípou - Remastered 2011"), "pod lipou");
  EXPECT_EQ(lookup::version_key("Pod lípou – živě"), "pod lipou");
  EXPECT_EQ(lookup::version_key("Pod lípou"), "");
  EXPECT_EQ(lookup::version_key("Jean-Luc"), "") << "a hyphen inside a word is no dash";
  EXPECT_EQ(lookup::version_key("(live)"), "") << "nothing before the mark";
  EXPECT_EQ(lookup::address_words("Hvězdy nad Žižkovem"), "hvezdy-nad-zizkovem");
  EXPECT_EQ(lookup::address_words("Káva &amp; déšť!"), "kava-dest");
}

// "part 1" against "part 2" shows that version_aside is not two equal version keys. Both titles
// key to "pod lipou" once their marks are cut, and still they do not fit. The fitting cases are
// those where one side's full key equals the other side's version key.
TEST(title_match, EqualFitsContainingDoesNot) {
  using lookup::title_fit;
  struct fit_case {
    const char* title;
    const char* track;
    std::optional<title_fit> fit;
  };
  // Empty titles never fit, and neither do two titles that both fold to an empty key, such as "?"
  // and "!".
  const fit_case cases[] = {
      {"Pod lípou", "Pod lípou", title_fit::as_written},
      {"Pod lípou", "pod LIPOU", title_fit::folded},
      {"Káva &amp; déšť", "Káva & déšť", title_fit::folded},
      {"Pod lípou (live)", "Pod lípou", title_fit::version_aside},
      {"Pod lípou", "Pod lípou - Remastered 2011", title_fit::version_aside},
      {"Pod lípou (part 1)", "Pod lípou (part 2)", std::nullopt},
      {"Starý most na Vysočině", "most", std::nullopt},
      {"Starý most na Vysočině", "a", std::nullopt},
      {"Pod", "Pod lípou", std::nullopt},
      {"", "Pod lípou", std::nullopt},
      {"Pod lípou", "", std::nullopt},
      {"?", "!", std::nullopt},
  };
  for (const fit_case& one : cases) {
    // title_keys is computed from the track's title, and fit_of_title measures each site title
    // against those keys.
    EXPECT_EQ(lookup::fit_of_title(one.title, lookup::title_keys(one.track)), one.fit) << one.title << " / " << one.track;
  }
}
