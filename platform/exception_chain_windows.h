// The thread's chain of structured exception frames, which the thread block's first word
// (fs:[0]) heads on 32-bit Windows. Read and written here directly: MSVC code links its frames
// in the same way.
#pragma once

#include <windows.h>

namespace platform {

inline EXCEPTION_REGISTRATION_RECORD* ExceptionChainHead() noexcept {
  EXCEPTION_REGISTRATION_RECORD* head;
  __asm__ volatile("movl %%fs:0, %0" : "=r"(head));
  return head;
}

inline void SetExceptionChainHead(EXCEPTION_REGISTRATION_RECORD* head) noexcept {
  __asm__ volatile("movl %0, %%fs:0" : : "r"(head) : "memory");
}

// What ends the chain.
inline EXCEPTION_REGISTRATION_RECORD* ExceptionChainEnd() noexcept {
  return reinterpret_cast<EXCEPTION_REGISTRATION_RECORD*>(~ULONG_PTR{0});
}

}  // namespace platform
