// The `library` command's part of the command line.
#pragma once

#include <CLI/CLI.hpp>

#include "cli/command_line.h"

namespace cli {

// The flags that decide one setting between them, read before they are settled.
struct library_flags {
  bool synced = false;
  bool plain = false;
  bool embed = false;
  bool embed_only = false;
};

// Adds `library DIR... [options]` to `app`, reading into `chosen` and `flags`.
CLI::App* add_library_command(CLI::App& app, options& chosen, library_flags& flags);

// Settles the kind of lyric and the places to write it from `flags`.
void apply_library_flags(const library_flags& flags, options& chosen);

}  // namespace cli
