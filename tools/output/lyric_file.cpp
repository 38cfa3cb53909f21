#include "output/lyric_file.h"

#include <utility>

namespace output {
namespace {

// `value` without the bytes that could end a tag or start a line: C0 controls, DEL, the C1
// controls U+0080 to U+009F and "]".
std::string tag_value(std::string_view value) {
  std::string kept;
  for (std::size_t at = 0; at < value.size(); ++at) {
    const auto c = static_cast<unsigned char>(value[at]);
    if (c < 0x20 || c == 0x7F || c == ']') continue;
    if (c == 0xC2 && at + 1 < value.size() && static_cast<unsigned char>(value[at + 1]) >= 0x80 &&
        static_cast<unsigned char>(value[at + 1]) <= 0x9F) {
      ++at;
      continue;
    }
    kept += static_cast<char>(c);
  }
  return kept;
}

}  // namespace

std::string_view line_end_of(std::string_view text) {
  const std::size_t line_feed = text.find('\n');
  if (line_feed != std::string_view::npos && (line_feed == 0 || text[line_feed - 1] != '\r')) return "\n";
  return "\r\n";
}

std::string lyric_file_content(const host::result_item& item) {
  const std::string& lyric = *item.lyric;
  if (item.synced != synced_lyric) return lyric;
  const std::string_view end = line_end_of(lyric);
  std::string content;
  const std::pair<const char*, const std::string*> tags[] = {
      {"ar", &item.artist}, {"al", &item.album}, {"ti", &item.title}};
  for (const auto& [tag, value] : tags) {
    const std::string kept = tag_value(*value);
    if (!kept.empty()) content.append("[").append(tag).append(":").append(kept).append("]").append(end);
  }
  return content + lyric;
}

}  // namespace output
