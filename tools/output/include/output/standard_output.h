// Standard output with every write checked: a full disk, a closed stream or a reader that went
// away is an error of the command, not a silent success.
#pragma once

#include <stdexcept>
#include <string_view>

namespace output {

// "cannot write standard output: No space left on device"
class output_error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Puts /dev/null in the place of a standard stream that the caller closed (`>&-`), so that no
// file or connection that the command opens later takes its number and receives what was
// meant for the stream. Standard output is opened for reading only, so that every write to
// it still fails, with EBADF, as it would have. Call first in main.
void keep_standard_streams_open();

// Writes all of `text` to standard output, unbuffered. Raises output_error with the system's
// reason. A reader that went away (EPIPE) ends the process by SIGPIPE, quietly, unless the
// caller ignores SIGPIPE; then it is an output_error too.
void write_standard_output(std::string_view text);

}  // namespace output
