#include "serve/serve_command.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <thread>

#include "serve/api_server.h"
#include "lookup/install_paths.h"
#include "serve/lyric_lookups.h"
#include "serve/lyrics_api.h"
#include "lookup/lyrics_panel.h"
#include "serve/record_index.h"
#include "serve/request_log.h"
#include "serve/serve_signals.h"
#include "serve/site_pages.h"

namespace serve {
namespace {

std::chrono::milliseconds from_seconds(double seconds) {
  return std::chrono::milliseconds(std::llround(seconds * 1000));
}

server_limits limits_of(const serve_settings& settings) {
  server_limits limits;
  limits.threads = settings.threads;
  limits.most_connections = settings.max_connections;
  limits.stream.head_time = from_seconds(settings.header_timeout_seconds);
  return limits;
}

std::string url_host(const std::string& host) {
  return host.find(':') != std::string::npos ? "[" + host + "]" : host;
}

}  // namespace

std::optional<listen_address> parse_listen_address(std::string_view text) {
  std::size_t colon = std::string_view::npos;
  listen_address parsed;
  if (!text.empty() && text.front() == '[') {
    const std::size_t close = text.find("]:");
    if (close == std::string_view::npos || close < 2) return std::nullopt;
    parsed.host = std::string(text.substr(1, close - 1));
    colon = close + 1;
  } else {
    colon = text.rfind(':');
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    parsed.host = std::string(text.substr(0, colon));
    if (parsed.host.find(':') != std::string::npos) return std::nullopt;
  }
  const std::string_view port = text.substr(colon + 1);
  if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  parsed.port = std::stoi(std::string(port));
  if (parsed.port > 65535) return std::nullopt;
  return parsed;
}

int run_serve(const serve_options& chosen) {
  const serve_settings& settings = chosen.serve;
  const std::optional<listen_address> where = parse_listen_address(settings.listen);
  if (!where) throw std::runtime_error("--listen " + settings.listen + ": expected ADDRESS:PORT");
  const stop_signals signals;  // before any thread starts
  lookup::lyrics_panel panel(chosen.module_path.value_or(lookup::default_module_path()));
  site_pages site(chosen, settings.site_rate);
  lyric_lookups lookups(panel, site);
  // Ids are kept in the page cache's file, when the server keeps one (a directory site has none).
  const std::optional<std::string> cache_file = site.cache_file();
  record_index records = cache_file ? record_index(*cache_file) : record_index();
  // Up to 10,000 answers and 64 MB of them.
  answer_memo memo(from_seconds(settings.memo_seconds), 10'000, std::size_t{64} << 20);
  lyrics_api api(lookups, records, memo, from_seconds(settings.deadline_seconds));
  std::optional<request_log> log;
  if (settings.log || ::isatty(STDERR_FILENO)) log.emplace(stderr);
  api_server server(api, limits_of(settings), log ? &*log : nullptr);
  const int port = server.listen_on(where->host, where->port);
  std::fprintf(stderr, "melodara: serving the API on http://%s:%d/api/ (stop with Ctrl-C)\n",
               url_host(where->host).c_str(), port);
  std::thread serving([&] {
    server.serve();
    signals.wake();
  });
  signals.wait();
  server.stop_serving();
  serving.join();
  std::fprintf(stderr, "melodara: stopped\n");
  return 0;
}

}  // namespace serve
