#include "panel_objects.h"

namespace panel {

int panel_error::made_ = 0;
int panel_error::destroyed_ = 0;
fault_plan g_faults;

void fail_if_planned(operation here) {
  if (g_faults.failing != here) return;
  if (!g_faults.rethrown) throw panel_error(here, ++g_faults.raised);
  try {
    throw panel_error(here, ++g_faults.raised);
  } catch (...) {
    throw;
  }
}

void panel_string::reserve(size_t size) {
  if (size + 1 <= capacity_) return;
  char* grown = static_cast<char*>(malloc(size + 1));
  if (grown == nullptr) throw std::bad_alloc();
  if (text_ != nullptr) memcpy(grown, text_, length_ + 1);
  free(text_);
  text_ = grown;
  capacity_ = size + 1;
}

namespace {

size_t bounded(const char* text, size_t max_length) {
  size_t length = 0;
  while (length < max_length && text[length] != '\0') ++length;
  return length;
}

}  // namespace

void panel_string::append_text(const char* text, size_t max_length) {
  const size_t count = bounded(text, max_length);
  reserve(length_ + count);
  memcpy(text_ + length_, text, count);
  length_ += count;
  text_[length_] = '\0';
}

void panel_string::set_text(const char* text, size_t max_length) {
  fail_if_planned(operation::string_set_text);
  length_ = 0;
  if (text_ != nullptr) text_[0] = '\0';
  append_text(text, max_length);
}

void panel_string::shorten_to(size_t length) {
  if (length >= length_) return;
  length_ = length;
  text_[length_] = '\0';
}

char* panel_string::open_buffer(size_t size) {
  if (size == ~size_t{0}) throw pfc::exception_overflow();
  reserve(size);
  memset(text_, 0, size + 1);
  length_ = 0;
  return text_;
}

void panel_string::close_buffer() {
  if (text_ != nullptr) length_ = strlen(text_);
}

namespace {

// What the host and the items do with a string of the component's that they are given.
void use_string(string_use use, pfc::string_base& out, const char* text, panel_string* caught) {
  switch (use) {
    case string_use::fill:
      out.set_text(text, ~size_t{0});
      return;
    case string_use::overflow:
      out.open_buffer(~size_t{0});
      return;
    case string_use::overflow_caught:
      try {
        out.open_buffer(~size_t{0});
      } catch (const pfc::exception_overflow& error) {
        caught->set_text(error.what(), ~size_t{0});
      }
      return;
    case string_use::exhausted:
      out.open_buffer(~size_t{0} - 1);
      return;
  }
}

}  // namespace

bool site_host::DownloadPage(pfc::string_base& out, const char* user_agent, const char* address) {
  ++downloads;
  last_address.set_text(address, ~size_t{0});
  last_user_agent.set_text(user_agent, ~size_t{0});
  fail_if_planned(operation::download_page);
  for (size_t i = 0; i < count_; ++i) {
    if (strcmp(pages_[i].address, address) != 0) continue;
    use_string(use, out, pages_[i].text, &caught);
    return true;
  }
  return false;
}

void result_item::SetInfo(const char* artist_text, const char* album_text, const char* title_text) {
  fail_if_planned(operation::set_info);
  artist.set_text(artist_text, ~size_t{0});
  album.set_text(album_text, ~size_t{0});
  title.set_text(title_text, ~size_t{0});
}

void result_item::SetSource(const char* first_text, const char* second_text, GUID source_guid, int32_t source_kind) {
  fail_if_planned(operation::set_source);
  first.set_text(first_text, ~size_t{0});
  second.set_text(second_text, ~size_t{0});
  source = source_guid;
  kind = source_kind;
}

void result_item::SetSynced(int32_t value) {
  fail_if_planned(operation::set_synced);
  synced = value;
}

void result_item::SetLyricText(const char* text) {
  fail_if_planned(operation::set_lyric_text);
  lyric.set_text(text, ~size_t{0});
  has_lyric = true;
}

void result_item::SetExtra(int32_t value) {
  fail_if_planned(operation::set_extra);
  extra = value;
}

void result_item::GetSource(pfc::string_base& first_out, pfc::string_base& second_out) {
  fail_if_planned(operation::get_source);
  first_out.set_text(first.get_text(), ~size_t{0});
  use_string(use, second_out, second.get_text(), nullptr);
}

lyric_result_item* result_list::NewItem() {
  fail_if_planned(operation::new_item);
  if (size_ == kCapacity) throw std::bad_alloc();
  return &items_[size_++];
}

bool recording_action::run(uint32_t value) {
  fail_if_planned(operation::action_run);
  ++runs;
  last_value = value;
  return true;
}

player_api::class_handle player_registry::find_service_class(const GUID& guid) {
  fail_if_planned(operation::find_service_class);
  return guid == kActionServiceClass ? this : nullptr;
}

bool player_registry::create_service(service_holder& out, class_handle handle, size_t index) {
  fail_if_planned(operation::create_service);
  if (handle != this || index >= action_count) return false;
  service_base* made = actions[index];
  made->add_ref();
  if (out.object != nullptr) out.object->release();
  out.object = made;
  return true;
}

size_t player_registry::count_services(class_handle handle) {
  fail_if_planned(operation::count_services);
  return handle == this ? action_count : 0;
}

size_t memory_stream::read(void* buffer, size_t size, abort_callback&) {
  fail_if_planned(operation::stream_read);
  const size_t count = size < size_ - position_ ? size : size_ - position_;
  memcpy(buffer, bytes_ + position_, count);
  position_ += count;
  return count;
}

void memory_stream::read_exact(void* buffer, size_t size, abort_callback& abort) {
  fail_if_planned(operation::stream_read_exact);
  if (read(buffer, size, abort) != size) throw std::exception("Unexpected end of file");
}

uint64_t memory_stream::skip(uint64_t count, abort_callback&) {
  const uint64_t left = size_ - position_;
  const uint64_t skipped = count < left ? count : left;
  position_ += static_cast<size_t>(skipped);
  return skipped;
}

void memory_stream::skip_exact(uint64_t count, abort_callback& abort) {
  fail_if_planned(operation::stream_skip_exact);
  if (skip(count, abort) != count) throw std::exception("Unexpected end of file");
}

void __cdecl tracker_opening(const char*) { fail_if_planned(operation::tracker_open); }

}  // namespace panel
