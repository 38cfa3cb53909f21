#include "host/panel_objects.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

namespace host {

page_source pages_from_map(std::vector<std::pair<std::string, std::string>> pages) {
  auto by_address = std::make_shared<std::map<std::string, std::string>>(pages.begin(), pages.end());
  return [by_address](const std::string& address) -> std::optional<std::string> {
    const auto found = by_address->find(address);
    if (found == by_address->end()) return std::nullopt;
    return found->second;
  };
}

bool panel_host::DownloadPage(pfc::string_base& out, const char* user_agent, const char* address) {
  downloads_.push_back({user_agent, address});
  const std::optional<std::string> page = pages_(address);
  if (!page) return false;
  // One call with the whole page: the component's string grows in small steps.
  out.set_text(page->data(), page->size());
  return true;
}

void result_item::SetInfo(const char* artist_text, const char* album_text, const char* title_text) {
  calls.emplace_back("SetInfo");
  artist = artist_text;
  album = album_text;
  title = title_text;
}

void result_item::SetSource(const char* first, const char* second, GUID source, std::int32_t kind_value) {
  calls.emplace_back("SetSource");
  first_source = first;
  second_source = second;
  source_guid = source;
  kind = kind_value;
}

void result_item::SetSynced(std::int32_t value) {
  calls.emplace_back("SetSynced");
  synced = value;
}

void result_item::SetLyricText(const char* text) {
  calls.emplace_back("SetLyricText");
  lyric = text;
}

void result_item::SetExtra(std::int32_t value) {
  calls.emplace_back("SetExtra");
  extra = value;
}

void result_item::reserved_slot_5() { calls.emplace_back("reserved_slot_5"); }

void result_item::GetSource(pfc::string_base& first, pfc::string_base& second) {
  calls.emplace_back("GetSource");
  first.set_text(first_source.c_str(), first_source.size());
  second.set_text(second_source.c_str(), second_source.size());
}

std::size_t result_list::remove_repeats() {
  std::set<std::pair<std::string, std::int32_t>> seen;
  const std::size_t before = items_.size();
  items_.erase(std::remove_if(items_.begin(), items_.end(),
                              [&seen](const std::unique_ptr<result_item>& item) {
                                return !seen.emplace(item->second_source, item->synced).second;
                              }),
               items_.end());
  return before - items_.size();
}

lyric_result_item* result_list::NewItem() { return add_item(std::make_unique<result_item>()); }

lyric_result_item* result_list::add_item(std::unique_ptr<result_item> item) {
  if (items_.size() >= item_limit_) {
    throw too_many_results("the search found more than " + std::to_string(item_limit_) +
                           " results, the most that one list keeps");
  }
  items_.push_back(std::move(item));
  return items_.back().get();
}

}  // namespace host
