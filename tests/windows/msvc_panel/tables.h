// The tables that the player, the lyrics panel and the component call each other through, as
// the player's compiler lays them out: every interface a table of virtual operations in a fixed
// order, called as members (the object in ECX, the callee popping the arguments), a member's
// struct result through an address after the object. Declared here on their own, not shared with
// the component's headers: this side is to find what the component got wrong.
#pragma once

#include "std_exceptions.h"
#include "system.h"

struct GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
};
inline bool operator==(const GUID& a, const GUID& b) { return memcmp(&a, &b, sizeof(GUID)) == 0; }

class service_base;

// The one-word holder of a counted reference that `query` and `create_instance` fill.
struct service_holder {
  service_base* object;
};

class service_base {
 public:
  virtual int32_t release() = 0;
  virtual int32_t add_ref() = 0;
  virtual bool query(service_holder& out, const GUID& guid) = 0;
};

namespace pfc {

class string_receiver {
 public:
  virtual void append_text(const char* text, size_t max_length) = 0;
};

class string_base : public string_receiver {
 public:
  virtual const char* get_text() const = 0;
  virtual void set_text(const char* text, size_t max_length) = 0;
  virtual void shorten_to(size_t length) = 0;
  virtual size_t text_length() const = 0;
  virtual char* open_buffer(size_t size) = 0;
  virtual void close_buffer() = 0;
};

class exception_overflow : public std::exception {
 public:
  exception_overflow() noexcept : std::exception("Overflow") {}
};

class exception_bad_alloc : public std::bad_alloc {};

}  // namespace pfc

class exception_service_not_found : public std::exception {
 public:
  exception_service_not_found() noexcept : std::exception("Service not found") {}
};

class exception_service_duplicated : public std::exception {
 public:
  exception_service_duplicated() noexcept : std::exception("Service duplicated") {}
};

class service_factory_base {
 public:
  virtual void create_instance(service_holder& out) = 0;
  service_factory_base* next;
  const GUID* class_guid;
};

class abort_callback {
 public:
  virtual bool is_aborting() const = 0;
};

class stream_reader {
 public:
  virtual size_t read(void* buffer, size_t size, abort_callback& abort) = 0;
  virtual void read_exact(void* buffer, size_t size, abort_callback& abort) = 0;
  virtual uint64_t skip(uint64_t count, abort_callback& abort) = 0;
  virtual void skip_exact(uint64_t count, abort_callback& abort) = 0;
};

class stream_writer {
 public:
  virtual void write(const void* buffer, size_t size, abort_callback& abort) = 0;
};

class player_api {
 public:
  using class_handle = const void*;
  virtual class_handle find_service_class(const GUID& guid) = 0;
  virtual bool create_service(service_holder& out, class_handle handle, size_t index) = 0;
  virtual size_t count_services(class_handle handle) = 0;
};

class component_client {
 public:
  virtual int32_t client_version() = 0;
  virtual service_factory_base* service_list() = 0;
  virtual void store_config(stream_writer* out, abort_callback& abort) = 0;
  virtual void load_config(stream_reader* in, abort_callback& abort) = 0;
  virtual void set_module_path(const char* path, const char* file_name) = 0;
  virtual void set_services_ready(bool ready) = 0;
  virtual bool is_debug_build() = 0;
};
using get_interface_function = component_client*(__cdecl*)(player_api* api, void* instance);

class componentversion : public service_base {
 public:
  virtual void get_file_name(pfc::string_base& out) = 0;
  virtual void get_component_name(pfc::string_base& out) = 0;
  virtual void get_component_version(pfc::string_base& out) = 0;
  virtual void get_about_message(pfc::string_base& out) = 0;
};

class lyric_source_host : public service_base {
 public:
  virtual void reserved_slot_3() = 0;
  virtual void reserved_slot_4() = 0;
  virtual bool DownloadPage(pfc::string_base& out, const char* user_agent, const char* address) = 0;
};

struct lyric_search_request {
  const void* first;
  const char* artist;
  const void* third;
  const char* title;
};

class lyric_result_item {
 public:
  virtual void SetInfo(const char* artist, const char* album, const char* title) = 0;
  virtual void SetSource(const char* first, const char* second, GUID source, int32_t kind) = 0;
  virtual void SetSynced(int32_t synced) = 0;
  virtual void SetLyricText(const char* text) = 0;
  virtual void SetExtra(int32_t extra) = 0;
  virtual void reserved_slot_5() = 0;
  virtual void GetSource(pfc::string_base& first, pfc::string_base& second) = 0;
};

class lyric_result_list : public service_base {
 public:
  virtual lyric_result_item* NewItem() = 0;
};

class action_service : public service_base {
 public:
  virtual bool run(uint32_t value) = 0;
};

class lyric_source_base : public service_base {
 public:
  virtual void GetSourceName(pfc::string_base& out) = 0;
  virtual GUID GetSourceGuid() = 0;
  virtual bool PrepareSearch(uintptr_t first, service_base* service, uintptr_t third) = 0;
  virtual bool Search(const lyric_search_request* request, uintptr_t second, lyric_result_list* list) = 0;
  virtual bool LoadLyric(lyric_result_item* item) = 0;
  virtual bool HasAction() = 0;
  virtual void RunAction(uint32_t value) = 0;
  virtual void BindHost(lyric_source_host* host) = 0;
};

// {D096AB97-0B13-4D5E-82A2-3671EF33FFC9}
constexpr GUID kLyricSourceClass = {0xd096ab97, 0x0b13, 0x4d5e, {0x82, 0xa2, 0x36, 0x71, 0xef, 0x33, 0xff, 0xc9}};
// {6E34F110-2814-4936-B88A-9AB391FE148C}
constexpr GUID kSearchRequirementsClass = {
    0x6e34f110, 0x2814, 0x4936, {0xb8, 0x8a, 0x9a, 0xb3, 0x91, 0xfe, 0x14, 0x8c}};
// {10BB3EBD-DDF7-4975-A3CC-23084829453E}
constexpr GUID kComponentVersionClass = {
    0x10bb3ebd, 0xddf7, 0x4975, {0xa3, 0xcc, 0x23, 0x08, 0x48, 0x29, 0x45, 0x3e}};
// {E18FEC82-4525-45D2-BA40-482324D1A399}
constexpr GUID kActionServiceClass = {0xe18fec82, 0x4525, 0x45d2, {0xba, 0x40, 0x48, 0x23, 0x24, 0xd1, 0xa3, 0x99}};
// {78EED2F8-3C92-4998-8CBD-7A1A01D4BF06}: the component's own source.
constexpr GUID kMelodaraSource = {0x78eed2f8, 0x3c92, 0x4998, {0x8c, 0xbd, 0x7a, 0x1a, 0x01, 0xd4, 0xbf, 0x06}};
