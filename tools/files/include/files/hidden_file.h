// The new file that is written beside a file and then renamed over it, so that the file is
// replaced whole or not at all.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "files/file_descriptor.h"
#include "process/signals.h"

namespace files {

// A new file, open for reading and writing with mode 0600, in the folder open as `folder`, named
// "." + STEM + `infix` + six random letters + `suffix`: hidden from folder listings and from
// music players' scans, and never one that exists already (O_EXCL; another name is tried).
// STEM is `stem` cut at a UTF-8 boundary so that the name fits the folder's longest file
// name; a `suffix` too long to fit even so is left off. While the object lives, a signal that ends the process removes the file (see
// signals.h); when the object ends, the file is removed unless it was renamed.
//
//   hidden_file(folder, "a.lrc", ".", "")              // ".a.lrc.Xy3k9Q"
//   hidden_file(folder, "01 Song", ".melodara-", ".mp3")  // ".01 Song.melodara-Xy3k9Q.mp3"
class hidden_file {
 public:
  // Raises std::system_error with the system's reason when no file can be made.
  hidden_file(int folder, std::string_view stem, std::string_view infix, std::string_view suffix);
  ~hidden_file();
  hidden_file(const hidden_file&) = delete;
  hidden_file& operator=(const hidden_file&) = delete;

  int fd() const noexcept { return file_->get(); }
  const std::string& name() const noexcept { return name_; }
  // Closes the file; the errno of a failure, or 0.
  int close_now() noexcept { return file_->close_now(); }
  // Puts the file in the place of `target_name` in the same folder; the errno of a failure,
  // or 0.
  int rename_over(const std::string& target_name) noexcept;
  // Puts the file at `target_name` in the same folder where nothing has that name; EEXIST
  // where something has (a name planted meanwhile is never replaced), the errno of another
  // failure, or 0.
  int rename_to_new(const std::string& target_name) noexcept;

 private:
  int folder_;
  std::string name_;
  std::optional<process::removed_on_signal> registration_;
  std::optional<file_descriptor> file_;
  bool renamed_ = false;
};

}  // namespace files
