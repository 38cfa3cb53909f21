// Where the tool finds the component module and the bundled offline site when the command
// line names neither.
#pragma once

#include <string>

namespace lookup {

// The first that is there of: "foo_lyricsource_melodara.so" beside the executable (a copy
// unpacked into one folder); the installed layout, relative to the executable's folder
// (bin/ beside lib/melodara/); the module that this build made, for the executable that this
// build made only. When none is there, the installed layout's path, for the error to name.
[[nodiscard]] std::string default_module_path();

// As above for the site: "site/" beside the executable, then the installed layout's
// share/melodara/site/, each where it holds an index.tsv, then examples/site of the source
// tree that this build came from, for the executable that this build made only.
[[nodiscard]] std::string default_site_directory();

}  // namespace lookup
