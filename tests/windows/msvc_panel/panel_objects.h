// The player's and the lyrics panel's objects on this side: the registry, strings, the
// configuration stream, the host object that serves pages, result lists and items, the action
// service. Each counts the references the component takes and gives back, and each operation
// can be made to raise the panel's own error, to see that it reaches the panel as raised.
#pragma once

#include "tables.h"

namespace panel {

// The operations of this side that the component calls and that can be made to fail.
enum class operation {
  none,
  download_page,
  new_item,
  set_synced,
  set_info,
  set_source,
  set_extra,
  get_source,
  set_lyric_text,
  action_run,
  find_service_class,
  count_services,
  create_service,
  stream_read,
  stream_read_exact,
  stream_skip_exact,
  string_set_text,
  tracker_open,  // the constructor of shared.dll's call-stack tracker
};

// The panel's own error, of a class the component cannot know. Every object counts: one that is
// destroyed twice, or never, shows in live().
class panel_error {
 public:
  panel_error(operation raised_by, int number) noexcept : where(raised_by), serial(number) { ++made_; }
  panel_error(const panel_error& other) noexcept : where(other.where), serial(other.serial) { ++made_; }
  panel_error& operator=(const panel_error&) = delete;
  ~panel_error() { ++destroyed_; }

  static int live() { return made_ - destroyed_; }

  operation where;
  int serial;

 private:
  static int made_;
  static int destroyed_;
};

// Which operation raises next, and how: thrown, or thrown and caught and thrown again (`throw;`)
// inside the operation.
struct fault_plan {
  operation failing = operation::none;
  bool rethrown = false;
  int raised = 0;  // numbers every error raised, for the catcher to see it is the same one
};
extern fault_plan g_faults;

// Raises panel_error(here, ...) when `here` is the failing operation.
void fail_if_planned(operation here);

template <typename Interface>
class counted : public Interface {
 public:
  int32_t release() override { return --count_; }
  int32_t add_ref() override { return ++count_; }
  bool query(service_holder&, const GUID&) override { return false; }
  int32_t count() const { return count_; }

 private:
  int32_t count_ = 1;  // the builder's own reference
};

// The player's string, on the heap of this side's run-time.
class panel_string : public pfc::string_base {
 public:
  panel_string() = default;
  explicit panel_string(const char* text) { set_text(text, strlen(text)); }
  panel_string(const panel_string&) = delete;
  panel_string& operator=(const panel_string&) = delete;
  ~panel_string() { free(text_); }

  void append_text(const char* text, size_t max_length) override;
  const char* get_text() const override { return text_ != nullptr ? text_ : ""; }
  void set_text(const char* text, size_t max_length) override;
  void shorten_to(size_t length) override;
  size_t text_length() const override { return length_; }
  char* open_buffer(size_t size) override;
  void close_buffer() override;

 private:
  void reserve(size_t size);

  char* text_ = nullptr;
  size_t length_ = 0;
  size_t capacity_ = 0;
};

// What a host or an item does with the component's string it is given, besides its work.
enum class string_use {
  fill,                 // fills it
  overflow,             // opens its buffer at the largest size and lets the error go
  overflow_caught,      // the same, and catches the error right there
  exhausted,            // opens its buffer at a size that cannot be had and lets the error go
};

class site_host : public counted<lyric_source_host> {
 public:
  struct page {
    const char* address;
    const char* text;
  };
  site_host(const page* pages, size_t count) : pages_(pages), count_(count) {}

  void reserved_slot_3() override {}
  void reserved_slot_4() override {}
  bool DownloadPage(pfc::string_base& out, const char* user_agent, const char* address) override;

  string_use use = string_use::fill;
  int downloads = 0;
  panel_string last_address;
  panel_string last_user_agent;
  panel_string caught;  // what overflow_caught caught

 private:
  const page* pages_;
  size_t count_;
};

class result_item : public lyric_result_item {
 public:
  void SetInfo(const char* artist, const char* album, const char* title) override;
  void SetSource(const char* first, const char* second, GUID source, int32_t kind) override;
  void SetSynced(int32_t synced) override;
  void SetLyricText(const char* text) override;
  void SetExtra(int32_t extra) override;
  void reserved_slot_5() override {}
  void GetSource(pfc::string_base& first, pfc::string_base& second) override;

  string_use use = string_use::fill;
  int32_t synced = -1;
  panel_string artist, album, title, first, second, lyric;
  GUID source{};
  int32_t kind = -1;
  int32_t extra = -1;
  bool has_lyric = false;
};

class result_list : public counted<lyric_result_list> {
 public:
  static constexpr size_t kCapacity = 16;
  lyric_result_item* NewItem() override;
  size_t size() const { return size_; }
  result_item& operator[](size_t index) { return items_[index]; }

 private:
  result_item items_[kCapacity];
  size_t size_ = 0;
};

class recording_action : public counted<action_service> {
 public:
  bool run(uint32_t value) override;
  int runs = 0;
  uint32_t last_value = 0;
};

// The player's registry, holding the action services (none, one or two).
class player_registry : public player_api {
 public:
  class_handle find_service_class(const GUID& guid) override;
  bool create_service(service_holder& out, class_handle handle, size_t index) override;
  size_t count_services(class_handle handle) override;

  service_base* actions[2] = {};
  size_t action_count = 0;
};

class no_abort : public abort_callback {
 public:
  bool is_aborting() const override { return false; }
};

// The player's stored configuration: records of a GUID, a 32-bit length and that many bytes.
class memory_stream : public stream_reader {
 public:
  memory_stream(const unsigned char* bytes, size_t size) : bytes_(bytes), size_(size) {}
  size_t read(void* buffer, size_t size, abort_callback& abort) override;
  void read_exact(void* buffer, size_t size, abort_callback& abort) override;
  uint64_t skip(uint64_t count, abort_callback& abort) override;
  void skip_exact(uint64_t count, abort_callback& abort) override;
  size_t position() const { return position_; }

 private:
  const unsigned char* bytes_;
  size_t size_;
  size_t position_ = 0;
};

// The tracker constructor of shared.dll calls this first, for tracker_open to fail.
void __cdecl tracker_opening(const char* label);

}  // namespace panel
