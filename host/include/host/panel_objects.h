// The lyrics panel's objects as the component sees them: a host object whose downloads come
// from a pluggable page source, and result lists and items that record every call made on them.
// Doubles that fail on purpose are built on them in tests/support.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/counted.h"
#include "panel/panel.h"

namespace host {

// Gives the page at an address, or nothing when there is none (the download then leaves its
// output empty). May raise; the error reaches the component's caller unchanged.
using page_source = std::function<std::optional<std::string>(const std::string& address)>;

// A page source over a fixed map from address to page.
page_source pages_from_map(std::vector<std::pair<std::string, std::string>> pages);

// A result list that holds all the items it may: "the search found more than 100000 results,
// the most that one list keeps".
class too_many_results : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct download_record {
  std::string user_agent;
  std::string address;
};

class panel_host : public counted<lyric_source_host> {
 public:
  explicit panel_host(page_source pages) : pages_(std::move(pages)) {}
  virtual ~panel_host() = default;

  void reserved_slot_3() override {}
  void reserved_slot_4() override {}
  bool DownloadPage(pfc::string_base& out, const char* user_agent, const char* address) override;

  const std::vector<download_record>& downloads() const noexcept { return downloads_; }

 private:
  page_source pages_;
  std::vector<download_record> downloads_;
};

class result_item : public lyric_result_item {
 public:
  result_item() = default;
  result_item(const result_item&) = delete;
  result_item& operator=(const result_item&) = delete;
  virtual ~result_item() = default;

  void SetInfo(const char* artist, const char* album, const char* title) override;
  void SetSource(const char* first, const char* second, GUID source, std::int32_t kind) override;
  void SetSynced(std::int32_t synced) override;
  void SetLyricText(const char* text) override;
  void SetExtra(std::int32_t extra) override;
  void reserved_slot_5() override;
  void GetSource(pfc::string_base& first, pfc::string_base& second) override;

  // The operations called on this item, by name, in order.
  std::vector<std::string> calls;
  std::int32_t synced = -1;
  std::string artist, album, title;
  std::string first_source, second_source;
  GUID source_guid{};
  std::int32_t kind = -1;
  std::int32_t extra = -1;
  std::optional<std::string> lyric;
};

class result_list : public counted<lyric_result_list> {
 public:
  virtual ~result_list() = default;

  lyric_result_item* NewItem() override;

  // The items handed out, in order; they stay valid as long as the list.
  const std::deque<std::unique_ptr<result_item>>& items() const noexcept { return items_; }
  // Drops every item that repeats an earlier one, the same address of the same kind (synced
  // flag), keeping the first in its place: the site may list an artist or a song twice.
  // Call once the component is done with the list. Returns how many went.
  std::size_t remove_repeats();
  // Makes NewItem raise too_many_results once the list holds `most` items, so that a site
  // that lists an artist over and over cannot fill memory; the items before stay.
  void set_item_limit(std::size_t most) noexcept { item_limit_ = most; }

 protected:
  // NewItem with `item`, for a list of items of a class of their own.
  lyric_result_item* add_item(std::unique_ptr<result_item> item);

 private:
  std::deque<std::unique_ptr<result_item>> items_;
  std::size_t item_limit_ = static_cast<std::size_t>(-1);
};

}  // namespace host
