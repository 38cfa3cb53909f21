// Whether a file in a folder may be replaced: as its permissions say, for root too.
#pragma once

namespace files {

// 0 when the entry `name` of the folder open as `folder` may be replaced by a new file of
// that name, else the errno that says why not (EACCES). Root passes every permission check
// of the system, yet a file or a folder that nobody may write (mode 0444, 0555) was made
// read-only on purpose, and is left alone for root too.
[[nodiscard]] int may_replace(int folder, const char* name);

}  // namespace files
