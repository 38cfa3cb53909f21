// A lyrics panel built for the player's ABI (32-bit MSVC), as a DLL in the player's process:
// the suite that loaded it calls run_msvc_panel once, after its own checks. It loads the
// component the way the player does and drives it through its export and tables alone.
#include "panel.h"
#include "report.h"
#include "site_pages.h"

namespace panel {
namespace {

player_registry g_registry;

// After everything above, the process is whole: both heaps are sound, and a search and a load
// work as they did at the start.
void check_whole(const component& run) {
  PANEL_CHECK(HeapValidate(GetProcessHeap(), 0, nullptr) != 0);
  PANEL_CHECK(HeapValidate(run_time_heap(), 0, nullptr) != 0);
  PANEL_CHECK_EQ(panel_error::live(), 0);
  check_search_and_load(run);
}

template <typename Function>
Function find(void* module, const char* name) {
  return reinterpret_cast<Function>(GetProcAddress(module, name));
}

}  // namespace
}  // namespace panel

// Loads the component at `module_path` (already loaded by the suite, which has set up the
// player's shared.dll) and runs every check, reporting each through `report`.
extern "C" __declspec(dllexport) void __cdecl run_msvc_panel(const wchar_t* module_path,
                                                             panel::report_function report) {
  using namespace panel;
  set_report(report);
  void* const module = LoadLibraryW(module_path);
  void* const shared = GetModuleHandleW(L"shared.dll");
  PANEL_CHECK(module != nullptr && shared != nullptr);
  if (module == nullptr || shared == nullptr) return;
  const auto entry = find<get_interface_function>(module, "foobar2000_get_interface");
  const auto stack_depth = find<size_t(__cdecl*)()>(shared, "shared_stack_depth");
  const auto set_open_hook = find<void(__cdecl*)(void(__cdecl*)(const char*))>(shared, "shared_set_open_hook");
  PANEL_CHECK(entry != nullptr && stack_depth != nullptr && set_open_hook != nullptr);
  if (entry == nullptr || stack_depth == nullptr || set_open_hook == nullptr) return;

  set_open_hook(tracker_opening);
  const component run{module, entry(&g_registry, module), &g_registry, stack_depth};
  try {
    run.client->set_module_path("foo_lyricsource_melodara.dll", "foo_lyricsource_melodara.dll");
    check_entry(run);
    check_source_guid(run);
    check_search_and_load(run);
    check_errors_out(run);
    check_errors_in(run);
    check_whole(run);
  } catch (...) {
    PANEL_FAIL("an error reached the panel's outermost frame");
  }
  set_open_hook(nullptr);
}
