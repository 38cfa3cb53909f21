// The component's edge with the player and the panel. A table operation that can raise runs its
// body through TableOperation; a call of an object of the other side goes through CallOut.
// The rest of the component is plain C++ and catches nothing: errors pass to the panel
// unchanged, after the operation's destructors ran.
//
// Where the component's compiler speaks the player's C++ ABI, that is the language's own doing
// and both wrappers just run what they are given. Where it does not (player/msvc_abi.h),
// errors cannot cross as they are, so the boundary carries them across, and this is the only
// place that catches:
//  - TableOperation catches what its body raises and raises it again to the caller as MSVC
//    code would: as a C++ exception of the player's compiler, of the same class names, with the
//    same message, laid out as that compiler's std::exception;
//  - CallOut catches an MSVC C++ exception that the other side raises, lets it pass through the
//    component as an exception of this compiler, running the component's destructors on the
//    way, and the table operation raises that same exception, type and object, to its caller.
// Only the outermost table operation of a thread translates: when the component calls one of
// its own operations (its string class), errors stay this compiler's.
#pragma once

#include <cstdint>
#include <type_traits>

#include "player/msvc_abi.h"

namespace platform {

#if MELODARA_BRIDGES_MSVC_ABI

namespace boundary_detail {

// An exception on its way to the caller, as the MSVC run-time will see it.
struct pending_exception {
  std::uint32_t magic;     // the exception record's first argument
  const void* throw_info;  // its ThrowInfo
  void* held;              // the object, a copy the boundary keeps on the heap; null: in `own`
  void* own[3];            // an object of the component's: MSVC's std::exception layout
};

// True while the component's own code runs on this thread, outside its calls to the other side.
[[nodiscard]] bool InsideComponent() noexcept;
void SetInsideComponent(bool inside) noexcept;

// The exception being handled, described for RaiseToCaller; called in a catch block.
[[nodiscard]] pending_exception DescribeCurrentException() noexcept;

// Raises `exception` to the caller of the table operation whose frame holds it. Returns only
// into the handler of whoever catches it.
[[noreturn]] void RaiseToCaller(pending_exception& exception);

// Calls `invoke(context)` under a structured exception frame of its own: an MSVC C++ exception
// that leaves the call is caught there and raised again as an exception of this compiler.
void CallGuarded(void (*invoke)(void* context), void* context);

}  // namespace boundary_detail

template <typename Body>
auto TableOperation(Body&& body) -> decltype(body()) {
  if (boundary_detail::InsideComponent()) return body();
  boundary_detail::SetInsideComponent(true);
  boundary_detail::pending_exception failure;
  try {
    if constexpr (std::is_void_v<decltype(body())>) {
      body();
      boundary_detail::SetInsideComponent(false);
      return;
    } else {
      auto result = body();
      boundary_detail::SetInsideComponent(false);
      return result;
    }
  } catch (...) {
    failure = boundary_detail::DescribeCurrentException();
  }
  // Raised only now that this compiler has finished with its own exception.
  boundary_detail::SetInsideComponent(false);
  boundary_detail::RaiseToCaller(failure);
}

template <typename Call>
auto CallOut(Call&& call) -> decltype(call()) {
  using call_type = std::remove_reference_t<Call>;
  using result_type = decltype(call());
  if constexpr (std::is_void_v<result_type>) {
    boundary_detail::CallGuarded([](void* context) { (*static_cast<call_type*>(context))(); }, &call);
  } else {
    static_assert(std::is_trivially_copyable_v<result_type>, "tables return plain values");
    struct invocation {
      call_type* call;
      result_type result;
    };
    invocation state{&call, {}};
    boundary_detail::CallGuarded(
        [](void* context) {
          auto& running = *static_cast<invocation*>(context);
          running.result = (*running.call)();
        },
        &state);
    return state.result;
  }
}

#else

template <typename Body>
auto TableOperation(Body&& body) -> decltype(body()) {
  return body();
}

template <typename Call>
auto CallOut(Call&& call) -> decltype(call()) {
  return call();
}

#endif

}  // namespace platform
