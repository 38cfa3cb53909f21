// What the module keeps for its whole life besides the factory list. None of it has a lock:
// each is written only while the player loads the module, before the module's services are
// handed to anyone, and only read after that, from any thread.
#pragma once

#include "player/client.h"
#include "strings/pfc_string8.h"

namespace melodara {

// The player's registry, set by the export [load]; null until then. Read by
// find_unique_service, from any thread, for as long as the module is loaded.
inline player_api* registered_player_api = nullptr;

// The module's file name, written by set_module_path [load]; empty until then. Read by the
// version record, from any thread.
pfc::string8& ModuleFileName() noexcept;

}  // namespace melodara
