#include "library/sidecar_paths.h"

#include <filesystem>

namespace library {

std::string sidecar_stem(const found_track& track, const std::optional<std::string>& out) {
  std::filesystem::path stem = out ? std::filesystem::path(*out) / track.relative : std::filesystem::path(track.path);
  stem.replace_extension();
  return stem.string();
}

}  // namespace library
