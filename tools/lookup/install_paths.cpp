#include "lookup/install_paths.h"

#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace lookup {
namespace {

constexpr char kModuleName[] = "foo_lyricsource_melodara.so";

// The directory that holds the running executable, with a trailing slash; empty when the
// system does not tell.
std::string own_directory() {
  char path[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof(path) - 1);
  if (length <= 0) return {};
  const std::string executable(path, static_cast<std::size_t>(length));
  return executable.substr(0, executable.find_last_of('/') + 1);
}

bool is_readable(const std::string& path) { return std::ifstream(path).good(); }

// Whether the running executable is the one in this build's tree. Only that one may fall back
// on the build's paths: an installed copy that did so would load a module from wherever the
// build once ran, a folder that on another machine may be anybody's.
bool is_the_built_executable(const std::string& directory) {
  std::error_code failed;
  return std::filesystem::equivalent(directory, MELODARA_BUILT_TOOL_DIR, failed) && !failed;
}

// `name` beside the executable, or `installed` (relative to the executable's folder), the
// first whose `probe` below it can be read; else `built` for the build's own executable, else
// the installed path.
std::string find_beside_self(const std::string& name, const std::string& installed, const std::string& probe,
                             const std::string& built) {
  const std::string directory = own_directory();
  if (directory.empty()) return built;
  for (const std::string& candidate : {directory + name, directory + installed}) {
    if (is_readable(candidate + probe)) return candidate;
  }
  return is_the_built_executable(directory) ? built : directory + installed;
}

}  // namespace

std::string default_module_path() {
  return find_beside_self(kModuleName, std::string(MELODARA_INSTALLED_MODULE_DIR "/") + kModuleName, "",
                          MELODARA_BUILT_MODULE);
}

std::string default_site_directory() {
  return find_beside_self("site", MELODARA_INSTALLED_SITE_DIR, "/index.tsv", MELODARA_BUNDLED_SITE);
}

}  // namespace lookup
