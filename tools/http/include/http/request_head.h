// A request's line and headers as they came off the wire, checked before the HTTP parser sees
// them, for what RFC 9112 asks a server to refuse and a lenient parser would let through: a
// request that two parties could read as different requests (smuggling) is refused whole.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace http {

// The most bytes of a request's line and headers, the blank line included.
constexpr std::size_t kMostHeadBytes = 8192;

// Where the head in `received` ends (the offset just past its blank line), when it is all
// there. A bare LF ends lines as well, so that such a head is seen whole and refused.
[[nodiscard]] std::optional<std::size_t> head_end(std::string_view received);

// Why a whole head must be refused with 400, or nothing when it may go to the parser:
//   - a folded header line (obs-fold), a blank or tab before a header's colon, a header line
//     without a colon;
//   - a NUL, a CR not followed by LF, or another control character but the tab in a value;
//   - no Host in HTTP/1.1, or more than one Host;
//   - Content-Length given twice with different values, or not a number;
//   - Transfer-Encoding on a GET or HEAD, or Transfer-Encoding beside Content-Length.
// The message names the fault, for the answer.
[[nodiscard]] std::optional<std::string_view> head_refusal(std::string_view head);

// The status for a head that outgrew kMostHeadBytes: 414 while the request line itself is
// not whole, 431 once it is.
[[nodiscard]] int oversized_head_status(std::string_view received);

}  // namespace http
