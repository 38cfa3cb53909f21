// The panel's side of one run: the component loaded as the player loads it, and what every group
// of checks shares.
#pragma once

#include "panel_objects.h"
#include "tables.h"

namespace panel {

struct component {
  void* module;
  component_client* client;
  player_registry* registry;
  // The player's shared.dll, as the suite loaded it: its open scopes on this thread.
  size_t(__cdecl* stack_depth)();
};

// A new lyric source from the component's factory, with one reference: the caller's.
lyric_source_base* new_source(const component& run);
// A new object from the component's factory record for `class_guid`, with one reference.
service_base* new_service(const component& run, const GUID& class_guid);

// Whether `address` lies in the image of `module`.
bool lies_in(void* module, const void* address);
// The blocks in use on `heap`.
size_t busy_blocks(void* heap);
// The heap of this side's run-time: where the texts of errors that this side catches belong.
void* run_time_heap();

// A lyric source bound to a host that serves the bundled pages below, and a result list, both
// with the panel's reference; what a search or a load leaves behind is checked by restored().
class scene {
 public:
  explicit scene(const component& run);
  ~scene();
  scene(const scene&) = delete;
  scene& operator=(const scene&) = delete;

  // Search, handing the list over with a reference of the panel's own, as the panel does.
  bool search(const char* artist, const char* title);
  // Checks that the last search let go of the list and closed its scope.
  void check_restored() const;

  const component& run;
  site_host host;
  result_list list;
  lyric_source_base* source;
};

void check_entry(const component& run);
void check_source_guid(const component& run);
void check_search_and_load(const component& run);
void check_errors_out(const component& run);
void check_errors_in(const component& run);

}  // namespace panel
