#include "serve/serve_command.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "serve/cache_trouble_report.h"
#include "process/exit_status.h"
#include "http/http_server.h"
#include "lookup/install_paths.h"
#include "serve/lyric_lookups.h"
#include "serve/lyrics_api.h"
#include "lookup/lyrics_panel.h"
#include "serve/record_index.h"
#include "http/request_log.h"
#include "http/stop_signals.h"
#include "serve/site_pages.h"

namespace serve {
namespace {

std::chrono::milliseconds from_seconds(double seconds) {
  return std::chrono::milliseconds(std::llround(seconds * 1000));
}

http::server_limits limits_of(const serve_settings& settings) {
  http::server_limits limits;
  limits.event_threads = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 8);
  limits.lookup_threads = settings.threads;
  limits.most_connections = settings.max_connections;
  limits.head_time = from_seconds(settings.header_timeout_seconds);
  // The requests in flight at a stop have their deadline, and then their answer to write.
  limits.grace = from_seconds(settings.deadline_seconds) + limits.write_time;
  return limits;
}

// Raises the soft limit of open files to the hard one, and refuses --max-connections that
// would not fit in it beside what the lookups need (a connection to the site and the page
// cache's file each, on the requests' threads and as many for lookups that go on after their
// request, and the server's own): a client beyond the limit would wait unanswered.
void make_room_for(const serve_settings& settings) {
  rlimit files{};
  if (::getrlimit(RLIMIT_NOFILE, &files) != 0) return;
  if (files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &files);
    ::getrlimit(RLIMIT_NOFILE, &files);
  }
  const rlim_t needed = settings.max_connections + 2 * 3 * settings.threads + 64;
  if (files.rlim_cur != RLIM_INFINITY && needed > files.rlim_cur) {
    throw process::usage_error("--max-connections " + std::to_string(settings.max_connections) + ": with --threads " +
                      std::to_string(settings.threads) + " the server needs " + std::to_string(needed) +
                      " open files, and may have " + std::to_string(files.rlim_cur) + " (ulimit -n)");
  }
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

std::optional<std::string> listen_address_problem(std::string_view text) {
  const std::string quoted = "'" + std::string(text) + "'";
  const auto is_blank = [](char c) { return static_cast<unsigned char>(c) <= ' ' || c == '\x7f'; };
  if (std::any_of(text.begin(), text.end(), is_blank)) {
    return quoted + " has a blank or a control character in it; expected ADDRESS:PORT alone, such as 127.0.0.1:8080";
  }
  const std::optional<listen_address> parsed = parse_listen_address(text);
  if (!parsed) return "expected ADDRESS:PORT, such as 127.0.0.1:8080 or [::1]:8080, got " + quoted;
  in6_addr ignored{};
  if (inet_pton(AF_INET, parsed->host.c_str(), &ignored) != 1 && inet_pton(AF_INET6, parsed->host.c_str(), &ignored) != 1) {
    return parsed->host + " in " + quoted + " is not an IPv4 or IPv6 address (names are not looked up)";
  }
  return std::nullopt;
}

int run_serve(const serve_options& chosen) {
  const serve_settings& settings = chosen.serve;
  if (const std::optional<std::string> problem = listen_address_problem(settings.listen)) {
    throw std::runtime_error("--listen: " + *problem);
  }
  const std::optional<listen_address> where = parse_listen_address(settings.listen);
  make_room_for(settings);
  const http::stop_signals signals;  // before any thread starts
  // The server's own lines go through the log's queue as well, so that a stalled stderr
  // cannot hold up a stop.
  http::request_log log(STDERR_FILENO);
  cache_trouble_report cache_trouble(log);
  lookup::lyrics_panel panel(chosen.module_path.value_or(lookup::default_module_path()));
  site_pages site(chosen, settings.site_rate);
  site.report_cache_trouble_to(cache_trouble);
  lyric_lookups lookups(panel, site);
  // Ids are kept in the page cache's file, when the server keeps one (a directory site has none).
  const std::optional<std::string> cache_file = site.cache_file();
  record_index records = cache_file ? record_index(*cache_file, &cache_trouble) : record_index();
  // Up to 10,000 answers and 64 MB of them.
  answer_memo memo(from_seconds(settings.memo_seconds), 10'000, std::size_t{64} << 20);
  // A lookup cut off by its request's deadline goes on only where what it fetches is kept.
  lyrics_api api(lookups, records, memo, from_seconds(settings.deadline_seconds),
                 site.keeps_pages() ? settings.threads : 0);
  const bool log_requests = settings.log || ::isatty(STDERR_FILENO);
  const http::server_limits limits = limits_of(settings);
  std::chrono::steady_clock::time_point stop_began;
  {
    http::http_server server(api, limits, log_requests ? &log : nullptr);
    const int port = server.listen_on(where->host, where->port);
    log.say("melodara: serving the API on http://" + url_host(where->host) + ":" + std::to_string(port) +
            "/api/ (stop with Ctrl-C)\n");
    stop_began = server.serve(signals);
  }
  // Lookups whose requests were answered are given what is left of the grace period; past it,
  // the process ends without them (the page cache's file is sound whenever a process ends).
  const bool lookups_ended = api.stop_lookups(stop_began + limits.grace);
  log.say("melodara: stopped\n");
  if (!lookups_ended) {
    // Ending the objects that they use would wait for them.
    log.drain(std::chrono::seconds(1));
    std::_Exit(0);
  }
  return 0;
}

}  // namespace serve
