// The boundary where the component's compiler is MinGW's i686 GCC and the other side is 32-bit
// MSVC code. The two meet on the thread's chain of structured exception frames (fs:[0]), which
// MSVC code uses for its C++ exceptions and this compiler's code does not use at all: its
// exceptions unwind by DWARF tables, which MSVC's unwinding skips.
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <exception>

#include "platform/boundary.h"
#include "platform/exception_chain_windows.h"
#include "platform/foreign_exception_windows.h"
#include "platform/msvc_exception_data.h"
#include "platform/own_exception_windows.h"

namespace platform::boundary_detail {
namespace {

// Whether the component's code runs on a thread: an entry of the thread's own storage.
class thread_flag {
 public:
  thread_flag() noexcept : slot_(::TlsAlloc()) {}
  ~thread_flag() {
    if (slot_ != TLS_OUT_OF_INDEXES) ::TlsFree(slot_);
  }
  thread_flag(const thread_flag&) = delete;
  thread_flag& operator=(const thread_flag&) = delete;

  bool get() const noexcept {
    // TlsGetValue clears the thread's last error; the caller's stays as it was.
    const DWORD last_error = ::GetLastError();
    const bool set = ::TlsGetValue(slot_) != nullptr;
    ::SetLastError(last_error);
    return set;
  }
  void set(bool value) const noexcept {
    ::TlsSetValue(slot_, value ? reinterpret_cast<void*>(std::uintptr_t{1}) : nullptr);
  }

 private:
  DWORD slot_;
};

const thread_flag g_inside_component;

// A frame on the thread's chain that catches MSVC C++ exceptions leaving a call to the other
// side. The registration comes first: the system hands its address to the handler.
struct guard_frame {
  EXCEPTION_REGISTRATION_RECORD registration;
  void* resume[5];  // __builtin_setjmp's buffer
  DWORD magic;
  const msvc::throw_info* info;
  void* held;
};

// The frame's place on the chain and the thread's flag, for the time of the call: left on every
// way out, the one from GuardHandler included.
class guard_scope {
 public:
  explicit guard_scope(guard_frame& frame) noexcept
      : frame_(frame), was_inside_(g_inside_component.get()) {
    frame_.registration.Next = ExceptionChainHead();
    SetExceptionChainHead(&frame_.registration);
    g_inside_component.set(false);
  }
  ~guard_scope() {
    g_inside_component.set(was_inside_);
    SetExceptionChainHead(frame_.registration.Next);
  }
  guard_scope(const guard_scope&) = delete;
  guard_scope& operator=(const guard_scope&) = delete;

 private:
  guard_frame& frame_;
  bool was_inside_;
};

// Catches an MSVC C++ exception as a catch block of MSVC code would: it copies the object, has
// the frames between the throw and this one unwound (MSVC code runs its destructors), destroys
// the object where it lies unless a catch block still handles it, and resumes the guarded call,
// which raises the copy as an exception of this compiler. Anything else goes on its way.
EXCEPTION_DISPOSITION NTAPI GuardHandler(EXCEPTION_RECORD* record, void* registration, CONTEXT*, void*) {
  if ((record->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND)) != 0) return ExceptionContinueSearch;
  const EXCEPTION_RECORD* raised = msvc::RaisedCxxException(*record);
  if (raised == nullptr) return ExceptionContinueSearch;
  auto& frame = *static_cast<guard_frame*>(registration);
  frame.held = msvc::CopyToHeap(*raised);
  // Without memory for the copy the exception passes as before: nothing worse than that.
  if (frame.held == nullptr) return ExceptionContinueSearch;
  frame.magic = static_cast<DWORD>(raised->ExceptionInformation[0]);
  frame.info = reinterpret_cast<const msvc::throw_info*>(raised->ExceptionInformation[2]);
  const bool ours_to_destroy = msvc::ToBeDestroyed(*raised);
  // The thrower's object stays in place while the frames above this one unwind: the handler
  // runs on top of them, below the stack they use.
  const EXCEPTION_RECORD raised_copy = *raised;
  ::RtlUnwind(registration, nullptr, record, nullptr);
  if (ours_to_destroy) msvc::DestroyInPlace(raised_copy);
  __builtin_longjmp(frame.resume, 1);
}

}  // namespace

bool InsideComponent() noexcept { return g_inside_component.get(); }

void SetInsideComponent(bool inside) noexcept { g_inside_component.set(inside); }

pending_exception DescribeCurrentException() noexcept {
  try {
    throw;
  } catch (msvc::foreign_exception& foreign) {
    return foreign.release();
  } catch (const std::exception& error) {
    return msvc::DescribeOwnException(&error);
  } catch (...) {
    return msvc::DescribeOwnException(nullptr);
  }
}

void RaiseToCaller(pending_exception& exception) {
  void* object = exception.own;
  if (exception.held != nullptr) {
    // The object's last place: this frame stays as it is until the catcher is done with it.
    const auto& info = *static_cast<const msvc::throw_info*>(exception.throw_info);
    object = __builtin_alloca_with_align(msvc::ObjectSize(info), 8 * alignof(std::max_align_t));
    msvc::MoveFromHeap(info, exception.held, object);
    exception.held = nullptr;
  }
  const ULONG_PTR arguments[msvc::kArgumentCount] = {exception.magic, reinterpret_cast<ULONG_PTR>(object),
                                                      reinterpret_cast<ULONG_PTR>(exception.throw_info)};
  ::RaiseException(msvc::kCxxExceptionCode, EXCEPTION_NONCONTINUABLE, msvc::kArgumentCount, arguments);
  // A non-continuable exception does not come back: it is caught or it ends the process.
  std::abort();
}

void CallGuarded(void (*invoke)(void* context), void* context) {
  guard_frame frame{};
  frame.registration.Handler = GuardHandler;
  const guard_scope scope(frame);
  // __builtin_longjmp brings back the frame and stack pointers alone. Every other register that
  // the callers keep is saved by this frame, which restores them on its way out, also when its
  // unwinding does so for the exception below.
  __asm__ volatile("" : : : "ebx", "esi", "edi", "memory");
  if (__builtin_setjmp(frame.resume) != 0) throw msvc::foreign_exception(frame.magic, *frame.info, frame.held);
  invoke(context);
}

}  // namespace platform::boundary_detail
