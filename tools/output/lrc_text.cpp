#include "output/lrc_text.h"

#include <unistr.h>

#include <vector>

#include "lookup/html_text.h"
#include "lookup/title_match.h"

namespace output {
namespace {

constexpr std::string_view kWhitespace = " \t";

std::string_view trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(kWhitespace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kWhitespace) - first + 1);
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The lines of `text`, split at LF, CR LF and lone CR.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] != '\n' && text[at] != '\r') continue;
    lines.push_back(text.substr(start, at - start));
    if (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') ++at;
    start = at + 1;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

std::string joined(const std::vector<std::string>& parts) {
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : "; ") + part;
  return text;
}

// The credit lines that name who timed the karaoke start with one of these, once folded.
bool names_the_timer(std::string_view label) {
  const std::string key = lookup::match_key(label);
  return key.rfind("karaoke", 0) == 0 || key.rfind("casovani", 0) == 0 || key.rfind("timing", 0) == 0;
}

}  // namespace

std::string lrc_safe_text(std::string_view page_text) {
  const std::string decoded = lookup::decoded_html(page_text);
  const auto* bytes = reinterpret_cast<const uint8_t*>(decoded.data());
  std::string safe;
  safe.reserve(decoded.size());
  std::size_t at = 0;
  while (at < decoded.size()) {
    ucs4_t point = 0xFFFD;
    const int length = u8_mbtouc(&point, bytes + at, decoded.size() - at);
    const bool valid = length > 0 && point != 0xFFFD;
    const std::size_t step = static_cast<std::size_t>(length > 0 ? length : 1);
    if (point < 0x20 || point == 0x7F || (point >= 0x80 && point <= 0x9F) || point == 0x2028 || point == 0x2029) {
      safe += ' ';
    } else if (point == '[') {
      safe += '(';
    } else if (point == ']') {
      safe += ')';
    } else if (point == '<' && at + 1 < decoded.size() && is_digit(decoded[at + 1])) {
      safe += "\u2039";
    } else if (!valid) {
      safe += "\uFFFD";
    } else {
      safe.append(decoded, at, step);
    }
    at += step;
  }
  return std::string(trimmed(safe));
}

std::optional<std::string> lrc_time(std::string_view time) {
  std::size_t at = 0;
  const auto digits = [&](std::size_t most) {
    const std::size_t start = at;
    while (at < time.size() && at - start < most && is_digit(time[at])) ++at;
    return time.substr(start, at - start);
  };
  const std::string_view minutes = digits(3);
  if (minutes.empty() || at >= time.size() || time[at] != ':') return std::nullopt;
  ++at;
  const std::string_view seconds = digits(2);
  if (seconds.empty() || (seconds.size() == 2 && seconds[0] >= '6')) return std::nullopt;
  std::string_view fraction;
  if (at < time.size() && (time[at] == '.' || time[at] == ':')) {
    ++at;
    fraction = digits(3);
    if (fraction.empty()) return std::nullopt;
  }
  if (at != time.size()) return std::nullopt;
  std::string lrc = "[";
  if (minutes.size() == 1) lrc += '0';
  lrc.append(minutes).append(":");
  if (seconds.size() == 1) lrc += '0';
  lrc.append(seconds).append(".").append(fraction);
  lrc.append(fraction.size() >= 2 ? 0 : 2 - fraction.size(), '0');
  return lrc + "]";
}

std::string lrc_tag(std::string_view tag, std::string_view page_text) {
  const std::string value = lrc_safe_text(page_text);
  if (value.empty()) return {};
  return "[" + std::string(tag) + ":" + value + "]\n";
}

std::string lrc_timed_lines(std::string_view body) {
  // The component ends each of its lines with CR LF; a lone CR or LF is part of a line's text
  // (a script string that holds one), and lrc_safe_text makes it a blank.
  constexpr std::string_view kLineEnd = "\r\n";
  std::string lines;
  std::size_t start = 0;
  while (start < body.size()) {
    std::size_t end = body.find(kLineEnd, start);
    if (end == std::string_view::npos) end = body.size();
    const std::string_view line = body.substr(start, end - start);
    start = end + kLineEnd.size();
    if (line.empty() || line.front() != '[') continue;
    const std::size_t close = line.find(']');
    if (close == std::string_view::npos) continue;
    const std::optional<std::string> time = lrc_time(line.substr(1, close - 1));
    if (!time) continue;
    lines += *time + lrc_safe_text(line.substr(close + 1)) + "\n";
  }
  return lines;
}

std::string lrc_credit_tags(std::string_view credits) {
  std::vector<std::string> authors;
  std::vector<std::string> timers;
  for (const std::string_view line : lines_of(credits)) {
    const std::size_t colon = line.find(':');
    if (colon != std::string_view::npos && names_the_timer(line.substr(0, colon))) {
      const std::string timer = lrc_safe_text(line.substr(colon + 1));
      if (!timer.empty()) timers.push_back(timer);
    } else {
      const std::string author = lrc_safe_text(line);
      if (!author.empty()) authors.push_back(author);
    }
  }
  std::string tags;
  if (!authors.empty()) tags += "[au:" + joined(authors) + "]\n";
  if (!timers.empty()) tags += "[by:" + joined(timers) + "]\n";
  return tags;
}

}  // namespace output
