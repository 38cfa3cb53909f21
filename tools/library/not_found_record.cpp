#include "library/not_found_record.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace library {
namespace {

const char* kind_key(lookup::wanted_kind kind) {
  switch (kind) {
    case lookup::wanted_kind::karaoke:
      return "karaoke";
    case lookup::wanted_kind::text:
      return "text";
    case lookup::wanted_kind::karaoke_if_any:
      break;
  }
  return "any";
}

// A field of a line: a tab or line break in a tag would end the field or the line.
std::string escaped(const std::string& field) {
  std::string out;
  for (const char c : field) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else {
      out += c;
    }
  }
  return out;
}

// PATH, ARTIST, TITLE, ALBUM and KIND, tab-separated, without the line end.
std::string line_for(const std::string& relative, const lookup::track_tags& tags, lookup::wanted_kind kind) {
  return escaped(relative) + '\t' + escaped(tags.artist) + '\t' + escaped(tags.title) + '\t' + escaped(tags.album) +
         '\t' + kind_key(kind);
}

constexpr int kOpenRecord = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// What stands at the record's name when it is no regular file.
std::string not_a_record(const struct stat& status) {
  if (S_ISLNK(status.st_mode)) return "it is a symbolic link; left alone";
  if (S_ISDIR(status.st_mode)) return "it is a folder; left alone";
  return "it is not a regular file; left alone";
}

}  // namespace

not_found_record::not_found_record(int folder) : folder_(::dup(folder)) {
  files::file_descriptor file(::openat(folder_.get(), kNotFoundRecordName, O_RDONLY | kOpenRecord));
  struct stat status {};
  if (!file.is_open()) {
    if (errno == ENOENT) return;
    if (::fstatat(folder_.get(), kNotFoundRecordName, &status, AT_SYMLINK_NOFOLLOW) == 0) {
      problem_ = not_a_record(status);
    } else {
      problem_ = std::string("cannot read it: ") + std::strerror(errno);
    }
    return;
  }
  if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
    problem_ = not_a_record(status);
    return;
  }
  std::string content(std::min<std::size_t>(static_cast<std::size_t>(status.st_size), kNotFoundRecordBound), '\0');
  std::size_t got = 0;
  while (got < content.size()) {
    const ssize_t step = ::read(file.get(), content.data() + got, content.size() - got);
    if (step < 0 && errno == EINTR) continue;
    if (step <= 0) break;
    got += static_cast<std::size_t>(step);
  }
  // Whole lines only: the part after the last line end is a line cut short.
  for (std::size_t start = 0, end; (end = content.find('\n', start)) < got; start = end + 1) {
    lines_.insert(content.substr(start, end - start));
  }
}

bool not_found_record::holds(const std::string& relative, const lookup::track_tags& tags, lookup::wanted_kind kind) const {
  // Nothing of any kind found means nothing of the kind asked for now.
  return lines_.count(line_for(relative, tags, kind)) != 0 ||
         lines_.count(line_for(relative, tags, lookup::wanted_kind::karaoke_if_any)) != 0;
}

bool not_found_record::add(const std::string& relative, const lookup::track_tags& tags, lookup::wanted_kind kind) {
  if (!problem_.empty()) return false;
  const std::string line = line_for(relative, tags, kind);
  if (!lines_.insert(line).second) return true;
  files::file_descriptor file(::openat(folder_.get(), kNotFoundRecordName, O_RDWR | O_APPEND | kOpenRecord));
  if (!file.is_open() && errno == ENOENT) {
    file = files::file_descriptor(
        ::openat(folder_.get(), kNotFoundRecordName, O_RDWR | O_APPEND | O_CREAT | O_EXCL | kOpenRecord, 0666));
  }
  struct stat status {};
  if (!file.is_open() || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
  // A line that a full disk cut short in an earlier run is ended first, so that this one
  // stays whole and the cut one matches nothing.
  char last = '\n';
  if (status.st_size > 0 && ::pread(file.get(), &last, 1, status.st_size - 1) != 1) return false;
  const std::string with_end = (last == '\n' ? "" : "\n") + line + "\n";
  // One write at the end; a part of it is taken back.
  const bool written = ::write(file.get(), with_end.data(), with_end.size()) == static_cast<ssize_t>(with_end.size());
  if (!written) {
    [[maybe_unused]] const int ignored = ::ftruncate(file.get(), status.st_size);
  }
  return file.close_now() == 0 && written;
}

}  // namespace library
