// How a song's title, as the site writes it, is compared with a track's title, as a tag or a
// client writes it: forgiving of what differs between the two without naming another song
// (letter case, accents, decomposed letters, character references, punctuation, blanks,
// a version's mark such as " (live)"), and nothing more forgiving than that.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lookup {

// How well a title fits a track's title, best first.
enum class title_fit {
  as_written,     // the same bytes
  folded,         // the same once both are folded (match_key)
  version_aside,  // the same once one of them has its version's mark set aside (version_key)
};

// `text` folded for comparison: HTML character references decoded, NFKC, full case folding,
// diacritics removed (canonical decomposition, combining marks dropped), punctuation, blanks
// and control characters made one blank, no blank at either end. libunistring does the
// Unicode work; bytes that are not UTF-8 count as U+FFFD.
//
//   match_key("Rezavý  KLÍČ!") == "rezavy klic"
//   match_key("Káva &amp; déšť") == match_key("Kava & dest") == "kava dest"
[[nodiscard]] std::string match_key(std::string_view text);

// match_key of `text` with a version's mark set aside: the parts in brackets at its end and
// everything from a dash between blanks on; empty when `text` has no such mark, or nothing
// before it.
//
//   version_key("Pod lípou (live)") == version_key("Pod lípou - Remastered 2011") == "pod lipou"
//   version_key("Pod lípou") == ""
[[nodiscard]] std::string version_key(std::string_view text);

// `text` as the site writes names into its addresses: match_key's words, letters and digits
// only, joined by hyphens.
//
//   address_words("Hvězdy nad Žižkovem") == "hvezdy-nad-zizkovem"
[[nodiscard]] std::string address_words(std::string_view text);

// A track's title with its keys made once, for comparing it with many titles.
struct title_keys {
  explicit title_keys(std::string_view title);
  std::string as_written;
  std::string key;          // match_key
  std::string version;      // version_key
};

// How `title` fits the track's title; nothing when it does not. Equal is all that fits: a title
// that only contains the other, or is contained in it, is another song. An empty title fits
// nothing.
//
//   fit_of_title("Pod lípou (live)", title_keys("Pod Lipou")) == title_fit::version_aside
//   fit_of_title("Starý most na Vysočině", title_keys("most")) == std::nullopt
[[nodiscard]] std::optional<title_fit> fit_of_title(std::string_view title, const title_keys& track_title);

}  // namespace lookup
