// The bounds of one command over all the pages it asks for, whichever host object serves
// them: a time limit for the whole command, a cap on the pages fetched, and a memo that
// serves a page asked for again from memory. The component may ask for a page twice (two
// matching artist entries with the same address); the server is asked once.
#pragma once

#include <cstddef>
#include <map>
#include <stdexcept>
#include <string>

#include "host/counted.h"
#include "host/time_budget.h"
#include "panel/panel.h"

namespace host {

struct command_limits {
  // Pages fetched from the host object behind, memo hits not counted.
  std::size_t max_pages = 50;
  // The pages that the memo keeps at once, in bytes; a page that does not fit is not kept.
  std::size_t memo_bytes = std::size_t{256} * 1024 * 1024;
  // The results that one search may add (result_list::set_item_limit), repeats included:
  // a page served from the memo costs no request but still adds its items each time.
  std::size_t max_results = 100'000;
};

// A page not fetched because the command reached one of its bounds. The message names the
// page and the bound: "https://…/interpreti/x: not fetched: 50 pages were fetched already,
// the most for one command".
class limit_reached : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class bounded_host : public counted<lyric_source_host> {
 public:
  // Asks `pages`, which must outlive this object, for every page that is not in memory.
  bounded_host(lyric_source_host& pages, time_budget budget, command_limits limits);
  virtual ~bounded_host() = default;

  void reserved_slot_3() override {}
  void reserved_slot_4() override {}
  // Raises limit_reached once the budget is spent (a page in memory too) or, for a page not
  // in memory, once the cap is reached; passes the errors of `pages` on unchanged.
  bool DownloadPage(pfc::string_base& out, const char* user_agent, const char* address) override;

  std::size_t pages_fetched() const noexcept { return fetched_; }

 private:
  lyric_source_host& pages_;
  time_budget budget_;
  command_limits limits_;
  std::size_t fetched_ = 0;
  // What the host behind answered for a page: its return value and the text it left.
  struct answer {
    bool found;
    std::string text;
  };
  std::map<std::string, answer> memo_;
  std::size_t memo_held_ = 0;
};

}  // namespace host
