#include "files/hidden_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <random>
#include <system_error>

namespace files {
namespace {

constexpr char kRandomLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t kRandomLength = 6;
constexpr int kCreateAttempts = 100;

std::string random_letters() {
  static thread_local std::mt19937_64 generator{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> pick(0, sizeof(kRandomLetters) - 2);
  std::string letters;
  for (std::size_t i = 0; i < kRandomLength; ++i) letters += kRandomLetters[pick(generator)];
  return letters;
}

// The longest file name that the folder open as `folder` takes.
std::size_t longest_name(int folder) {
  const long longest = ::fpathconf(folder, _PC_NAME_MAX);
  return std::min<std::size_t>(longest > 0 ? static_cast<std::size_t>(longest) : NAME_MAX, NAME_MAX);
}

// `name` cut to at most `bytes` bytes, at the start of a UTF-8 sequence, so that a cut name
// still reads as text.
std::string_view cut_name(std::string_view name, std::size_t bytes) {
  if (name.size() <= bytes) return name;
  std::size_t end = bytes;
  while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
  return name.substr(0, end);
}

}  // namespace

hidden_file::hidden_file(int folder, std::string_view stem, std::string_view infix, std::string_view suffix)
    : folder_(folder) {
  const std::size_t longest = longest_name(folder);
  if (1 + infix.size() + kRandomLength + suffix.size() > longest) suffix = {};
  const std::size_t added = 1 + infix.size() + kRandomLength + suffix.size();
  const std::string_view kept = longest > added ? cut_name(stem, longest - added) : std::string_view();
  const process::held_signals held;  // no signal between creating the file and registering it
  for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
    name_.assign(".").append(kept).append(infix).append(random_letters()).append(suffix);
    registration_.emplace(folder, name_.c_str());
    const int fd = ::openat(folder, name_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) {
      file_.emplace(fd);
      return;
    }
    const int error = errno;
    registration_.reset();
    if (error != EEXIST) throw std::system_error(error, std::generic_category());
  }
  throw std::system_error(EEXIST, std::generic_category());
}

hidden_file::~hidden_file() {
  if (!renamed_) ::unlinkat(folder_, name_.c_str(), 0);
}

int hidden_file::rename_over(const std::string& target_name) noexcept {
  if (::renameat(folder_, name_.c_str(), folder_, target_name.c_str()) != 0) return errno;
  renamed_ = true;
  return 0;
}

}  // namespace files

namespace files {

int hidden_file::rename_to_new(const std::string& target_name) noexcept {
  if (::renameat2(folder_, name_.c_str(), folder_, target_name.c_str(), RENAME_NOREPLACE) != 0) {
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A file system that cannot rename without replacing: a second name, which never
    // replaces either, then the hidden one goes.
    if (::linkat(folder_, name_.c_str(), folder_, target_name.c_str(), 0) != 0) return errno;
    ::unlinkat(folder_, name_.c_str(), 0);
  }
  renamed_ = true;
  return 0;
}

}  // namespace files
