/*
 * Registers a "serve" subcommand on a CLI11 app and binds each option to a field of the given
 * serve_settings, so parsing writes into that object directly. Every option except --log carries a
 * check: integer counts use CLI11 ranges, rates and times use positive_up_to, and --listen is
 * checked by listen_address_problem.
 */
#include "serve/serve_command_line.h"

#include <string>

#include "serve/serve_command.h"

namespace serve {
namespace {

// CLI11 treats an empty returned string as acceptance, so value_or("") turns "no problem found"
// into a pass and any problem text into the error shown.
const CLI::Validator kListenAddress(
    [](std::string& text) -> std::string {
      return listen_address_problem(text).value_or("");
    },
    "");

// A positive number no larger than `most`, for rates and times.
CLI::Validator positive_up_to(double most) {
  return CLI::Validator(
      [most](std::string& text) -> std::string {
        // std::stod stores in `used` how many characters it parsed. Comparing that count with the
        // text's length rejects trailing text: for "2x", used is 1 and the size is 2.
        std::size_t used = 0;
        double value = 0;
        try {
          value = std::stod(text, &used);
        } catch (const std::exception&) {
          // stod throws on unparsable or out-of-range text; zeroing `used` makes the length test
          // below fail for any text that is not empty.
          used = 0;
        }
        // The negated form also rejects NaN, because every comparison with NaN is false. For
        // example, "nan" parses with used 3 and is still refused.
        if (used != text.size() || !(value > 0 && value <= most)) {
          // `most` is printed as a whole number, e.g. "at most 1000".
          return "expected a number above 0 and at most " + std::to_string(static_cast<long long>(most)) + ", got " + text;
        }
        return {};
      },
      "");
}

}  // namespace

// Returns the subcommand, which CLI11 owns through `app`.
CLI::App* add_serve_command(CLI::App& app, serve_settings& settings) {
  CLI::App* serve = app.add_subcommand("serve", "Serve the site's lyrics over HTTP in LRCLIB's API (/api/get, "
                                                "/api/get/{id}, /api/search, /api/get-cached)");
  serve->add_option("--listen", settings.listen, "Address and port to listen on (default 127.0.0.1:8080)")
      ->check(kListenAddress)
      ->type_name("ADDR:PORT");
  serve->add_flag("--log", settings.log, "A line on stderr per request (the default at a terminal)");
  serve->add_option("--threads", settings.threads, "Threads that run the lookups the answer memo cannot answer (default 64)")
      ->check(CLI::Range(1, 1024))
      ->type_name("N");
  serve->add_option("--max-connections", settings.max_connections,
                    "Connections held at once; more are answered 503 (default 512)")
      ->check(CLI::Range(1, 100000))
      ->type_name("N");
  serve->add_option("--site-rate", settings.site_rate, "Requests per second to the site, at most (default 2)")
      ->check(positive_up_to(1000))
      ->type_name("N");
  serve->add_option("--deadline", settings.deadline_seconds,
                    "Seconds one API request may wait for the site; past it, 503 or 504 (default 10)")
      ->check(positive_up_to(3600))
      ->type_name("SECONDS");
  // Unlike the other times, 0 is allowed here, meaning answers are never kept.
  serve->add_option("--memo-seconds", settings.memo_seconds,
                    "Seconds a successful answer is kept and given again without a lookup; 0: never (default 60)")
      ->check(CLI::Range(0.0, 86400.0))
      ->type_name("SECONDS");
  serve->add_option("--header-timeout", settings.header_timeout_seconds,
                    "Seconds a client may take to send a request's line and headers (default 10)")
      ->check(positive_up_to(3600))
      ->type_name("SECONDS");
  return serve;
}

}  // namespace serve
