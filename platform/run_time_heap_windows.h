// Whose heap a text handed to the MSVC side lives on. A std::exception of MSVC frees its text
// with the C run-time that its code was built against, and the run-times in one process need
// not share a heap (Wine's ucrtbase.dll and msvcrt.dll each keep their own). So a text goes to
// the catcher's run-time: the one that the module catching it imports.
#pragma once

#include <cstddef>

namespace platform::msvc {

enum class run_time : unsigned char {
  process_heap,  // a run-time linked into its module; the static UCRT allocates from it
  ucrtbase,      // the universal C run-time: vcruntime140.dll, ucrtbase.dll, api-ms-win-crt-*
  msvcrt,        // the system's msvcrt.dll
};
inline constexpr std::size_t kRunTimeCount = 3;

struct heap_functions {
  void*(__cdecl* allocate)(std::size_t size);
  void(__cdecl* release)(void* block);
};

// The run-time of the module that will catch an exception raised now: the nearest caller on the
// thread's chain of structured exception frames that is not the component. The process heap
// where that is unknown or is a module of its own run-time.
[[nodiscard]] run_time CatcherRunTime() noexcept;

// The run-time's malloc and free, also when asked again later for the same run-time.
[[nodiscard]] heap_functions HeapOf(run_time owner) noexcept;

}  // namespace platform::msvc
