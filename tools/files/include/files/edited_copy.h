// Changing a file in place without ever leaving it half changed: the change is made on a
// copy beside it, which replaces the file whole once it is written and flushed to disk.
#pragma once

#include <functional>
#include <string>

namespace files {

// Copies the regular file at `path` (a symbolic link is followed to it) to a new hidden
// file in the same folder whose name ends as `path` ends (so that programs that go by the
// extension read it as the same kind), calls `edit` with the copy's path, and renames the
// copy over the file, with the file's mode and, where allowed, its owner. When `edit` or any
// step raises, the copy is removed and the file stays as it was; the error passes on. A
// signal that ends the process while the copy exists removes it.
void replace_with_edited_copy(const std::string& path, const std::function<void(const std::string& copy)>& edit);

}  // namespace files
