// An error of the panel's own class, raised by each object of this side that the component
// calls (the host, the list and its items, the action service, the player's registry, stream
// and strings, shared.dll's call-stack tracker), thrown outright and thrown again from a catch
// block: it reaches the panel as the same object of the same class, after the component let go
// of what it held, and every copy of it is destroyed exactly once.
#include "panel.h"
#include "report.h"
#include "site_pages.h"

namespace panel {
namespace {

struct failing_call {
  const char* name;
  operation failing;
  void (*call)(scene& site);
};

void search(scene& site) { site.search(kArtist, kTitle); }

void load(scene& site) {
  result_item item;
  item.second.set_text(kTextAddress, ~size_t{0});
  site.source->LoadLyric(&item);
}

void run_action(scene& site) {
  recording_action action;
  site.run.registry->actions[0] = &action;
  site.run.registry->action_count = 1;
  try {
    site.source->RunAction(7);
  } catch (...) {
    // The component took the action's reference and gave it back on its way out.
    PANEL_CHECK_EQ(action.count(), 1);
    site.run.registry->action_count = 0;
    throw;
  }
  site.run.registry->action_count = 0;
}

void load_configuration(scene& site) {
  const unsigned char record[] = {4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 2, 0, 0, 0, 8, 8};
  memory_stream stream(record, sizeof(record));
  no_abort abort;
  site.run.client->load_config(&stream, abort);
}

void name_source(scene& site) {
  panel_string name;
  site.source->GetSourceName(name);
}

void name_component(scene& site) {
  auto* version = static_cast<componentversion*>(new_service(site.run, kComponentVersionClass));
  panel_string name;
  try {
    version->get_component_name(name);
  } catch (...) {
    version->release();
    throw;
  }
  version->release();
}

void prepare_search(scene& site) {
  counted<service_base> prepared;
  prepared.add_ref();
  try {
    site.source->PrepareSearch(0, &prepared, 0);
  } catch (...) {
    PANEL_CHECK_EQ(prepared.count(), 1);  // released on the way out
    throw;
  }
}

const failing_call kCalls[] = {
    {"Search: DownloadPage", operation::download_page, search},
    {"Search: NewItem", operation::new_item, search},
    {"Search: SetSynced", operation::set_synced, search},
    {"Search: SetInfo", operation::set_info, search},
    {"Search: SetSource", operation::set_source, search},
    {"Search: SetExtra", operation::set_extra, search},
    {"Search: the tracker's constructor", operation::tracker_open, search},
    {"LoadLyric: GetSource", operation::get_source, load},
    {"LoadLyric: DownloadPage", operation::download_page, load},
    {"LoadLyric: SetLyricText", operation::set_lyric_text, load},
    {"RunAction: find_service_class", operation::find_service_class, run_action},
    {"RunAction: count_services", operation::count_services, run_action},
    {"RunAction: create_service", operation::create_service, run_action},
    {"RunAction: run", operation::action_run, run_action},
    {"load_config: read", operation::stream_read, load_configuration},
    {"load_config: read_exact", operation::stream_read_exact, load_configuration},
    {"load_config: skip_exact", operation::stream_skip_exact, load_configuration},
    {"GetSourceName: set_text", operation::string_set_text, name_source},
    {"get_component_name: set_text", operation::string_set_text, name_component},
    {"PrepareSearch: the tracker's constructor", operation::tracker_open, prepare_search},
};

void check_call(const component& run, const failing_call& call, bool rethrown) {
  {
    scene site(run);
    g_faults = {call.failing, rethrown, 0};
    try {
      call.call(site);
      PANEL_FAIL(call.name);  // nothing was raised
    } catch (const panel_error& error) {
      PANEL_CHECK(error.where == call.failing);
      PANEL_CHECK_EQ(error.serial, g_faults.raised);  // the one raised, not another
      PANEL_CHECK_EQ(g_faults.raised, 1);
    } catch (...) {
      PANEL_FAIL(call.name);  // raised, but not as the panel's class
    }
    g_faults = {};
    site.check_restored();
  }
  PANEL_CHECK_EQ(panel_error::live(), 0);
}

}  // namespace

void check_errors_in(const component& run) {
  for (const failing_call& call : kCalls) {
    check_call(run, call, false);
    check_call(run, call, true);
  }
}

}  // namespace panel
