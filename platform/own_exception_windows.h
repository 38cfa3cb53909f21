// The component's own errors as the player's compiler would raise them: objects laid out as
// MSVC's std::exception (table pointer, text pointer, free flag; table slot 0 the deleting
// destructor, slot 1 `what`), named in catch clauses by the MSVC names of the C++ classes that
// the component raised, most derived first, down to std::exception.
#pragma once

#include <exception>

#include "platform/boundary.h"

namespace platform::msvc {

// `error` as an MSVC exception, its text copied to the heap of the run-time that will catch it.
// Null stands for an exception of no standard class: a plain std::exception without a text.
[[nodiscard]] boundary_detail::pending_exception DescribeOwnException(const std::exception* error) noexcept;

}  // namespace platform::msvc
