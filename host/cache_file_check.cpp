#include "host/cache_file_check.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <memory>
#include <system_error>

#include "host/cache_failure_text.h"

namespace host {
namespace {

// Less room than this and the next page, with its share of the write-ahead log, does not fit.
constexpr std::uintmax_t kLeastFreeBytes = 64 * 1024;

std::string system_words(int error) { return std::generic_category().message(error); }

// Why this process cannot write `path`, or empty. A path whose owner has no write permission
// counts as read-only even for root, who could write it: a server that runs as another user
// could not.
std::string unwritable(const std::string& path, const struct stat& status) {
  if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) return system_words(errno);
  if ((status.st_mode & S_IWUSR) == 0) return "read-only for its owner too";
  return {};
}

// What SQLite's quick check says of `file`, opened read-only: empty when it is sound or cannot
// be read for another reason (which the checks before have named).
std::string damage_of(const std::string& file) {
  sqlite3* opened = nullptr;
  const int result = sqlite3_open_v2(file.c_str(), &opened, SQLITE_OPEN_READONLY, nullptr);
  const std::unique_ptr<sqlite3, int (*)(sqlite3*)> db(opened, sqlite3_close);
  if (result != SQLITE_OK) return {};
  sqlite3_busy_timeout(opened, 10'000);
  std::string verdict;
  const int checked = sqlite3_exec(
      opened, "PRAGMA quick_check(1)",
      [](void* into, int, char** values, char**) {
        *static_cast<std::string*>(into) = values[0] != nullptr ? values[0] : "";
        return 0;
      },
      &verdict, nullptr);
  const int code = sqlite3_errcode(opened) & 0xff;
  // Not SQLITE_NOTADB: that is as likely another program's file, which `cache clear` leaves alone.
  if (checked != SQLITE_OK) return code == SQLITE_CORRUPT ? sqlite3_errmsg(opened) : "";
  return verdict == "ok" ? "" : verdict;
}

}  // namespace

std::vector<std::string> cache_file_problems(const std::string& file) {
  std::vector<std::string> problems;
  const std::string folder = cache_folder_of(file);
  struct stat status {};
  if (::stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
    problems.push_back("the folder " + folder + " is not there (make it, or name another file with --cache)");
    return problems;
  }
  // SQLite makes the -wal and -shm files beside the cache, even when the cache itself is there.
  if (const std::string why = unwritable(folder, status); !why.empty()) {
    problems.push_back("the folder " + folder + " cannot be written (" + why +
                       "): let the user that runs melodara write to it");
  }
  bool exists = false;
  for (const char* part : {"", "-wal", "-shm"}) {
    const std::string path = file + part;
    if (::stat(path.c_str(), &status) != 0) continue;
    exists = exists || *part == '\0';
    if (const std::string why = unwritable(path, status); !why.empty()) {
      problems.push_back("the file " + path + " cannot be written (" + why +
                         "): let the user that runs melodara write to it");
    }
  }
  struct statvfs room {};
  if (::statvfs(folder.c_str(), &room) == 0 &&
      static_cast<std::uintmax_t>(room.f_bavail) * room.f_frsize < kLeastFreeBytes) {
    problems.push_back("no space left on the file system of " + folder + " (" +
                       std::to_string(static_cast<std::uintmax_t>(room.f_bavail) * room.f_frsize) +
                       " bytes free): free some space there");
  }
  if (exists) {
    if (const std::string damage = damage_of(file); !damage.empty()) {
      problems.push_back("the file is damaged (" + damage +
                         "): run `melodara cache clear` to set it aside and start a new cache");
    }
  }
  return problems;
}

}  // namespace host
