// The player's shared.dll is already loaded when the player loads the component, and it was
// built by the player's compiler: the tracker's constructor and destructor are found by the
// names that compiler gives them and called as it calls member functions, the object in ECX.
// The component does not link the library, so it also loads where the library is missing; a
// scope then records nothing.
#include <windows.h>

#include "platform/boundary.h"
#include "platform/call_stack.h"

namespace platform {
namespace {

static_assert(sizeof(void*) == 4, "the tracker's names below are those of a 32-bit build");

// uCallStackTracker::uCallStackTracker(const char*) and uCallStackTracker::~uCallStackTracker().
constexpr char kConstructorName[] = "??0uCallStackTracker@@QAE@PBD@Z";
constexpr char kDestructorName[] = "??1uCallStackTracker@@QAE@XZ";

#if defined(__GNUC__)
// GCC applies thiscall to plain function pointers as asked, and under -Wpedantic says so.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"
#endif
using tracker_constructor = void*(__thiscall*)(void* self, const char* label);
using tracker_destructor = void(__thiscall*)(void* self);
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

struct tracker_functions {
  tracker_constructor construct = nullptr;
  tracker_destructor destroy = nullptr;
};

template <typename Function>
Function FindFunction(HMODULE library, const char* name) noexcept {
  // void (*)() is the function pointer type that converts to any other without a warning.
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(::GetProcAddress(library, name)));
}

tracker_functions FindTracker() noexcept {
  const HMODULE shared = ::GetModuleHandleW(L"shared.dll");
  if (shared == nullptr) return {};
  tracker_functions found{FindFunction<tracker_constructor>(shared, kConstructorName),
                          FindFunction<tracker_destructor>(shared, kDestructorName)};
  // A tracker that could be built but not destroyed would leave the player's stack wrong.
  if (found.construct == nullptr || found.destroy == nullptr) return {};
  return found;
}

// Looked up once; the player never unloads shared.dll before the component.
const tracker_functions& Tracker() noexcept {
  static const tracker_functions functions = FindTracker();
  return functions;
}

}  // namespace

call_stack_scope::call_stack_scope(const char* label) {
  if (Tracker().construct != nullptr) platform::CallOut([&] { Tracker().construct(tracker_, label); });
}

// An error out of the tracker's destructor ends the process, as it would in the player's code.
call_stack_scope::~call_stack_scope() {
  if (Tracker().destroy != nullptr) platform::CallOut([&] { Tracker().destroy(tracker_); });
}

}  // namespace platform
