#include "output/standard_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace output {

void keep_standard_streams_open() {
  for (const int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (::fcntl(stream, F_GETFD) >= 0 || errno != EBADF) continue;
    // open() takes the lowest free number: the closed stream's, as the lower ones are open.
    const int opened = ::open("/dev/null", stream == STDERR_FILENO ? O_WRONLY : O_RDONLY);
    if (opened >= 0 && opened != stream) ::close(opened);
  }
}

void write_standard_output(std::string_view text) {
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t step = ::write(STDOUT_FILENO, text.data() + written, text.size() - written);
    if (step < 0 && errno == EINTR) continue;
    if (step < 0) throw output_error(std::string("cannot write standard output: ") + std::strerror(errno));
    written += static_cast<std::size_t>(step);
  }
}

}  // namespace output
