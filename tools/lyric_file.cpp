#include "tools/lyric_file.h"

#include <utility>

namespace lookup {

std::string_view line_end_of(std::string_view text) {
  const std::size_t line_feed = text.find('\n');
  if (line_feed != std::string_view::npos && (line_feed == 0 || text[line_feed - 1] != '\r')) return "\n";
  return "\r\n";
}

std::string lyric_file_content(const host::result_item& item) {
  const std::string& lyric = *item.lyric;
  if (item.synced != 1) return lyric;
  const std::string_view end = line_end_of(lyric);
  std::string content;
  const std::pair<const char*, const std::string*> tags[] = {
      {"ar", &item.artist}, {"al", &item.album}, {"ti", &item.title}};
  for (const auto& [tag, value] : tags) {
    if (!value->empty()) content.append("[").append(tag).append(":").append(*value).append("]").append(end);
  }
  return content + lyric;
}

}  // namespace lookup
