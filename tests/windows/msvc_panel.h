// The lyrics panel built for the player's ABI (msvc_panel/). Apart from the module's headers:
// the system's headers name some of the same types.
#pragma once

#include <string>

namespace wine_checks {

// Loads the panel DLL at `panel_path` into this process, as the player loads the panel, and runs
// its checks on the module at `module_path` once; they count with this suite's own. The panel
// calls the module's export again with its own registry, so it runs after every check that uses
// this suite's.
void check_msvc_panel(const std::string& panel_path, const std::string& module_path);

}  // namespace wine_checks
