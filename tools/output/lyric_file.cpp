#include "output/lyric_file.h"

#include "lookup/html_text.h"
#include "output/lrc_text.h"

namespace output {
namespace {

constexpr std::string_view kCreditsSeparator = "\r\n---\r\n";

std::string with_line_feeds(std::string_view text) {
  std::string lines;
  lines.reserve(text.size());
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] != '\r') {
      lines += text[at];
    } else {
      lines += '\n';
      if (at + 1 < text.size() && text[at + 1] == '\n') ++at;
    }
  }
  return lines;
}

std::string_view trimmed_lines(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\r\n";
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

bool is_karaoke(const host::result_item& item) { return item.synced == synced_lyric; }

}  // namespace

lyric_parts split_lyric(std::string_view lyric) {
  const std::size_t separator = lyric.rfind(kCreditsSeparator);
  if (separator == std::string_view::npos) return {lyric, {}};
  return {lyric.substr(0, separator), lyric.substr(separator + kCreditsSeparator.size())};
}

std::string plain_lyric_text(std::string_view lyric) { return with_line_feeds(lookup::decoded_html(split_lyric(lyric).body)); }

std::string timed_lyric_lines(std::string_view lyric) { return lrc_timed_lines(split_lyric(lyric).body); }

bool has_lyric(const host::result_item& item) {
  if (!item.lyric) return false;
  if (is_karaoke(item)) return !timed_lyric_lines(*item.lyric).empty();
  return plain_lyric_text(*item.lyric).find_first_not_of(" \t\n") != std::string::npos;
}

std::string lyric_file_content(const host::result_item& item) {
  const std::string_view lyric = item.lyric ? std::string_view(*item.lyric) : std::string_view();
  const lyric_parts parts = split_lyric(lyric);
  if (is_karaoke(item)) {
    return lrc_tag("ar", item.artist) + lrc_tag("al", item.album) + lrc_tag("ti", item.title) +
           lrc_credit_tags(parts.credits) + lrc_timed_lines(parts.body);
  }
  std::string text = plain_lyric_text(lyric);
  if (!text.empty() && text.back() != '\n') text += '\n';
  const std::string credits = with_line_feeds(lookup::decoded_html(trimmed_lines(parts.credits)));
  if (!credits.empty()) text += "\n---\n" + credits + "\n";
  return text;
}

}  // namespace output
