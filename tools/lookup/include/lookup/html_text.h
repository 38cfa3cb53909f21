// The site's names and lyrics hold HTML character references ("Káva &amp; déšť",
// "&bdquo;ťuk&ldquo;"), which the component hands over as the page writes them. What the tool
// hands to people and to other programs (tables, JSON, lyric files, tags, the API) has them
// decoded.
#pragma once

#include <string>
#include <string_view>

namespace lookup {

// `text` with every HTML character reference decoded as an HTML5 browser decodes it in text:
// the named references of the whole HTML5 set (those that HTML allows without ";" too),
// decimal and hexadecimal ones (U+0080 to U+009F as Windows-1252, NUL, surrogates and values
// past U+10FFFF as U+FFFD). Gumbo, the HTML5 parser, does the decoding; every other byte,
// tags and bytes that are not UTF-8 included, passes unchanged, and an "&" that starts no
// reference stays. Each distinct reference is decoded by a parse of its own: past 10,000
// distinct ones in one text (a hostile page), the rest stay as written.
//
//   decoded_html("Káva &amp; déšť") == "Káva & déšť"
//   decoded_html("&bdquo;ťuk&ldquo; &#x1F600; &nosuch;") == "„ťuk“ 😀 &nosuch;"
[[nodiscard]] std::string decoded_html(std::string_view text);

}  // namespace lookup
