#include <windows.h>

#include <cstdio>
#include <string>

#include "checks.h"
#include "msvc_panel.h"
#include "wide_text.h"

namespace wine_checks {
namespace {

void __cdecl record_panel_check(bool passed, const char* file, int line, const char* what) {
  record(passed, file, line, std::string("msvc panel: ") + what);
}

}  // namespace

void check_msvc_panel(const std::string& panel_path, const std::string& module_path) {
  using report_function = void(__cdecl*)(bool passed, const char* file, int line, const char* what);
  using run_function = void(__cdecl*)(const wchar_t* module_path, report_function report);
  const HMODULE panel = ::LoadLibraryW(wide(panel_path).c_str());
  CHECK(panel != nullptr);
  if (panel == nullptr) return;
  const auto run_panel = reinterpret_cast<run_function>(
      reinterpret_cast<void (*)()>(::GetProcAddress(panel, "run_msvc_panel")));
  CHECK(run_panel != nullptr);
  if (run_panel == nullptr) return;
  const int failed_before = results().failed;
  run_panel(wide(module_path).c_str(), record_panel_check);
  std::printf("msvc panel: %s\n", results().failed == failed_before ? "all passed" : "failures above");
  std::fflush(stdout);
}

}  // namespace wine_checks
