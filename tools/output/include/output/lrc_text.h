// LRC as its readers take it. Readers differ: several accept an ID tag or a time anywhere on
// a line, some read "<mm:ss.xx>" as a word's time, some split lines at CR, at LF or at
// U+2028. So what comes from a page (names, lyric lines, credits) is made into text that can
// hold none of these: it can never make a line, a tag or a time of its own.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace output {

// Page text as one piece of an LRC line: HTML character references decoded; control
// characters (C0, DEL, C1), U+2028 and U+2029 made blanks; "[" and "]" made "(" and ")";
// a "<" before a digit made "‹"; bytes that are not UTF-8 made U+FFFD; no blank at either end.
//
//   lrc_safe_text("X]\r\n[offset:-60000]") == "X)  (offset:-60000)"
[[nodiscard]] std::string lrc_safe_text(std::string_view page_text);

// A time as the karaoke page writes it, MINUTES:SECONDS with an optional fraction after "."
// or ":" of 1 to 3 digits, as LRC's "[mm:ss.xx]" (3 fraction digits stay 3); nothing for any
// other text. The time is the same; only its form is settled.
//
//   lrc_time("0:12.4") == "[00:12.40]"      lrc_time("1:75.00") == std::nullopt
[[nodiscard]] std::optional<std::string> lrc_time(std::string_view time);

// "[TAG:VALUE]\n" with VALUE made safe by lrc_safe_text; empty when nothing is left of it.
[[nodiscard]] std::string lrc_tag(std::string_view tag, std::string_view page_text);

// The timed lines of a karaoke lyric's body as the component writes them ("[TIME]TEXT",
// CR LF after each), one "[mm:ss.xx]TEXT\n" for each line whose time lrc_time reads, its
// text made safe; any other line is left out. Only CR LF ends a line: a lone CR or LF inside
// one, which only a script string can hold, is a blank of its text.
[[nodiscard]] std::string lrc_timed_lines(std::string_view body);

// The credits as ID tags: a line that names who timed the karaoke ("Karaoke: …",
// "Časování: …") goes into "[by:]" without its label, every other line into "[au:]", lines
// joined by "; ". Empty when the credits are.
[[nodiscard]] std::string lrc_credit_tags(std::string_view credits);

}  // namespace output
