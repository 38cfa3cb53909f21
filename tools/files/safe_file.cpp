#include "files/safe_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <system_error>

#include "files/file_descriptor.h"
#include "files/hidden_file.h"
#include "process/signals.h"
#include "files/write_permission.h"

namespace files {
namespace {

// As many symbolic links as the kernel itself follows in one path.
constexpr int kMaxLinks = 40;

[[noreturn]] void fail(const std::string& path, const std::string& reason) {
  throw file_write_error("cannot write " + path + ": " + reason);
}

[[noreturn]] void fail_with(const std::string& path, int error) { fail(path, std::strerror(error)); }

std::string folder_of(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string name_of(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The text of the symbolic link at `path`; nothing when it cannot be read (errno says why).
std::optional<std::string> link_text(const std::string& path) {
  std::string text(256, '\0');
  for (;;) {
    const ssize_t length = ::readlink(path.c_str(), text.data(), text.size());
    if (length < 0) return std::nullopt;
    if (static_cast<std::size_t>(length) < text.size()) {
      text.resize(static_cast<std::size_t>(length));
      return text;
    }
    text.resize(text.size() * 2);
  }
}

// The path that `path` names once its last part is no longer a symbolic link. Only the last
// part needs following: the system resolves the folders on the way. A part that cannot be
// examined is returned as it is, for the writing step to report.
std::string followed_links(const std::string& path) {
  std::string current = path;
  for (int links = 0;; ++links) {
    struct stat info {};
    if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
    if (links == kMaxLinks) fail_with(path, ELOOP);
    const std::optional<std::string> target = link_text(current);
    if (!target) fail_with(path, errno);
    current = target->rfind('/', 0) == 0 ? *target : folder_of(current) + "/" + *target;
  }
}

// The permission bits that a file created the usual way gets.
mode_t ordinary_file_mode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return static_cast<mode_t>(0666 & ~mask);
}

// Writes all of `content` to `fd` from `offset` on; the errno of the first failure, or 0.
int write_all(int fd, std::string_view content, off_t offset = -1) {
  std::size_t written = 0;
  while (written < content.size()) {
    const char* from = content.data() + written;
    const std::size_t left = content.size() - written;
    const ssize_t step = offset < 0 ? ::write(fd, from, left)
                                    : ::pwrite(fd, from, left, offset + static_cast<off_t>(written));
    if (step < 0 && errno == EINTR) continue;
    if (step < 0) return errno;
    written += static_cast<std::size_t>(step);
  }
  return 0;
}

// Keeps the old file's owner and permission bits, or gives a new file the usual ones.
int take_over_ownership(int fd, const struct stat* old) {
  if (old == nullptr) return ::fchmod(fd, ordinary_file_mode()) == 0 ? 0 : errno;
  struct stat made {};
  if (::fstat(fd, &made) != 0) return errno;
  // Only root may give a file away; anyone else's file becomes theirs, as an editor's would.
  if ((made.st_uid != old->st_uid || made.st_gid != old->st_gid) && ::fchown(fd, old->st_uid, old->st_gid) != 0 &&
      errno != EPERM) {
    return errno;
  }
  // After the owner, which clears the set-user-ID and set-group-ID bits.
  return ::fchmod(fd, old->st_mode & 07777) == 0 ? 0 : errno;
}

void replace_atomically(int folder, const std::string& name, std::string_view content, const struct stat* old,
                        const std::string& shown_path, bool only_new = false) {
  std::optional<hidden_file> made;
  try {
    made.emplace(folder, name, ".", "");
  } catch (const std::system_error& error) {
    fail_with(shown_path, error.code().value());
  }
  hidden_file& temporary = *made;
  int error = take_over_ownership(temporary.fd(), old);
  if (error == 0) error = write_all(temporary.fd(), content);
  if (error == 0 && ::fsync(temporary.fd()) != 0) error = errno;
  const int close_error = temporary.close_now();
  if (error == 0) error = close_error;
  if (error == 0) error = only_new ? temporary.rename_to_new(name) : temporary.rename_over(name);
  if (error == EEXIST && only_new) fail(shown_path, "a file of that name appeared while it was written; left alone");
  if (error != 0) fail_with(shown_path, error);
  // The rename is only as lasting as the folder's own entry; a file system that cannot flush
  // a folder says EINVAL, and the file is in place either way.
  if (::fsync(folder) != 0 && errno != EINVAL) fail_with(shown_path, errno);
}

void rewrite_in_place(int folder, const std::string& name, std::string_view content, const struct stat& old,
                      const std::string& shown_path) {
  file_descriptor file(::openat(folder, name.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW));
  if (!file.is_open()) fail_with(shown_path, errno);
  struct stat opened {};
  if (::fstat(file.get(), &opened) != 0) fail_with(shown_path, errno);
  if (opened.st_dev != old.st_dev || opened.st_ino != old.st_ino) fail(shown_path, "it changed while being written");
  if (!content.empty()) {
    const int reserved = ::posix_fallocate(file.get(), 0, static_cast<off_t>(content.size()));
    if (reserved != 0 && reserved != EOPNOTSUPP && reserved != EINVAL) fail_with(shown_path, reserved);
  }
  int error = 0;
  {
    const process::held_signals held;  // the bytes change as a whole, or a signal waits for them
    error = write_all(file.get(), content, 0);
    if (error == 0 && ::ftruncate(file.get(), static_cast<off_t>(content.size())) != 0) error = errno;
  }
  if (error == 0 && ::fsync(file.get()) != 0) error = errno;
  const int close_error = file.close_now();
  if (error == 0) error = close_error;
  if (error != 0) fail_with(shown_path, error);
}

// `path` names a device or a FIFO: it is opened by that path, so that the system follows
// its links, /dev/stdout's to a pipe ("pipe:[…]", no path at all) included.
void write_through(const std::string& path, std::string_view content, const std::string& shown_path) {
  // Not blocking in open: a FIFO without a reader fails with ENXIO instead of waiting forever.
  file_descriptor file(::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK));
  if (!file.is_open()) {
    const int error = errno;
    if (error == ENXIO) fail(shown_path, "no process reads from it");
    fail_with(shown_path, error);
  }
  struct stat opened {};
  if (::fstat(file.get(), &opened) != 0) fail_with(shown_path, errno);
  if (!S_ISCHR(opened.st_mode) && !S_ISFIFO(opened.st_mode)) fail(shown_path, "it changed while being written");
  const int flags = ::fcntl(file.get(), F_GETFL);
  if (flags < 0 || ::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) fail_with(shown_path, errno);
  int error = write_all(file.get(), content);
  const int close_error = file.close_now();
  if (error == 0) error = close_error;
  if (error != 0) fail_with(shown_path, error);
}

// What is no regular file is written through or refused, never replaced.
void write_to_special(const std::string& path, mode_t mode, std::string_view content, const std::string& shown_path) {
  switch (mode & S_IFMT) {
    case S_IFCHR:
    case S_IFIFO:
      write_through(path, content, shown_path);
      return;
    case S_IFDIR:
      fail_with(shown_path, EISDIR);
    case S_IFSOCK:
      fail(shown_path, "it is a socket, not a file");
    case S_IFBLK:
      fail(shown_path, "it is a block device; a disk is not overwritten");
    default:
      fail(shown_path, "it changed while being written");
  }
}

// What stands at a name that is no regular file, for a refusal.
std::string what_stands(mode_t mode) {
  switch (mode & S_IFMT) {
    case S_IFLNK:
      return "it is a symbolic link; left alone";
    case S_IFDIR:
      return "it is a folder; left alone";
    case S_IFIFO:
      return "it is a FIFO; left alone";
    default:
      return "it is not a regular file; left alone";
  }
}

}  // namespace

void write_file_in_folder(int folder, const std::string& name, std::string_view content,
                          const std::string& shown_path) {
  struct stat existing {};
  if (::fstatat(folder, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno != ENOENT) fail_with(shown_path, errno);
    if (const int error = may_replace(folder, name.c_str()); error != 0) fail_with(shown_path, error);
    replace_atomically(folder, name, content, nullptr, shown_path, true);
    return;
  }
  if (!S_ISREG(existing.st_mode)) fail(shown_path, what_stands(existing.st_mode));
  if (const int error = may_replace(folder, name.c_str()); error != 0) fail_with(shown_path, error);
  replace_atomically(folder, name, content, &existing, shown_path);
}

void write_whole_file(const std::string& path, std::string_view content) {
  if (path.empty()) throw std::invalid_argument("no file name given");
  // Where the path leads, as the system follows it: a device or a FIFO is written through
  // the path itself, which may lead there by a link that names no path (/dev/stdout).
  struct stat final_target {};
  if (::stat(path.c_str(), &final_target) == 0 && !S_ISREG(final_target.st_mode)) {
    write_to_special(path, final_target.st_mode, content, path);
    return;
  }
  // A regular file, or none yet: replaced in the folder where it is, links followed.
  const std::string target = followed_links(path);
  const std::string name = name_of(target);
  if (name.empty() || name == "." || name == "..") fail_with(path, EISDIR);
  const file_descriptor folder(::open(folder_of(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder.is_open()) fail_with(path, errno);

  struct stat existing {};
  if (::fstatat(folder.get(), name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno != ENOENT) fail_with(path, errno);
    replace_atomically(folder.get(), name, content, nullptr, path);
  } else if (!S_ISREG(existing.st_mode)) {
    write_to_special(target, existing.st_mode, content, path);
  } else {
    if (::faccessat(folder.get(), name.c_str(), W_OK, AT_EACCESS) != 0) fail_with(path, errno);
    if (existing.st_nlink > 1) {
      rewrite_in_place(folder.get(), name, content, existing, path);
    } else {
      replace_atomically(folder.get(), name, content, &existing, path);
    }
  }
}

}  // namespace files
