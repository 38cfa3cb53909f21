// A stand-in for a command in the middle of writing a file, for the signal tests: it installs
// the tool's handlers, creates FOLDER/NAME as a registered temporary file (the way the safe
// writer does), prints "ready" and waits to be stopped; after 20 s it ends by itself with 0.
//
//   signal_probe FOLDER NAME
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>

#include "process/signals.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  process::install_signal_handlers();
  const int folder = ::open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return 2;
  std::optional<process::removed_on_signal> registration;
  {
    const process::held_signals held;
    registration.emplace(folder, argv[2]);
    if (::openat(folder, argv[2], O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600) < 0) return 2;
  }
  std::puts("ready");
  std::fflush(stdout);
  std::this_thread::sleep_for(std::chrono::seconds(20));
  return 0;
}
