#include "library/not_found_record.h"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>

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

}  // namespace

not_found_record::not_found_record(const std::string& folder) : file_(folder + "/" + kNotFoundRecordName) {
  std::ifstream in(file_, std::ios::binary);
  for (std::string line; std::getline(in, line);) lines_.insert(line);
}

bool not_found_record::holds(const std::string& relative, const lookup::track_tags& tags, lookup::wanted_kind kind) const {
  // Nothing of any kind found means nothing of the kind asked for now.
  return lines_.count(line_for(relative, tags, kind)) != 0 ||
         lines_.count(line_for(relative, tags, lookup::wanted_kind::karaoke_if_any)) != 0;
}

bool not_found_record::add(const std::string& relative, const lookup::track_tags& tags, lookup::wanted_kind kind) {
  const std::string line = line_for(relative, tags, kind);
  if (!lines_.insert(line).second) return true;
  // One write of a whole line at the end: a run that is stopped leaves the lines before it
  // intact, and one line lost only costs another lookup.
  const int fd = ::open(file_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  const std::string with_end = line + "\n";
  const bool written = ::write(fd, with_end.data(), with_end.size()) == static_cast<ssize_t>(with_end.size());
  return ::close(fd) == 0 && written;
}

}  // namespace library
