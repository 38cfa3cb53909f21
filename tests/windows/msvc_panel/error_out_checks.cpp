// Every error that the component's operations raise, caught here as the panel's compiler
// catches it: by its most derived class and by each standard class it derives from, with its
// exact message; as std::exception, an object laid out as that compiler's, whose table lies in
// the component and whose text lies on this side's heap; and by value, copied by the run-time.
// After each, the operation has let go of the list and closed its scope, and no text is left on
// this side's heap.
#include "panel.h"
#include "report.h"
#include "site_pages.h"

namespace panel {
namespace {

struct error_case {
  const char* name;
  void (*raise)(scene& site);
  const char* message;
  // The classes to catch it by, each tried on a run of its own; null ends the list.
  bool (*catchers[4])(scene& site, const error_case& raised);
};

template <typename Caught>
bool caught_as(scene& site, const error_case& raised) {
  try {
    raised.raise(site);
  } catch (const Caught& error) {
    PANEL_CHECK_TEXT(error.what(), raised.message);
    return true;
  }
  return false;
}

// The object behind the reference: MSVC's std::exception, three words.
bool caught_with_layout(scene& site, const error_case& raised) {
  try {
    raised.raise(site);
  } catch (const std::exception& error) {
    const auto* words = reinterpret_cast<const void* const*>(&error);
    const auto* table = static_cast<const void* const*>(words[0]);
    PANEL_CHECK(lies_in(site.run.module, table));
    PANEL_CHECK(lies_in(site.run.module, table[0]));  // the deleting destructor
    PANEL_CHECK(lies_in(site.run.module, table[1]));  // what
    PANEL_CHECK(words[1] == error.what());
    PANEL_CHECK_EQ(*reinterpret_cast<const bool*>(&words[2]), true);  // the text is the object's
    PANEL_CHECK(HeapValidate(run_time_heap(), 0, words[1]) != 0);
    PANEL_CHECK_TEXT(error.what(), raised.message);
    return true;
  }
  return false;
}

// By value: the run-time copies the object with the component's copy constructor, and this
// side's destructor frees the copy's text on this side's heap.
bool caught_by_value(scene& site, const error_case& raised) {
  try {
    raised.raise(site);
  } catch (std::exception error) {
    const auto* words = reinterpret_cast<const void* const*>(&error);
    PANEL_CHECK(HeapValidate(run_time_heap(), 0, words[1]) != 0);
    PANEL_CHECK_TEXT(error.what(), raised.message);
    return true;
  }
  return false;
}

void run_action_unregistered(scene& site) {
  site.run.registry->action_count = 0;
  site.source->RunAction(1);
}

void run_action_registered_twice(scene& site) {
  recording_action first, second;
  site.run.registry->actions[0] = &first;
  site.run.registry->actions[1] = &second;
  site.run.registry->action_count = 2;
  site.source->RunAction(2);
}

void search_page_without_column(scene& site) { site.search("Broken", "*"); }

void search_overflowing_page(scene& site) {
  site.host.use = string_use::overflow;
  site.search(kArtist, kTitle);
}

void search_exhausting_page(scene& site) {
  site.host.use = string_use::exhausted;
  site.search(kArtist, kTitle);
}

void load_overflowing_address(scene& site) {
  result_item item;
  item.second.set_text(kTextAddress, ~size_t{0});
  item.use = string_use::overflow;
  site.source->LoadLyric(&item);
}

void load_exhausting_page(scene& site) {
  result_item item;
  item.second.set_text(kTextAddress, ~size_t{0});
  site.host.use = string_use::exhausted;
  site.source->LoadLyric(&item);
}

const error_case kCases[] = {
    {"RunAction without the action service", run_action_unregistered, "Service not found",
     {caught_as<exception_service_not_found>, caught_with_layout, caught_by_value, nullptr}},
    {"RunAction with the action service twice", run_action_registered_twice, "Service duplicated",
     {caught_as<exception_service_duplicated>, caught_with_layout, caught_by_value, nullptr}},
    {"Search of an artist page without its column", search_page_without_column, "invalid string position",
     {caught_as<std::out_of_range>, caught_as<std::logic_error>, caught_with_layout, caught_by_value}},
    {"Search: the host opens the page string at the largest size", search_overflowing_page, "Overflow",
     {caught_as<pfc::exception_overflow>, caught_with_layout, caught_by_value, nullptr}},
    {"Search: the host opens the page string beyond memory", search_exhausting_page, "bad allocation",
     {caught_as<pfc::exception_bad_alloc>, caught_as<std::bad_alloc>, caught_with_layout, caught_by_value}},
    {"LoadLyric: the item opens the address string at the largest size", load_overflowing_address, "Overflow",
     {caught_as<pfc::exception_overflow>, caught_with_layout, caught_by_value, nullptr}},
    {"LoadLyric: the host opens the page string beyond memory", load_exhausting_page, "bad allocation",
     {caught_as<pfc::exception_bad_alloc>, caught_with_layout, caught_by_value, nullptr}},
};

}  // namespace

void check_errors_out(const component& run) {
  for (const error_case& raised : kCases) {
    for (auto* const catcher : raised.catchers) {
      if (catcher == nullptr) break;
      const size_t texts_before = busy_blocks(run_time_heap());
      {
        scene site(run);
        try {
          if (!catcher(site, raised)) PANEL_FAIL(raised.name);  // nothing was raised
        } catch (...) {
          PANEL_FAIL(raised.name);  // raised, but not as this class
        }
        site.check_restored();
      }
      run.registry->action_count = 0;
      PANEL_CHECK_EQ(busy_blocks(run_time_heap()), texts_before);
    }
  }
  // The panel's own catch, where the component's string raised, inside the host's download.
  scene site(run);
  site.host.use = string_use::overflow_caught;
  PANEL_CHECK(!site.search(kArtist, kTitle));  // the page stayed empty: no artist list
  PANEL_CHECK_TEXT(site.host.caught.get_text(), "Overflow");
  site.check_restored();
}

}  // namespace panel
