// The `serve` command on melodara's command line.
#pragma once

#include <CLI/CLI.hpp>

#include "serve/serve_settings.h"

namespace serve {

// Adds `serve` and its options to `app`, read into `settings`; returns the command.
CLI::App* add_serve_command(CLI::App& app, serve_settings& settings);

}  // namespace serve
