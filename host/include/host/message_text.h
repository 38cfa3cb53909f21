// Pieces of error messages: texts from pages and servers cut to a readable length, and
// durations as a person writes them.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace host {

// The most bytes of one address, name or path that a message repeats.
inline constexpr std::size_t kMessagePieceBytes = 200;

// `text` as a message repeats it: whole up to `bytes` bytes; longer, its first bytes (cut
// at the start of a UTF-8 sequence) and "… (N bytes)", so that a 100 kB address from a page
// cannot flood a terminal or a log.
//
//   shortened("https://www.melodara.com/x") == "https://www.melodara.com/x"
//   shortened(std::string(300, 'a'), 4) == "aaaa… (300 bytes)"
[[nodiscard]] std::string shortened(std::string_view text, std::size_t bytes = kMessagePieceBytes);

// A duration in seconds, with only the decimals it needs.
//
//   seconds_text(std::chrono::milliseconds(30000)) == "30 s"
//   seconds_text(std::chrono::milliseconds(2500)) == "2.5 s"
//   seconds_text(std::chrono::milliseconds(1)) == "0.001 s"
[[nodiscard]] std::string seconds_text(std::chrono::milliseconds duration);

}  // namespace host
