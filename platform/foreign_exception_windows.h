// An MSVC C++ exception of the other side on its way through the component. Its object cannot
// stay where the thrower made it, in a frame that the component's own unwinding reuses, so the
// boundary keeps a copy on the heap, made and destroyed by the functions that its ThrowInfo
// names, until the table operation raises it again from a frame of its own.
#pragma once

#include <windows.h>

#include <cstdint>

#include "platform/boundary.h"
#include "platform/msvc_exception_data.h"

namespace platform::msvc {

// The exception of this compiler that carries it from the call out to the table operation. It
// derives from no standard class: nothing but the boundary is to take it for an error of its own.
class foreign_exception {
 public:
  // Takes over `held`, a copy on the process heap of an object of the class `info` describes.
  foreign_exception(std::uint32_t magic, const throw_info& info, void* held) noexcept
      : magic_(magic), info_(&info), held_(held) {}
  // Copies the object: this compiler requires the thrown class to be copyable.
  foreign_exception(const foreign_exception& other);
  foreign_exception& operator=(const foreign_exception&) = delete;
  ~foreign_exception();

  // Hands the copy to the table operation, which raises it.
  [[nodiscard]] boundary_detail::pending_exception release() noexcept;

 private:
  std::uint32_t magic_;
  const throw_info* info_;
  void* held_;
};

// The MSVC C++ exception that `record` raises; for a rethrow (`throw;`), the exception that is
// raised again. Null for any other exception.
[[nodiscard]] const EXCEPTION_RECORD* RaisedCxxException(const EXCEPTION_RECORD& record) noexcept;

// A copy on the process heap of the object that the MSVC C++ exception `raised` carries; null
// where there is no memory for it.
[[nodiscard]] void* CopyToHeap(const EXCEPTION_RECORD& raised);

// Whether the object of `raised` is the catcher's to destroy: false while a catch block of its
// run-time still handles it, as with a rethrow. Asked before the frames are unwound.
[[nodiscard]] bool ToBeDestroyed(const EXCEPTION_RECORD& raised) noexcept;

// Destroys the object of `raised` where it lies, as a catch block does at its end.
void DestroyInPlace(const EXCEPTION_RECORD& raised);

// Copies `held` to `destination` (room for the object, suitably aligned), then destroys and
// frees `held`.
void MoveFromHeap(const throw_info& info, void* held, void* destination);

// The room that an object of the class `info` describes takes.
[[nodiscard]] std::size_t ObjectSize(const throw_info& info) noexcept;

}  // namespace platform::msvc
