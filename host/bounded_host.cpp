#include "host/bounded_host.h"

#include "host/message_text.h"

namespace host {

bounded_host::bounded_host(lyric_source_host& pages, time_budget budget, command_limits limits)
    : pages_(pages), budget_(budget), limits_(limits) {}

bool bounded_host::DownloadPage(pfc::string_base& out, const char* user_agent, const char* address) {
  const std::string asked(address);
  if (budget_.spent()) {
    throw limit_reached(shortened(asked) + ": not fetched: the " + seconds_text(budget_.allowed()) +
                        " allowed " + budget_.scope() + " have run out");
  }
  const auto remembered = memo_.find(asked);
  if (remembered != memo_.end()) {
    out.set_text(remembered->second.text.data(), remembered->second.text.size());
    return remembered->second.found;
  }
  if (fetched_ == limits_.max_pages) {
    const std::string pages = fetched_ == 1 ? "1 page was" : std::to_string(fetched_) + " pages were";
    throw limit_reached(shortened(asked) + ": not fetched: " + pages + " fetched already, the most for one command");
  }
  ++fetched_;
  const bool found = pages_.DownloadPage(out, user_agent, address);
  const std::size_t length = out.text_length();
  if (length <= limits_.memo_bytes - memo_held_) {
    memo_held_ += length;
    memo_.emplace(asked, answer{found, std::string(out.get_text(), length)});
  }
  return found;
}

}  // namespace host
