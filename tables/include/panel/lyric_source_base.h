// The lyrics panel's interface for lyric sources. Every operation but `BindHost` has the
// panel's default, which a source may keep. A source keeps no state but its bound host, so its
// operations run on any thread, at the same time, except around that binding (the tags are
// explained in player/service.h).
#pragma once

#include <cstdint>

#include "panel/panel.h"
#include "player/msvc_abi.h"
#include "player/pfc_string.h"
#include "player/service_ptr.h"

class lyric_source_base : public service_base {
 public:
  // {D096AB97-0B13-4D5E-82A2-3671EF33FFC9}
  static constexpr GUID class_guid = {
      0xd096ab97, 0x0b13, 0x4d5e, {0x82, 0xa2, 0x36, 0x71, 0xef, 0x33, 0xff, 0xc9}};

  // [thread-safe] Replaces `out`, borrowed, with a copy of the source's display name.
  virtual void GetSourceName(pfc::string_base& out) { out.set_text("<UNKNOWN>", 9); }
  // [thread-safe] The source's own fixed identifier, stamped on every item it creates.
#if MELODARA_BRIDGES_MSVC_ABI
  // The player's compiler passes a member's struct result by an address after `this` and gets
  // the address back; this one would pass the address first. So the slot says it outright, and
  // the by-value form stays for callers on this side.
  virtual GUID* GetSourceGuid(GUID* result) {
    *result = GUID{};
    return result;
  }
  GUID GetSourceGuid() {
    GUID id;
    GetSourceGuid(&id);
    return id;
  }
#else
  virtual GUID GetSourceGuid() { return GUID{}; }
#endif
  // [thread-safe] Called before a search; releases `service`, which carries one reference.
  virtual bool PrepareSearch(std::uintptr_t first, service_base* service, std::uintptr_t third) {
    (void)first;
    (void)third;
    const auto released = service_ptr_t<service_base>::adopt(service);
    return false;
  }
  // [any-thread & !BindHost] Adds an item to `list` per lyric found, downloading pages through
  // the bound host on the calling thread; releases `list`, which carries one reference.
  // `request` is borrowed. A page the source cannot read raises unreadable_page_error
  // (panel/source_errors.h).
  virtual bool Search(const lyric_search_request* request, std::uintptr_t second,
                      lyric_result_list* list) {
    (void)request;
    (void)second;
    const auto released = service_ptr_t<lyric_result_list>::adopt(list);
    return false;
  }
  // [any-thread & !BindHost] Gives `item` (borrowed, no reference) a copy of its lyric text,
  // downloaded through the bound host on the calling thread; false when there is none.
  virtual bool LoadLyric(lyric_result_item* item) {
    (void)item;
    return false;
  }
  // [thread-safe] Whether RunAction does anything.
  virtual bool HasAction() { return false; }
  // [thread-safe] Hands `value` to the player's action service, on the calling thread.
  virtual void RunAction(std::uint32_t value) { (void)value; }
  // [any-thread & !Search & !LoadLyric & !BindHost] Binds `host`, which carries one reference,
  // replacing an earlier one, which is released; null unbinds. The source keeps one reference
  // until it is bound again or destroyed.
  virtual void BindHost(lyric_source_host* host) = 0;

 protected:
  ~lyric_source_base() = default;
};
