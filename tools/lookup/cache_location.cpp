/*
 * Chooses the page cache file and opens it. chosen_cache_file gives none for --no-cache, the named
 * file for --cache, and otherwise the default under XDG_CACHE_HOME or HOME. open_chosen_cache
 * makes the default file's directory first, and cache_age_of turns the day count into seconds.
 */
#include "lookup/cache_location.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace lookup {
namespace {

constexpr char kCacheFileName[] = "pages.sqlite";

std::string variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

}  // namespace

std::string default_cache_file() {
  const std::string xdg = variable("XDG_CACHE_HOME");
  // A relative XDG_CACHE_HOME is passed over in favour of HOME. If HOME is empty as well, the
  // function raises.
  if (!xdg.empty() && xdg.front() == '/') return xdg + "/melodara/" + kCacheFileName;
  const std::string home = variable("HOME");
  if (!home.empty()) return home + "/.cache/melodara/" + kCacheFileName;
  throw std::runtime_error(
      "no place for the page cache: neither XDG_CACHE_HOME nor HOME is set (name a file with --cache FILE, "
      "or fetch without one with --no-cache)");
}

std::optional<std::string> chosen_cache_file(const site_options& chosen) {
  if (chosen.no_cache) return std::nullopt;
  if (chosen.cache_file) return *chosen.cache_file;
  return default_cache_file();
}

std::unique_ptr<host::page_cache> open_chosen_cache(const site_options& chosen) {
  const std::optional<std::string> file = chosen_cache_file(chosen);
  if (!file) return nullptr;
  if (!chosen.cache_file) {
    // The user's cache directory is ours to fill; a file named on the command line is
    // expected to be where the user said, in a directory that is there.
    const std::filesystem::path directory = std::filesystem::path(*file).parent_path();
    std::error_code failed;
    // create_directories also succeeds when the directory is already there, so only a real failure
    // reaches the throw.
    std::filesystem::create_directories(directory, failed);
    if (failed)
      throw host::page_cache_error("page cache " + *file + ": cannot make " + directory.string() + ": " +
                                   failed.message());
  }
  return std::make_unique<host::page_cache>(*file);
}

std::chrono::seconds cache_age_of(const site_options& chosen) {
  // 86400 seconds a day, rounded to the nearest second: 1.5 days gives 129600 seconds.
  return std::chrono::seconds(std::llround(chosen.cache_days * 86400));
}

}  // namespace lookup
