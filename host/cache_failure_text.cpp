#include "host/cache_failure_text.h"

#include <sqlite3.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace host {
namespace {

bool out_of_space(int system_error) { return system_error == ENOSPC || system_error == EDQUOT; }

}  // namespace

std::string cache_folder_of(const std::string& file) {
  const std::string folder = std::filesystem::path(file).parent_path().string();
  return folder.empty() ? "." : folder;
}

std::string cache_failure_text(int code, const std::string& sqlite_words, int system_error, const std::string& file) {
  const std::string folder = cache_folder_of(file);
  const std::string system_words = system_error != 0 ? std::generic_category().message(system_error) : "";
  const std::string free_space = ": free some space on the file system of " + folder;
  switch (code & 0xff) {
    case SQLITE_CORRUPT:
      return sqlite_words + " (run `melodara cache clear` to set the damaged file aside and start a new cache)";
    case SQLITE_CANTOPEN:
      if (system_error == 0) break;
      if (system_error == ENOENT) {
        return "cannot open or make it in the folder " + folder + ": " + system_words +
               " (make the folder, or name another file with --cache)";
      }
      if (system_error == EACCES || system_error == EPERM || system_error == EROFS) {
        return "cannot open or make it in the folder " + folder + ": " + system_words +
               " (let the user that runs melodara write to the folder and the file, or name another file with --cache)";
      }
      return "cannot open or make it in the folder " + folder + ": " + system_words;
    case SQLITE_READONLY:
      if (code == SQLITE_READONLY_DBMOVED) {
        return "the file was deleted or replaced while in use (" + sqlite_words + "); it is made again as it is next opened";
      }
      return "the file cannot be written (" + sqlite_words + "): let the user that runs melodara write to " + file +
             " and its folder " + folder;
    case SQLITE_FULL:
      return "no space left to keep pages (" + sqlite_words + ")" + free_space;
    case SQLITE_IOERR:
      if (out_of_space(system_error)) return "no space left to keep pages (" + system_words + ")" + free_space;
      if (system_error != 0) return sqlite_words + ": " + system_words;
      break;
    default:
      break;
  }
  return sqlite_words;
}

}  // namespace host
