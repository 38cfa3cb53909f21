#include "tests/support/panel_faults.h"

#include <memory>
#include <string>

namespace support {

void call_faults::count(const char* operation) {
  ++calls_;
  if (calls_ == failing_call_) {
    throw panel_fault("panel fault at call " + std::to_string(calls_) + " (" + operation + ")");
  }
}

bool faulty_host::DownloadPage(pfc::string_base& out, const char* user_agent, const char* address) {
  faults_.count("DownloadPage");
  return panel_host::DownloadPage(out, user_agent, address);
}

void faulty_item::SetInfo(const char* artist_text, const char* album_text, const char* title_text) {
  faults_.count("SetInfo");
  result_item::SetInfo(artist_text, album_text, title_text);
}

void faulty_item::SetSource(const char* first, const char* second, GUID source, std::int32_t kind_value) {
  faults_.count("SetSource");
  result_item::SetSource(first, second, source, kind_value);
}

void faulty_item::SetSynced(std::int32_t value) {
  faults_.count("SetSynced");
  result_item::SetSynced(value);
}

void faulty_item::SetLyricText(const char* text) {
  faults_.count("SetLyricText");
  result_item::SetLyricText(text);
}

void faulty_item::SetExtra(std::int32_t value) {
  faults_.count("SetExtra");
  result_item::SetExtra(value);
}

void faulty_item::reserved_slot_5() {
  faults_.count("reserved_slot_5");
  result_item::reserved_slot_5();
}

void faulty_item::GetSource(pfc::string_base& first, pfc::string_base& second) {
  faults_.count("GetSource");
  result_item::GetSource(first, second);
}

lyric_result_item* faulty_list::NewItem() {
  faults_.count("NewItem");
  return add_item(std::make_unique<faulty_item>(faults_));
}

}  // namespace support
