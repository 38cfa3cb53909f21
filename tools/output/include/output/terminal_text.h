// Text from pages and servers as a terminal may show it: bytes that a terminal would act on
// (move the cursor, clear the screen, set the window title, write the clipboard, overwrite
// a line) are shown as escapes instead. Only what goes to a terminal, and messages, is
// escaped; JSON and files keep every byte.
#pragma once

#include <string>
#include <string_view>

namespace output {

enum class line_breaks {
  keep,    // LF, CR LF and tab pass: lyrics keep their lines
  escape,  // they are escaped too: a table cell or a message stays on its line
};

// `text` with every control character escaped: C0 bytes as \t, \n, \r or \xNN (ESC is
// \x1b), DEL as \x7f, the C1 controls U+0080 to U+009F as \u0080 to \u009f, and bytes that
// are no part of a valid UTF-8 sequence as \xNN (a terminal could read 0x9B as a C1
// control). A CR that ends a line before its LF passes with `keep`; a bare one never does.
// Other text, accented letters included, passes unchanged.
//
//   escaped_for_terminal("a\x1b]0;x\x07b") == "a\\x1b]0;x\\x07b"
//   escaped_for_terminal("line\r\nnext\rover", line_breaks::keep) == "line\r\nnext\\rover"
[[nodiscard]] std::string escaped_for_terminal(std::string_view text, line_breaks breaks = line_breaks::keep);

// `text` as one line of a message: runs of line breaks become one space, other control
// characters are escaped.
//
//   message_line("bad\r\nvalue\x1b[2J") == "bad value\\x1b[2J"
[[nodiscard]] std::string message_line(std::string_view text);

}  // namespace output
