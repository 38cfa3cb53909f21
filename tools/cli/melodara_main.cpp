// `melodara`: looks up lyrics on the Melodara site through the component module, acting as
// the player's lyrics panel.
#include <cstdio>
#include <exception>

#include "cli/command_line.h"
#include "cli/run_command.h"
#include "process/exit_status.h"
#include "process/signals.h"
#include "output/standard_output.h"
#include "output/terminal_text.h"

int main(int argc, char** argv) {
  output::keep_standard_streams_open();
  process::install_signal_handlers();
  try {
    const cli::parsed_command_line parsed = cli::parse_command_line(argc, argv);
    if (!parsed.run) return parsed.exit_status;
    return cli::run_command(*parsed.run);
  } catch (const process::usage_error& error) {
    std::fprintf(stderr, "melodara: %s (see melodara --help)\n", output::message_line(error.what()).c_str());
    return process::kUsageError;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "melodara: %s\n", output::message_line(error.what()).c_str());
    return process::kFailure;
  }
}
