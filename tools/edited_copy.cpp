#include "tools/edited_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <stdexcept>

#include "tools/file_descriptor.h"
#include "tools/signals.h"

namespace lookup {
namespace {

[[noreturn]] void fail(const std::string& path, const std::string& what, int error) {
  throw std::runtime_error(path + ": " + what + ": " + std::strerror(error));
}

std::string resolved(const std::string& path) {
  char real[PATH_MAX];
  if (::realpath(path.c_str(), real) == nullptr) fail(path, "cannot find the file", errno);
  return real;
}

// ".STEM.melodara-XXXXXX.EXT" for "STEM.EXT": hidden from music players' folder scans while it
// exists, and of the same kind as the file for programs that go by the extension.
std::string copy_name_for(const std::string& name) {
  static std::mt19937 random{std::random_device{}()};
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::uniform_int_distribution<std::size_t> pick(0, sizeof(kLetters) - 2);
  std::string tag;
  for (int i = 0; i < 6; ++i) tag += kLetters[pick(random)];
  const std::size_t dot = name.rfind('.');
  const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  const std::string extension = dot == std::string::npos || dot == 0 ? "" : name.substr(dot);
  std::string copy = "." + stem + ".melodara-" + tag + extension;
  // A name too long for the folder keeps its tail, which holds the tag and the extension.
  if (copy.size() > NAME_MAX) copy.erase(1, copy.size() - NAME_MAX);
  return copy;
}

void copy_bytes(int from, int to, const std::string& path) {
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = ::read(from, buffer, sizeof(buffer));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) fail(path, "cannot read it", errno);
    if (got == 0) return;
    for (ssize_t sent = 0; sent < got;) {
      const ssize_t step = ::write(to, buffer + sent, static_cast<std::size_t>(got - sent));
      if (step < 0 && errno == EINTR) continue;
      if (step < 0) fail(path, "cannot write the copy beside it", errno);
      sent += step;
    }
  }
}

}  // namespace

void replace_with_edited_copy(const std::string& path, const std::function<void(const std::string& copy)>& edit) {
  const std::string real = resolved(path);
  const std::size_t slash = real.rfind('/');
  const std::string folder = real.substr(0, slash == 0 ? 1 : slash);
  const std::string name = real.substr(slash + 1);

  const file_descriptor original(::open(real.c_str(), O_RDONLY | O_CLOEXEC));
  if (original.get() < 0) fail(path, "cannot open it", errno);
  struct stat status {};
  if (::fstat(original.get(), &status) != 0) fail(path, "cannot read its status", errno);
  if (!S_ISREG(status.st_mode)) throw std::runtime_error(path + ": not a regular file");
  // A file that its owner made read-only is left as it is, even where the folder would let
  // the copy take its place.
  if (::access(real.c_str(), W_OK) != 0) fail(path, "cannot change it", errno);
  const file_descriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (directory.get() < 0) fail(path, "cannot open its folder", errno);

  std::string copy_name;
  std::optional<removed_on_signal> removed_if_stopped;
  std::optional<file_descriptor> copy;
  {
    const held_signals held;  // no signal between registering the name and creating the file
    for (int attempt = 0; !copy; ++attempt) {
      copy_name = copy_name_for(name);
      removed_if_stopped.emplace(directory.get(), copy_name.c_str());
      const int fd = ::openat(directory.get(), copy_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      if (fd >= 0) {
        copy.emplace(fd);
      } else if (errno != EEXIST || attempt == 100) {
        fail(path, "cannot make a copy beside it", errno);
      }
    }
  }
  const std::string copy_path = folder + "/" + copy_name;
  try {
    copy_bytes(original.get(), copy->get(), path);
    edit(copy_path);
    // Where the owner cannot be kept (not allowed to give files away), the copy stays ours.
    [[maybe_unused]] const int owner_kept = ::fchown(copy->get(), status.st_uid, status.st_gid);
    // The mode only now: a read-only mode would have kept the edit from writing the copy, and
    // a change of owner clears the set-ID bits.
    if (::fchmod(copy->get(), status.st_mode & 07777) != 0) fail(path, "cannot give the copy its mode", errno);
    if (::fsync(copy->get()) != 0) fail(path, "cannot flush the copy to disk", errno);
    if (const int error = copy->close_now(); error != 0) fail(path, "cannot close the copy", error);
    if (::renameat(directory.get(), copy_name.c_str(), directory.get(), name.c_str()) != 0) {
      fail(path, "cannot put the copy in its place", errno);
    }
  } catch (...) {
    ::unlinkat(directory.get(), copy_name.c_str(), 0);
    throw;
  }
  // The rename is made durable; the file is already whole either way.
  ::fsync(directory.get());
}

}  // namespace lookup
