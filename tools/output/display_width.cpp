#include "output/display_width.h"

#include <unistr.h>
#include <uniwidth.h>

#include <cstdint>

namespace output {
namespace {

// Width tables differ between encodings only for East Asian characters of ambiguous width,
// which UTF-8 terminals show narrow.
constexpr char kEncoding[] = "UTF-8";

const std::uint8_t* bytes_of(std::string_view text) { return reinterpret_cast<const std::uint8_t*>(text.data()); }

}  // namespace

std::size_t display_width(std::string_view text) {
  if (text.empty()) return 0;
  return static_cast<std::size_t>(u8_width(bytes_of(text), text.size(), kEncoding));
}

std::string_view fitting_start(std::string_view text, std::size_t columns) {
  std::size_t used = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    ucs4_t character = 0;
    const int length = u8_mbtouc(&character, bytes_of(text) + at, text.size() - at);
    const int width = uc_width(character, kEncoding);
    // Control characters take no column, as display_width counts them.
    const std::size_t taken = width > 0 ? static_cast<std::size_t>(width) : 0;
    if (used + taken > columns) break;
    used += taken;
    at += static_cast<std::size_t>(length);
  }
  return text.substr(0, at);
}

}  // namespace output
