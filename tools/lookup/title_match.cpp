#include "lookup/title_match.h"

#include <unicase.h>
#include <unictype.h>
#include <uninorm.h>
#include <unistr.h>

#include <cstdlib>
#include <memory>
#include <new>

#include "lookup/html_text.h"

namespace lookup {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

struct free_deleter {
  void operator()(uint32_t* text) const { std::free(text); }
};

std::u32string code_points(std::string_view utf8) {
  std::u32string points;
  points.reserve(utf8.size());
  const auto* bytes = reinterpret_cast<const uint8_t*>(utf8.data());
  std::size_t at = 0;
  while (at < utf8.size()) {
    ucs4_t point = kReplacement;
    const int length = u8_mbtouc(&point, bytes + at, utf8.size() - at);
    points += static_cast<char32_t>(point);
    at += static_cast<std::size_t>(length > 0 ? length : 1);
  }
  return points;
}

std::string utf8_of(std::u32string_view points) {
  std::string text;
  text.reserve(points.size());
  for (const char32_t point : points) {
    uint8_t bytes[6];
    const int length = u8_uctomb(bytes, point, sizeof(bytes));
    if (length > 0) text.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
  }
  return text;
}

// libunistring's result as a string; its only failure with valid code points is memory.
std::u32string taken(uint32_t* result, std::size_t length) {
  if (result == nullptr) throw std::bad_alloc();
  const std::unique_ptr<uint32_t, free_deleter> owned(result);
  return std::u32string(reinterpret_cast<const char32_t*>(result), length);
}

// References decoded, then NFKC: the form in which a version's mark is looked for, so that
// fullwidth brackets and dashes count as the plain ones.
std::u32string prepared(std::string_view text) {
  const std::u32string points = code_points(decoded_html(text));
  if (points.empty()) return points;
  std::size_t length = 0;
  uint32_t* result = u32_normalize(UNINORM_NFKC, reinterpret_cast<const uint32_t*>(points.data()), points.size(),
                                   nullptr, &length);
  return taken(result, length);
}

bool is_blank_like(char32_t point) {
  return uc_is_general_category(point, UC_CATEGORY_P) || uc_is_general_category(point, UC_CATEGORY_Z) ||
         uc_is_general_category(point, UC_CATEGORY_C);
}

// Full case folding with the result decomposed (NFKD), combining marks dropped, punctuation,
// blanks and controls made single blanks between words.
std::u32string folded(std::u32string_view text) {
  if (text.empty()) return {};
  std::size_t length = 0;
  uint32_t* result = u32_casefold(reinterpret_cast<const uint32_t*>(text.data()), text.size(), nullptr,
                                  UNINORM_NFKD, nullptr, &length);
  const std::u32string cased = taken(result, length);
  std::u32string out;
  out.reserve(cased.size());
  bool blank_pending = false;
  for (const char32_t point : cased) {
    if (uc_is_general_category(point, UC_CATEGORY_M)) continue;
    if (is_blank_like(point)) {
      blank_pending = !out.empty();
      continue;
    }
    if (blank_pending) out += U' ';
    blank_pending = false;
    out += point;
  }
  return out;
}

bool is_blank(char32_t point) { return uc_is_general_category(point, UC_CATEGORY_Z) || point == U'\t'; }

void trim_end(std::u32string& text) {
  while (!text.empty() && is_blank(text.back())) text.pop_back();
}

char32_t opener_of(char32_t closer) {
  switch (closer) {
    case U')': return U'(';
    case U']': return U'[';
    case U'}': return U'{';
    default: return 0;
  }
}

bool is_dash(char32_t point) { return point == U'-' || (point >= 0x2012 && point <= 0x2015); }

// `text` without its version's mark: the bracketed parts at its end, then everything from
// the first dash that has a blank on each side. Empty when there is no mark.
std::u32string without_mark(std::u32string text) {
  const std::size_t whole = text.size();
  trim_end(text);
  while (!text.empty()) {
    const char32_t opener = opener_of(text.back());
    if (opener == 0) break;
    const std::size_t open = text.rfind(opener);
    if (open == std::u32string::npos || open == 0) break;
    text.resize(open);
    trim_end(text);
  }
  for (std::size_t at = 1; at + 1 < text.size(); ++at) {
    if (is_dash(text[at]) && is_blank(text[at - 1]) && is_blank(text[at + 1])) {
      text.resize(at);
      trim_end(text);
      break;
    }
  }
  if (text.size() == whole) return {};
  return text;
}

}  // namespace

std::string match_key(std::string_view text) { return utf8_of(folded(prepared(text))); }

std::string version_key(std::string_view text) { return utf8_of(folded(without_mark(prepared(text)))); }

std::string address_words(std::string_view text) {
  const std::u32string key = folded(prepared(text));
  std::string words;
  bool hyphen_pending = false;
  for (const char32_t point : key) {
    const bool ascii_word = (point >= U'a' && point <= U'z') || (point >= U'0' && point <= U'9');
    const bool other_word =
        point >= 0x80 && (uc_is_general_category(point, UC_CATEGORY_L) || uc_is_general_category(point, UC_CATEGORY_N));
    if (!ascii_word && !other_word) {
      hyphen_pending = !words.empty();
      continue;
    }
    if (hyphen_pending) words += '-';
    hyphen_pending = false;
    words += utf8_of(std::u32string_view(&point, 1));
  }
  return words;
}

title_keys::title_keys(std::string_view title)
    : as_written(title), key(match_key(title)), version(version_key(title)) {}

std::optional<title_fit> fit_of_title(std::string_view title, const title_keys& track_title) {
  if (title.empty() || track_title.as_written.empty()) return std::nullopt;
  if (title == track_title.as_written) return title_fit::as_written;
  const std::string title_key = match_key(title);
  const std::string& track_key = track_title.key;
  if (!title_key.empty() && title_key == track_key) return title_fit::folded;
  // One side's mark set aside, the other as it is: "Song (Part 1)" and "Song (Part 2)" stay
  // apart, since each may be a song of its own.
  const std::string title_without = version_key(title);
  if (!title_without.empty() && title_without == track_key) return title_fit::version_aside;
  const std::string& track_without = track_title.version;
  if (!track_without.empty() && track_without == title_key) return title_fit::version_aside;
  return std::nullopt;
}

}  // namespace lookup
