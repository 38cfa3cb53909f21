// The bounds of one command over its pages: each page fetched once, at most so many pages,
// no page after the time is up; and each result shown once.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>

#include "host/bounded_host.h"
#include "host/host_string.h"
#include "host/panel_objects.h"

namespace {

using std::chrono::milliseconds;

constexpr char kAgent[] = "Mozilla Firefox";

// A host whose pages are "page of ADDRESS", but for "…/missing"; it counts every ask.
class counting_pages {
 public:
  counting_pages()
      : host_([this](const std::string& address) -> std::optional<std::string> {
          ++asked_[address];
          if (address.find("/missing") != std::string::npos) return std::nullopt;
          return "page of " + address;
        }) {}
  host::panel_host& host() { return host_; }
  int asked(const std::string& address) { return asked_[address]; }

 private:
  host::panel_host host_;
  std::map<std::string, int> asked_;
};

struct download {
  bool found;
  std::string text;
};

download fetch(host::bounded_host& bounded, const std::string& address) {
  host::text_string out;
  const bool found = bounded.DownloadPage(out, kAgent, address.c_str());
  return {found, out.str()};
}

std::string refusal(host::bounded_host& bounded, const std::string& address) {
  try {
    fetch(bounded, address);
  } catch (const host::limit_reached& error) {
    return error.what();
  }
  return {};
}

host::time_budget plenty() { return host::time_budget(milliseconds(60'000)); }

}  // namespace

TEST(bounded_host, APageAskedForAgainComesFromMemory) {
  counting_pages pages;
  host::bounded_host bounded(pages.host(), plenty(), {});
  for (int ask = 0; ask < 3; ++ask) {
    const download artist = fetch(bounded, "https://a.example/interpreti/x");
    EXPECT_TRUE(artist.found);
    EXPECT_EQ(artist.text, "page of https://a.example/interpreti/x");
    const download missing = fetch(bounded, "https://a.example/missing");
    EXPECT_FALSE(missing.found);
    EXPECT_EQ(missing.text, "");
  }
  EXPECT_EQ(pages.asked("https://a.example/interpreti/x"), 1);
  EXPECT_EQ(pages.asked("https://a.example/missing"), 1);
  EXPECT_EQ(bounded.pages_fetched(), 2u);
}

TEST(bounded_host, APageLargerThanTheMemoIsFetchedEachTime) {
  counting_pages pages;
  host::command_limits limits;
  limits.memo_bytes = 10;
  host::bounded_host bounded(pages.host(), plenty(), limits);
  fetch(bounded, "https://a.example/long-address");
  fetch(bounded, "https://a.example/long-address");
  EXPECT_EQ(pages.asked("https://a.example/long-address"), 2);
}

TEST(bounded_host, PagesBeyondTheCapAreRefusedAndTheOnesInMemoryStillServed) {
  counting_pages pages;
  host::command_limits limits;
  limits.max_pages = 2;
  host::bounded_host bounded(pages.host(), plenty(), limits);
  fetch(bounded, "https://a.example/1");
  fetch(bounded, "https://a.example/2");
  EXPECT_EQ(refusal(bounded, "https://a.example/3"),
            "https://a.example/3: not fetched: 2 pages were fetched already, the most for one command");
  EXPECT_EQ(fetch(bounded, "https://a.example/1").text, "page of https://a.example/1");
  EXPECT_EQ(pages.asked("https://a.example/3"), 0);

  limits.max_pages = 1;
  host::bounded_host single(pages.host(), plenty(), limits);
  fetch(single, "https://a.example/1");
  EXPECT_EQ(refusal(single, "https://a.example/2"),
            "https://a.example/2: not fetched: 1 page was fetched already, the most for one command");
}

TEST(bounded_host, NoPageOnceTheTimeIsUpNotEvenFromMemory) {
  counting_pages pages;
  host::bounded_host bounded(pages.host(), host::time_budget(milliseconds(300)), {});
  fetch(bounded, "https://a.example/1");
  std::this_thread::sleep_for(milliseconds(350));
  for (const char* address : {"https://a.example/1", "https://a.example/2"}) {
    EXPECT_EQ(refusal(bounded, address),
              std::string(address) + ": not fetched: the 0.3 s allowed for the whole command have run out");
  }
  EXPECT_EQ(pages.asked("https://a.example/2"), 0);
}

TEST(bounded_host, AListTakesNoMoreItemsThanItsLimit) {
  host::result_list results;
  results.set_item_limit(2);
  results.NewItem();
  results.NewItem();
  try {
    results.NewItem();
    ADD_FAILURE() << "a third item";
  } catch (const host::too_many_results& error) {
    EXPECT_STREQ(error.what(), "the search found more than 2 results, the most that one list keeps");
  }
  EXPECT_EQ(results.items().size(), 2u);
}

TEST(bounded_host, RepeatedResultsAreShownOnce) {
  host::result_list results;
  const auto add = [&results](const char* address, std::int32_t synced) {
    lyric_result_item* item = results.NewItem();
    item->SetSynced(synced);
    item->SetSource(address, address, GUID{}, 3);
  };
  add("https://a.example/texty-pisni/x", 0);
  add("https://a.example/karaoke/x", 1);
  add("https://a.example/texty-pisni/x", 0);
  add("https://a.example/texty-pisni/x", 1);  // the same address as another kind stays
  add("https://a.example/karaoke/x", 1);

  EXPECT_EQ(results.remove_repeats(), 2u);

  std::vector<std::pair<std::string, std::int32_t>> kept;
  for (const auto& item : results.items()) kept.emplace_back(item->second_source, item->synced);
  EXPECT_EQ(kept, (std::vector<std::pair<std::string, std::int32_t>>{{"https://a.example/texty-pisni/x", 0},
                                                                      {"https://a.example/karaoke/x", 1},
                                                                      {"https://a.example/texty-pisni/x", 1}}));
}
