// Where a lookup's pages come from, the bounds it keeps to and where pages fetched over HTTP are
// kept: what every command that asks the site was told, whichever command it is.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace lookup {

struct site_options {
  std::optional<std::string> module_path;
  // Where pages come from: empty for the bundled site, else a directory or a mirror's
  // http(s) base address; `online` for the site itself.
  std::string site;
  bool online = false;
  double connect_timeout_seconds = 10;
  double timeout_seconds = 30;        // for each page
  // For the whole command; for each track's lookup in a library walk.
  double time_limit_seconds = 120;
  std::size_t max_pages = 50;
  // The pause between requests to the site; unset, `http_delay_seconds` over HTTP and none for
  // a folder.
  std::optional<double> delay_seconds;
  // The command's own pause over HTTP: a walk over a whole library waits a second between
  // requests, where a person's single lookup waits for nothing.
  double http_delay_seconds = 0;
  // Where pages fetched over HTTP are kept between runs: `cache_file` when named, else the
  // default file; nowhere with `no_cache`. Kept pages older than `cache_days` are checked
  // with the site before they are used.
  std::optional<std::string> cache_file;
  bool no_cache = false;
  double cache_days = 7;
};

}  // namespace lookup
