#include "output/terminal_text.h"

#include "output/one_line.h"

namespace output {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

std::string hex_escape(const char* prefix, unsigned char byte) {
  return std::string(prefix) + kHexDigits[byte >> 4] + kHexDigits[byte & 0xF];
}

bool continues(std::string_view text, std::size_t at) {
  return at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80;
}

// The length of the valid UTF-8 sequence that starts at `at` with a byte of 0x80 or more:
// no overlong forms, no surrogates, nothing beyond U+10FFFF; 0 when there is none.
std::size_t sequence_length(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t offset) { return static_cast<unsigned char>(text[at + offset]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
  } else {
    return 0;
  }
  for (std::size_t offset = 1; offset < length; ++offset) {
    if (!continues(text, at + offset)) return 0;
  }
  const unsigned char second = byte(1);
  if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) || (lead == 0xF0 && second < 0x90) ||
      (lead == 0xF4 && second > 0x8F)) {
    return 0;
  }
  return length;
}

}  // namespace

std::string escaped_for_terminal(std::string_view text, line_breaks breaks) {
  const bool keep = breaks == line_breaks::keep;
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const auto c = static_cast<unsigned char>(text[at]);
    if (keep && (c == '\n' || c == '\t' || (c == '\r' && at + 1 < text.size() && text[at + 1] == '\n'))) {
      shown += static_cast<char>(c);
      ++at;
    } else if (c == '\n' || c == '\t' || c == '\r') {
      shown += c == '\n' ? "\\n" : c == '\t' ? "\\t" : "\\r";
      ++at;
    } else if (c < 0x20 || c == 0x7F) {
      shown += hex_escape("\\x", c);
      ++at;
    } else if (c < 0x80) {
      shown += static_cast<char>(c);
      ++at;
    } else if (const std::size_t length = sequence_length(text, at); length == 0) {
      shown += hex_escape("\\x", c);
      ++at;
    } else if (c == 0xC2 && static_cast<unsigned char>(text[at + 1]) <= 0x9F) {
      shown += hex_escape("\\u00", static_cast<unsigned char>(text[at + 1]));
      at += 2;
    } else {
      shown.append(text.substr(at, length));
      at += length;
    }
  }
  return shown;
}

std::string message_line(std::string_view text) {
  return escaped_for_terminal(one_line(text), line_breaks::escape);
}

}  // namespace output
