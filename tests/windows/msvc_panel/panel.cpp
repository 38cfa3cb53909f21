#include "panel.h"

#include "report.h"
#include "site_pages.h"

namespace panel {

service_base* new_service(const component& run, const GUID& class_guid) {
  for (service_factory_base* record = run.client->service_list(); record != nullptr; record = record->next) {
    if (!(*record->class_guid == class_guid)) continue;
    service_holder made{};
    record->create_instance(made);
    return made.object;
  }
  return nullptr;
}

lyric_source_base* new_source(const component& run) {
  return static_cast<lyric_source_base*>(new_service(run, kLyricSourceClass));
}

bool lies_in(void* module, const void* address) {
  void* found = nullptr;
  GetModuleHandleExW(kModuleFromAddress | kModuleUnchangedCount, static_cast<const wchar_t*>(address), &found);
  return found != nullptr && found == module;
}

size_t busy_blocks(void* heap) {
  HeapLock(heap);
  heap_entry entry{};
  size_t count = 0;
  while (HeapWalk(heap, &entry) != 0) {
    if ((entry.flags & kHeapEntryBusy) != 0) ++count;
  }
  HeapUnlock(heap);
  return count;
}

void* run_time_heap() { return reinterpret_cast<void*>(_get_heap_handle()); }

scene::scene(const component& component_run)
    : run(component_run), host(kSitePages, sizeof(kSitePages) / sizeof(kSitePages[0])), source(new_source(run)) {
  host.add_ref();  // the reference that BindHost takes over
  source->BindHost(&host);
}

scene::~scene() {
  source->release();
  PANEL_CHECK_EQ(host.count(), 1);  // the source let go of its host
}

bool scene::search(const char* artist, const char* title) {
  const lyric_search_request request{nullptr, artist, nullptr, title};
  list.add_ref();
  return source->Search(&request, 0xBAD, &list);
}

void scene::check_restored() const {
  PANEL_CHECK_EQ(list.count(), 1);
  PANEL_CHECK_EQ(host.count(), 2);
  PANEL_CHECK_EQ(run.stack_depth(), 0);
}

}  // namespace panel
