// Changing a file in place without ever leaving it half changed: the change is made on a
// copy beside it, which replaces the file whole once it is written and flushed to disk.
#pragma once

#include <functional>
#include <string>

namespace files {

// Copies the regular file `name` in the folder open as `folder` (not followed if it is a
// link) to a new hidden file in that folder whose name ends as `name` ends (so that
// programs that go by the extension read it as the same kind), calls `edit` with the
// copy's descriptor (open for reading and writing), and renames the copy over the file
// with the file's mode, owner (where allowed), extended attributes and ACLs. A file or a
// folder that is read-only by its mode is left alone, for root too; so is a file that
// another program changed or replaced while its copy was made. When `edit` or any step
// raises, the copy is removed and the file stays as it was; the error passes on, with the
// reason alone (the caller names the file). A signal that ends the process while the copy
// exists removes it.
void replace_with_edited_copy(int folder, const std::string& name, const std::function<void(int copy)>& edit);

}  // namespace files
