#include "host/site_directory.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "host/message_text.h"

namespace host {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

[[noreturn]] void cannot_read(const std::string& shown, const std::string& reason) {
  throw std::runtime_error("cannot read " + shortened(shown) + ": " + reason);
}

std::string megabytes(std::size_t bytes) { return std::to_string(bytes / (1024 * 1024)) + " MB"; }

// What a path that is no regular file names, for the message that refuses it.
std::string kind_of(fs::file_type type) {
  switch (type) {
    case fs::file_type::directory:
      return std::strerror(EISDIR);
    case fs::file_type::fifo:
      return "it is a FIFO, not a file";
    case fs::file_type::character:
      return "it is a character device, not a file";
    case fs::file_type::block:
      return "it is a block device, not a file";
    case fs::file_type::socket:
      return "it is a socket, not a file";
    default:
      return "it is not a regular file";
  }
}

// The folder that serves as the site, with every symbolic link resolved.
class site_folder {
 public:
  explicit site_folder(const std::string& directory) : shown_(directory) {
    std::error_code error;
    root_ = fs::canonical(directory, error);
    if (error) cannot_read(directory, error.message());
  }

  // The whole of the regular file at `relative`, which must lie inside the folder. It is
  // examined before it is opened, so that a FIFO is never waited on and a device never read.
  std::string read(const std::string& relative, std::size_t limit) const {
    const std::string shown = shown_ + "/" + relative;
    std::error_code error;
    const fs::path path = fs::canonical(root_ / fs::path(relative).relative_path(), error);
    if (error) cannot_read(shown, error.message());
    const auto [outside, rest] = std::mismatch(root_.begin(), root_.end(), path.begin(), path.end());
    if (outside != root_.end()) cannot_read(shown, "it lies outside the site's folder " + shortened(shown_));
    const fs::file_status status = fs::status(path, error);
    if (error) cannot_read(shown, error.message());
    if (status.type() != fs::file_type::regular) cannot_read(shown, kind_of(status.type()));
    const std::string too_large = "the page is larger than " + megabytes(limit);
    if (fs::file_size(path, error) > limit && !error) cannot_read(shown, too_large);

    std::ifstream in(path, std::ios::binary);
    if (!in) cannot_read(shown, std::strerror(errno));
    // Read to the end with the limit, not to the size seen: a file that grows is still held to it.
    std::string content(limit + 1 > 65536 ? 65536 : limit + 1, '\0');
    std::size_t filled = 0;
    while (in) {
      if (filled == content.size()) {
        if (content.size() > limit) cannot_read(shown, too_large);
        content.resize(std::min(limit + 1, content.size() * 2));
      }
      in.read(content.data() + filled, static_cast<std::streamsize>(content.size() - filled));
      filled += static_cast<std::size_t>(in.gcount());
    }
    if (in.bad()) cannot_read(shown, std::strerror(errno));
    if (filled > limit) cannot_read(shown, too_large);
    content.resize(filled);
    return content;
  }

 private:
  std::string shown_;
  fs::path root_;
};

std::string_view without_blanks_at_end(std::string_view text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

std::string_view without_blanks_at_start(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  return text;
}

}  // namespace

page_source pages_from_site_directory(const std::string& directory, const std::string& base_url,
                                      std::size_t max_page_bytes) {
  auto folder = std::make_shared<const site_folder>(directory);
  const std::string index = folder->read("index.tsv", max_page_bytes);
  std::string_view rest = index;
  if (rest.substr(0, kByteOrderMark.size()) == kByteOrderMark) rest.remove_prefix(kByteOrderMark.size());

  auto files = std::make_shared<std::map<std::string, std::string>>();
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = without_blanks_at_end(rest.substr(0, end));
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    const std::size_t tab = line.find('\t');
    if (line.empty() || line[0] == '#' || tab == std::string_view::npos) continue;
    const std::string_view file = without_blanks_at_start(line.substr(tab + 1));
    if (file.empty()) continue;
    files->emplace(base_url + std::string(without_blanks_at_end(line.substr(0, tab))), std::string(file));
  }
  return [folder, files, max_page_bytes](const std::string& address) -> std::optional<std::string> {
    const auto found = files->find(address);
    if (found == files->end()) return std::nullopt;
    return folder->read(found->second, max_page_bytes);
  };
}

}  // namespace host
