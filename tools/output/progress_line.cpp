#include "output/progress_line.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <string_view>

#include "host/site_address.h"
#include "output/display_width.h"
#include "output/terminal_text.h"

namespace output {
namespace {

// Redrawing for every chunk of a fast download would cost more than the download itself.
constexpr std::chrono::milliseconds kRedrawPause{100};

// Back to the line's start and wipe it.
constexpr char kWipe[] = "\r\033[K";


std::size_t terminal_columns(std::FILE* terminal) {
  winsize size{};
  if (::ioctl(::fileno(terminal), TIOCGWINSZ, &size) == 0 && size.ws_col > 1) return size.ws_col - 1u;
  return 79;
}

}  // namespace

progress_line::progress_line(std::FILE* terminal) : terminal_(terminal) {}

void progress_line::page_started(const std::string& address) {
  // Which page it is, without the host that every page shares.
  page_ = escaped_for_terminal(host::page_of(address).value_or(address), line_breaks::escape);
  bytes_ = 0;
  draw();
}

void progress_line::page_received(std::size_t bytes) {
  bytes_ = bytes;
  if (std::chrono::steady_clock::now() - drawn_at_ >= kRedrawPause) draw();
}

void progress_line::page_finished() {
  std::fputs(kWipe, terminal_);
  std::fflush(terminal_);
}

void progress_line::draw() {
  const std::string status = "downloading " + page_ + "  " + short_size(bytes_);
  std::fputs(kWipe, terminal_);
  // Cut to the terminal's width: a line that wrapped could not be wiped by returning to its start.
  const std::string_view fitted = fitting_start(status, terminal_columns(terminal_));
  std::fwrite(fitted.data(), 1, fitted.size(), terminal_);
  std::fflush(terminal_);
  drawn_at_ = std::chrono::steady_clock::now();
}

std::string short_size(std::size_t bytes) {
  if (bytes < 1024) return std::to_string(bytes) + " B";
  char text[32];
  const double kilobytes = static_cast<double>(bytes) / 1024;
  if (kilobytes < 1024) {
    std::snprintf(text, sizeof(text), "%.1f kB", kilobytes);
  } else {
    std::snprintf(text, sizeof(text), "%.1f MB", kilobytes / 1024);
  }
  return text;
}

}  // namespace output
