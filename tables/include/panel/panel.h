// The lyrics panel's objects that a lyric source calls: the host object that downloads
// pages, the search request, the result list and its items. All texts are NUL-terminated UTF-8
// and borrowed for the call (the tags are explained in player/service.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "player/pfc_string.h"
#include "player/service.h"

// The panel's downloader, bound to a source with `BindHost`.
class lyric_source_host : public service_base {
 public:
  // Table slots 3 and 4: the panel's own; a source never calls them.
  virtual void reserved_slot_3() = 0;
  virtual void reserved_slot_4() = 0;
  // [caller's thread] Fills the caller's empty string `out`, borrowed, with the page at
  // `address`, fetched with `user_agent`, on the thread of the Search or LoadLyric that asks;
  // an empty `out` means no page. When the panel runs several searches at once, their
  // downloads reach the host at once: a host that cannot take that is the panel's to keep to
  // one. The result is the panel's; sources ignore it. Raises the panel's own errors, which
  // pass through the source unchanged.
  virtual bool DownloadPage(pfc::string_base& out, const char* user_agent, const char* address) = 0;

 protected:
  ~lyric_source_host() = default;
};

// The track a search is for, borrowed for the Search; only the second and fourth words are
// read, never null.
struct lyric_search_request {
  const void* first;
  const char* artist;
  const void* third;
  const char* title;
};
static_assert(sizeof(lyric_search_request) == 4 * sizeof(void*),
              "the panel lays the search request out as four machine words");

// The panel's numbers for what kind of lyric an item offers, handed to SetSynced.
inline constexpr std::int32_t unsynced_lyric = 0;  // a text lyric
inline constexpr std::int32_t synced_lyric = 1;    // a karaoke lyric: timed lines
// The panel's number for a source whose results are pages on the web, handed to SetSource with
// every stored address.
inline constexpr std::int32_t web_source_kind = 3;
// What a source hands to SetExtra: the panel's default.
inline constexpr std::int32_t no_extra = 0;

// One result offered to the user. Owned by its result list; not reference counted. It takes no
// lock: its operations are [caller's thread], on the thread of the Search that made it or of
// the LoadLyric it is handed to, one at a time.
class lyric_result_item {
 public:
  // [caller's thread] The item keeps copies of the three texts.
  virtual void SetInfo(const char* artist, const char* album, const char* title) = 0;
  // [caller's thread] Two stored addresses (copied), the source's GUID and the panel's number
  // for the kind of source (web_source_kind for one that fetches pages).
  virtual void SetSource(const char* first, const char* second, GUID source, std::int32_t kind) = 0;
  // [caller's thread] unsynced_lyric or synced_lyric.
  virtual void SetSynced(std::int32_t synced) = 0;
  // [caller's thread] The item keeps its own copy of `text`.
  virtual void SetLyricText(const char* text) = 0;
  // [caller's thread] no_extra from a source that has nothing to say there.
  virtual void SetExtra(std::int32_t extra) = 0;
  // Table slot 5: the panel's own; a source never calls it.
  virtual void reserved_slot_5() = 0;
  // [caller's thread] Fills the caller's two empty strings, borrowed, with copies of the
  // item's two stored addresses.
  virtual void GetSource(pfc::string_base& first, pfc::string_base& second) = 0;

 protected:
  ~lyric_result_item() = default;
};

// The list a search fills.
class lyric_result_list : public service_base {
 public:
  // [caller's thread] A new item owned by the list, on the thread of the Search that the list
  // was handed to; never null. The caller neither stores nor releases it.
  virtual lyric_result_item* NewItem() = 0;

 protected:
  ~lyric_result_list() = default;
};

// The one service that a source's action is handed to.
class action_service : public service_base {
 public:
  // {E18FEC82-4525-45D2-BA40-482324D1A399}
  static constexpr GUID class_guid = {
      0xe18fec82, 0x4525, 0x45d2, {0xba, 0x40, 0x48, 0x23, 0x24, 0xd1, 0xa3, 0x99}};

  // [thread-safe] Runs the action for `value`, on the thread of the RunAction that asks; the
  // result is not used.
  virtual bool run(std::uint32_t value) = 0;

 protected:
  ~action_service() = default;
};
