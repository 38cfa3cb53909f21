/*
 * Decides whether the effective user may replace the entry `name` in the open directory `folder`,
 * returning 0 or an errno value. A missing entry counts as replaceable once the directory itself
 * is writable.
 */
#include "files/write_permission.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace files {
namespace {

// What the mode bits allow whoever passes every check: some write bit set.
int writable_by_mode(int folder, const char* name, int flags) {
  struct stat status {};
  if (::fstatat(folder, name, &status, flags) != 0) return errno;
  return (status.st_mode & 0222) != 0 ? 0 : EACCES;
}

}  // namespace

int may_replace(int folder, const char* name) {
  if (::faccessat(folder, ".", W_OK, AT_EACCESS) != 0) return errno;
  if (::faccessat(folder, name, W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0 && errno != ENOENT) return errno;
  // faccessat lets root write whatever the mode bits say, so for euid 0 some write bit must also
  // be set on the directory and on the entry.
  if (::geteuid() != 0) return 0;
  if (const int error = writable_by_mode(folder, ".", 0); error != 0) return error;
  const int error = writable_by_mode(folder, name, AT_SYMLINK_NOFOLLOW);
  return error == ENOENT ? 0 : error;
}

}  // namespace files
