#include "files/edited_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <system_error>
#include <stdexcept>

#include "files/file_descriptor.h"
#include "files/hidden_file.h"
#include "process/signals.h"

namespace files {
namespace {

[[noreturn]] void fail(const std::string& path, const std::string& what, int error) {
  throw std::runtime_error(path + ": " + what + ": " + std::strerror(error));
}

std::string resolved(const std::string& path) {
  char real[PATH_MAX];
  if (::realpath(path.c_str(), real) == nullptr) fail(path, "cannot find the file", errno);
  return real;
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

  // ".STEM.melodara-XXXXXX.EXT" for "STEM.EXT": of the same kind as the file for programs
  // that go by the extension.
  const std::size_t dot = name.rfind('.');
  const bool has_extension = dot != std::string::npos && dot != 0;
  std::optional<hidden_file> made;
  try {
    made.emplace(directory.get(), std::string_view(name).substr(0, has_extension ? dot : name.size()), ".melodara-",
                 has_extension ? std::string_view(name).substr(dot) : std::string_view());
  } catch (const std::system_error& error) {
    fail(path, "cannot make a copy beside it", error.code().value());
  }
  hidden_file& copy = *made;
  copy_bytes(original.get(), copy.fd(), path);
  edit(folder + "/" + copy.name());
  // Where the owner cannot be kept (not allowed to give files away), the copy stays ours.
  [[maybe_unused]] const int owner_kept = ::fchown(copy.fd(), status.st_uid, status.st_gid);
  // The mode only now: a read-only mode would have kept the edit from writing the copy, and
  // a change of owner clears the set-ID bits.
  if (::fchmod(copy.fd(), status.st_mode & 07777) != 0) fail(path, "cannot give the copy its mode", errno);
  if (::fsync(copy.fd()) != 0) fail(path, "cannot flush the copy to disk", errno);
  if (const int error = copy.close_now(); error != 0) fail(path, "cannot close the copy", error);
  if (const int error = copy.rename_over(name); error != 0) fail(path, "cannot put the copy in its place", error);
  // The rename is made durable; the file is already whole either way.
  ::fsync(directory.get());
}

}  // namespace files
