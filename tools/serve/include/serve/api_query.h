// Reading an API request's target strictly: the path and the query's parameters, decoded,
// with every malformed piece refused with a ValidationError that names it.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace serve {

struct api_target {
  std::string path;                           // decoded
  std::map<std::string, std::string> params;  // decoded name -> decoded value
};

// `target` is the path and query as the request line carries them. A "%" not followed by two
// hexadecimal digits, a decoded text that is not UTF-8 or holds a control character, a path
// segment "..", a fragment, or a parameter given twice raises api_error (400). In the query,
// "+" stands for a blank; parameters without "=" have an empty value.
//
//   parse_target("/api/get?track_name=Pod+l%C3%ADpou&x=")
//       == {"/api/get", {{"track_name", "Pod lípou"}, {"x", ""}}}
[[nodiscard]] api_target parse_target(std::string_view target);

// `text` with each "%XX" replaced by its byte (and "+" by a blank when `plus_is_blank`);
// nothing when a "%" is not followed by two hexadecimal digits.
[[nodiscard]] std::optional<std::string> percent_decoded(std::string_view text, bool plus_is_blank);

// True when `text` is well-formed UTF-8: no stray continuation byte, no overlong form, no
// surrogate, nothing above U+10FFFF, no sequence cut short.
[[nodiscard]] bool is_utf8(std::string_view text);

// A duration in seconds as a client writes it: digits, optionally a point and more digits, at
// most 86400 (a day). Nothing for anything else: signs, exponents, "inf", "nan", blanks, hex.
[[nodiscard]] std::optional<double> parse_duration(std::string_view text);

}  // namespace serve
