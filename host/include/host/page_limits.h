// The limits that every source of pages holds a page to, over HTTP or from a folder.
#pragma once

#include <cstddef>

namespace host {

// A page beyond this many bytes is refused: the component copies a page and works on it in
// memory, and no page of the site comes near this.
inline constexpr std::size_t kMaxPageBytes = std::size_t{64} * 1024 * 1024;

}  // namespace host
