// Writing a whole file so that what it replaces is never damaged: a reader, a crash, a full
// disk, a size limit or a Ctrl-C sees the old content or the new one, never a mix.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace files {

// A file that could not be written. The message names the path as given and the reason:
// "cannot write lyrics/a.lrc: No space left on device".
class file_write_error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Makes `content` the whole content of the file at `path`.
//
// - A symbolic link is followed (relative links from their own folder) and its target is
//   what is written; a link whose target does not exist yet creates that target.
// - A regular file, or a new one, is replaced atomically: the bytes go to a new hidden file
//   in the target's own folder (".NAME.XXXXXX", NAME cut to fit the folder's longest file
//   name), which is flushed to disk, given the old file's permission bits and owner (the
//   owner where the system lets us: always as root), renamed over the target, and the
//   folder is flushed after the rename. A new file gets 0666 less the umask. A signal that
//   ends the process meanwhile removes the hidden file (see signals.h). A regular file that
//   we may not write is refused, as a shell's `>` would refuse it.
// - A regular file with more than one name (hard links) is rewritten in place instead, so
//   that every name keeps showing the same file: its space is reserved first, so that a
//   full disk or a size limit fails before any byte changes, and the stopping signals are
//   held while the bytes are written.
// - A character device (/dev/null, a terminal) or a FIFO is written through and never
//   replaced. A FIFO that no process reads is refused rather than waited on.
// - A folder, a socket or a block device is refused.
//
// Raises std::invalid_argument for an empty path, file_write_error for everything else
// (with the system's reason); on failure no temporary file is left and the target is as
// it was.
void write_whole_file(const std::string& path, std::string_view content);

// Makes `content` the whole content of the file `name` in the folder open as `folder`, in
// a folder that other people may write to: nothing is followed and nothing is written
// through. A new file is made as a hidden one (O_CREAT | O_EXCL | O_NOFOLLOW) and given the
// name only where nothing has taken it meanwhile; a regular file is replaced atomically
// with its mode and owner, never rewritten in place (a hard link keeps the old content),
// and only where its and the folder's permissions allow (mode bits honoured for root too).
// A symbolic link, a FIFO, a device or a folder of that name is left alone. Raises
// file_write_error naming `shown_path`: "cannot write PATH: it is a symbolic link; left
// alone".
void write_file_in_folder(int folder, const std::string& name, std::string_view content,
                          const std::string& shown_path);

}  // namespace files
