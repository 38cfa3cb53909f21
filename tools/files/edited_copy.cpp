#include "files/edited_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <vector>

#include "files/file_descriptor.h"
#include "files/hidden_file.h"
#include "files/write_permission.h"

namespace files {
namespace {

[[noreturn]] void fail(const std::string& what, int error) {
  throw std::runtime_error(what + ": " + std::strerror(error));
}

void copy_bytes(int from, int to) {
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = ::read(from, buffer, sizeof(buffer));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) fail("cannot read it", errno);
    if (got == 0) return;
    for (ssize_t sent = 0; sent < got;) {
      const ssize_t step = ::write(to, buffer + sent, static_cast<std::size_t>(got - sent));
      if (step < 0 && errno == EINTR) continue;
      if (step < 0) fail("cannot write the copy beside it", errno);
      sent += step;
    }
  }
}

// The value of each extended attribute, ACLs (system.posix_acl_*) among them. A file system
// without them, or a name space that only root may set (trusted.*), is passed over.
void copy_extended_attributes(int from, int to) {
  std::vector<char> names(1024);
  ssize_t length;
  while ((length = ::flistxattr(from, names.data(), names.size())) < 0 && errno == ERANGE) {
    names.resize(names.size() * 4);
  }
  if (length < 0) {
    if (errno == ENOTSUP) return;
    fail("cannot read its extended attributes", errno);
  }
  for (std::size_t at = 0; at < static_cast<std::size_t>(length);) {
    const char* name = names.data() + at;
    at += std::strlen(name) + 1;
    std::vector<char> value(256);
    ssize_t size;
    while ((size = ::fgetxattr(from, name, value.data(), value.size())) < 0 && errno == ERANGE) {
      value.resize(value.size() * 4);
    }
    if (size < 0) fail(std::string("cannot read its extended attribute ") + name, errno);
    if (::fsetxattr(to, name, value.data(), static_cast<std::size_t>(size), 0) != 0 &&
        !(errno == EPERM && std::string_view(name).rfind("trusted.", 0) == 0)) {
      fail(std::string("cannot give the copy its extended attribute ") + name, errno);
    }
  }
}

// What tells that another program changed or replaced the file meanwhile.
bool same_file_as_before(const struct stat& before, const struct stat& now) {
  return before.st_dev == now.st_dev && before.st_ino == now.st_ino && before.st_size == now.st_size &&
         before.st_mtim.tv_sec == now.st_mtim.tv_sec && before.st_mtim.tv_nsec == now.st_mtim.tv_nsec &&
         before.st_ctim.tv_sec == now.st_ctim.tv_sec && before.st_ctim.tv_nsec == now.st_ctim.tv_nsec;
}

}  // namespace

void replace_with_edited_copy(int folder, const std::string& name, const std::function<void(int copy)>& edit) {
  const file_descriptor original(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!original.is_open()) {
    if (errno == ELOOP) throw std::runtime_error("it is a symbolic link; left alone");
    fail("cannot open it", errno);
  }
  struct stat status {};
  if (::fstat(original.get(), &status) != 0) fail("cannot read its status", errno);
  if (!S_ISREG(status.st_mode)) throw std::runtime_error("it is not a regular file; left alone");
  if (const int error = may_replace(folder, name.c_str()); error != 0) fail("cannot change it", error);

  // ".STEM.melodara-XXXXXX.EXT" for "STEM.EXT": of the same kind as the file for programs
  // that go by the extension.
  const std::size_t dot = name.rfind('.');
  const bool has_extension = dot != std::string::npos && dot != 0;
  std::optional<hidden_file> made;
  try {
    made.emplace(folder, std::string_view(name).substr(0, has_extension ? dot : name.size()), ".melodara-",
                 has_extension ? std::string_view(name).substr(dot) : std::string_view());
  } catch (const std::system_error& error) {
    fail("cannot make a copy beside it", error.code().value());
  }
  hidden_file& copy = *made;
  copy_bytes(original.get(), copy.fd());
  edit(copy.fd());
  // Where the owner cannot be kept (not allowed to give files away), the copy stays ours.
  [[maybe_unused]] const int owner_kept = ::fchown(copy.fd(), status.st_uid, status.st_gid);
  // The mode only now: a read-only mode would have kept the edit from writing the copy, and
  // a change of owner clears the set-ID bits. The ACLs after the mode, which they refine.
  if (::fchmod(copy.fd(), status.st_mode & 07777) != 0) fail("cannot give the copy its mode", errno);
  copy_extended_attributes(original.get(), copy.fd());
  if (::fsync(copy.fd()) != 0) fail("cannot flush the copy to disk", errno);
  if (const int error = copy.close_now(); error != 0) fail("cannot close the copy", error);
  // Another program's change made meanwhile would be lost under the copy.
  struct stat now {};
  struct stat named {};
  if (::fstat(original.get(), &now) != 0 || ::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
      !same_file_as_before(status, now) || !same_file_as_before(status, named)) {
    throw std::runtime_error("it changed while its copy was made; left as it is");
  }
  if (const int error = copy.rename_over(name); error != 0) fail("cannot put the copy in its place", error);
  // The rename is made durable; the file is already whole either way.
  ::fsync(folder);
}

}  // namespace files
