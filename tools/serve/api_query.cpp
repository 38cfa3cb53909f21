/*
 * Reads a request target strictly. parse_target splits the path from the query at the first "?".
 * Every piece passes through decoded_or_refused, which percent-decodes it and then rejects text
 * that is not UTF-8 or holds a control character, so these checks always see decoded text. The
 * decoded path is then scanned for ".." segments, and query pairs are split at "&" and at their
 * first "=". parse_duration stands apart: it accepts only plain decimal seconds, up to one day.
 */
#include "serve/api_query.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "serve/api_error.h"

namespace serve {
namespace {

int hex_value(char digit) {
  if (digit >= '0' && digit <= '9') return digit - '0';
  if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
  if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
  return -1;
}

bool has_control_character(std::string_view text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Refuses bytes 0x00 to 0x1F and DEL; bytes of 0x80 and above pass here and are judged by
    // is_utf8.
    if (byte < 0x20 || byte == 0x7F) return true;
  }
  return false;
}

// The decoded `text`, held to what the API accepts; `what` names it in the error.
std::string decoded_or_refused(std::string_view text, bool plus_is_blank, const std::string& what) {
  std::optional<std::string> decoded = percent_decoded(text, plus_is_blank);
  if (!decoded) throw validation_error(what + ": bad percent-encoding (a % must be followed by two hex digits)");
  if (!is_utf8(*decoded)) throw validation_error(what + ": not UTF-8");
  if (has_control_character(*decoded)) throw validation_error(what + ": holds a control character");
  return std::move(*decoded);
}

void refuse_parent_segments(std::string_view path) {
  std::size_t start = 0;
  // The "<=" also visits the empty segment after a trailing "/". For "/a/.." the segments are "",
  // "a" and "..", and the last one throws. The path is already decoded, so "%2E%2E" is refused as
  // well.
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    if (path.substr(start, end - start) == "..") throw validation_error("path: holds a \"..\" segment");
    start = end + 1;
  }
}

}  // namespace

std::optional<std::string> percent_decoded(std::string_view text, bool plus_is_blank) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '%') {
      // For "a%2" at i = 1, only two characters remain, so the escape is cut short and the whole
      // text is refused.
      if (text.size() - i < 3) return std::nullopt;
      const int high = hex_value(text[i + 1]);
      const int low = hex_value(text[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      // A decoded byte may be anything, a "%" or a NUL included; the callers check the result
      // afterwards.
      out += static_cast<char>(high * 16 + low);
      i += 2;
    } else if (c == '+' && plus_is_blank) {
      out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

bool is_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    std::uint32_t point = 0;
    if (lead < 0x80) {
      ++i;
      continue;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      point = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      point = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      point = lead & 0x07u;
    } else {
      return false;
    }
    // A sequence that would run past the end is refused rather than read beyond it.
    if (text.size() - i < length) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0u) != 0x80u) return false;
      point = (point << 6) | (next & 0x3Fu);
    }
    // E0 80 80 decodes to 0, below 0x800, so it is overlong; F4 90 80 80 gives 0x110000, which the
    // next line refuses as above U+10FFFF.
    const bool overlong = (length == 3 && point < 0x800) || (length == 4 && point < 0x10000);
    const bool surrogate = point >= 0xD800 && point <= 0xDFFF;
    if (overlong || surrogate || point > 0x10FFFF) return false;
    i += length;
  }
  return true;
}

std::optional<double> parse_duration(std::string_view text) {
  constexpr std::size_t kLongest = 24;
  if (text.empty() || text.size() > kLongest) return std::nullopt;
  std::size_t digits_before_point = 0;
  std::size_t point = std::string_view::npos;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Only the first point is taken; a second one falls to the digit test and is refused, as in
    // "1.2.3".
    if (text[i] == '.' && point == std::string_view::npos) {
      point = i;
    } else if (text[i] < '0' || text[i] > '9') {
      return std::nullopt;
    } else if (point == std::string_view::npos) {
      ++digits_before_point;
    }
  }
  // Refuses ".5" (no digit before the point) and "5." (nothing after it).
  if (digits_before_point == 0 || point == text.size() - 1) return std::nullopt;
  // The view is copied because strtod needs a terminated string; the form was checked above.
  const double seconds = std::strtod(std::string(text).c_str(), nullptr);
  constexpr double kOneDay = 86400;
  // "86400.5" passes the form check but is refused here, being over a day.
  if (!(seconds >= 0 && seconds <= kOneDay)) return std::nullopt;
  return seconds;
}

api_target parse_target(std::string_view target) {
  if (target.find('#') != std::string_view::npos) throw validation_error("target: holds a fragment (#)");
  const std::size_t question = target.find('?');
  api_target parsed;
  // The path is decoded without treating "+" as a blank.
  parsed.path = decoded_or_refused(target.substr(0, question), false, "path");
  refuse_parent_segments(parsed.path);
  if (question == std::string_view::npos) return parsed;
  const std::string_view query = target.substr(question + 1);
  std::size_t start = 0;
  while (start <= query.size()) {
    const std::size_t end = std::min(query.find('&', start), query.size());
    const std::string_view pair = query.substr(start, end - start);
    start = end + 1;
    // Empty pairs, such as between "&&" or after a trailing "&", are skipped.
    if (pair.empty()) continue;
    const std::size_t equals = pair.find('=');
    std::string name = decoded_or_refused(pair.substr(0, equals), true, "parameter name");
    const std::string_view raw_value = equals == std::string_view::npos ? std::string_view() : pair.substr(equals + 1);
    // Errors in a value are labeled with its decoded name.
    std::string value = decoded_or_refused(raw_value, true, name);
    // The duplicate check compares decoded names, so "a=1&%61=2" counts as giving "a" twice.
    if (!parsed.params.emplace(name, std::move(value)).second) throw validation_error(name + ": given more than once");
  }
  return parsed;
}

}  // namespace serve
