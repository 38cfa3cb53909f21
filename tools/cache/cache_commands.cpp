#include "cache/cache_commands.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "host/cache_file_check.h"
#include "host/page_cache.h"
#include "lookup/cache_location.h"
#include "process/exit_status.h"
#include "output/json_report.h"
#include "output/standard_output.h"

namespace cache {
namespace {

void print(const std::string& text) { output::write_standard_output(text); }

std::string pages_word(std::int64_t count) { return std::to_string(count) + (count == 1 ? " page" : " pages"); }

// "2026-12-11 16:20:03 UTC", or with `iso` "2026-12-11T16:20:03Z".
std::string utc_time(host::cache_clock::time_point when, bool iso) {
  const std::time_t seconds = host::cache_clock::to_time_t(when);
  std::tm parts{};
  gmtime_r(&seconds, &parts);
  char text[32];
  std::strftime(text, sizeof(text), iso ? "%Y-%m-%dT%H:%M:%SZ" : "%Y-%m-%d %H:%M:%S UTC", &parts);
  return text;
}

output::json optional_time(const std::optional<host::cache_clock::time_point>& when) {
  if (!when) return nullptr;
  return utc_time(*when, true);
}

// "7", "0.5": --cache-days as it was most likely written.
std::string days_text(double days) {
  char text[32];
  std::snprintf(text, sizeof(text), "%g", days);
  return text;
}

std::uintmax_t size_or_zero(const std::string& path) {
  std::error_code missing;
  const std::uintmax_t size = std::filesystem::file_size(path, missing);
  return missing ? 0 : size;
}

std::string the_file(const cache_options& chosen) {
  const std::optional<std::string> file = lookup::chosen_cache_file(chosen);
  if (!file) throw process::usage_error("cache: --no-cache leaves no cache to show or clear");
  return *file;
}

int run_stats(const cache_options& chosen) {
  const std::string file = the_file(chosen);
  const bool exists = std::filesystem::exists(file);
  // What would keep a command or a running server from keeping pages in the file.
  const std::vector<std::string> problems = host::cache_file_problems(file);
  std::optional<host::cache_summary> summary;
  if (!exists) {
    summary.emplace();
  } else if (problems.empty()) {
    host::page_cache cache(file);
    summary = cache.summary(host::cache_clock::now() - lookup::cache_age_of(chosen));
  } else {
    // Shown as far as the file can be read; its problems say the rest.
    try {
      host::page_cache cache(file);
      summary = cache.summary(host::cache_clock::now() - lookup::cache_age_of(chosen));
    } catch (const host::page_cache_error&) {
    }
  }
  // The database and its write-ahead log, which holds the latest changes until SQLite
  // copies them into the database.
  const std::uintmax_t disk_bytes = size_or_zero(file) + size_or_zero(file + "-wal");
  const int status = problems.empty() ? process::kFound : process::kFailure;
  if (chosen.json) {
    const auto known = [&](std::int64_t host::cache_summary::*field) -> output::json {
      if (!summary) return nullptr;
      return (*summary).*field;
    };
    print(output::json_text({{"file", file},
                     {"exists", exists},
                     {"pages", known(&host::cache_summary::pages)},
                     {"page_bytes", known(&host::cache_summary::page_bytes)},
                     {"disk_bytes", disk_bytes},
                     {"cache_days", chosen.cache_days},
                     {"older_pages", known(&host::cache_summary::older_than_cutoff)},
                     {"oldest", summary ? optional_time(summary->oldest) : nullptr},
                     {"newest", summary ? optional_time(summary->newest) : nullptr},
                     {"problems", problems}}));
    return status;
  }
  std::string text = "file    " + file + (exists ? "" : " (not made yet)") + "\n";
  if (summary) {
    text += "pages   " + std::to_string(summary->pages) + ", " + std::to_string(summary->older_than_cutoff) +
            " older than " + days_text(chosen.cache_days) + " days\n";
    text += "size    " + std::to_string(summary->page_bytes) + " bytes of pages, " + std::to_string(disk_bytes) +
            " bytes on disk\n";
    if (summary->oldest) text += "oldest  " + utc_time(*summary->oldest, false) + "\n";
    if (summary->newest) text += "newest  " + utc_time(*summary->newest, false) + "\n";
  } else {
    text += "size    " + std::to_string(disk_bytes) + " bytes on disk\n";
  }
  for (const std::string& problem : problems) text += "trouble " + problem + "\n";
  print(text);
  return status;
}

// Moves the damaged `file` and its write-ahead files aside, to FILE.damaged, and makes a new
// cache in its place; the name it was moved to.
std::string replace_damaged(const std::string& file) {
  const std::string aside = file + ".damaged";
  for (const char* part : {"", "-wal", "-shm"}) {
    std::error_code ignored;
    if (std::filesystem::exists(file + part, ignored)) std::filesystem::rename(file + part, aside + part);
  }
  const host::page_cache fresh(file);
  return aside;
}

int run_clear(const cache_options& chosen) {
  const std::string file = the_file(chosen);
  std::int64_t removed = 0;
  std::optional<std::string> damaged;
  if (std::filesystem::exists(file)) {
    try {
      host::page_cache cache(file);
      removed = cache.clear();
    } catch (const host::page_cache_error& error) {
      // SQLite cannot read a damaged file to clear it, so it is set aside whole (nothing of it
      // is lost) and a new cache is made in its place.
      if (!error.damaged()) throw;
      damaged = replace_damaged(file);
    }
  }
  if (chosen.json) {
    output::json report = {{"file", file}, {"removed", removed}};
    if (damaged) report["damaged_file_moved_to"] = *damaged;
    print(output::json_text(report));
  } else if (damaged) {
    print("the cache " + file + " was damaged (database disk image is malformed): moved it to " + *damaged +
          " and made a new, empty one\n");
  } else {
    print("removed " + pages_word(removed) + " from " + file + "\n");
  }
  return process::kFound;
}

}  // namespace

int run_cache_command(const cache_options& chosen) {
  return chosen.action == cache_action::stats ? run_stats(chosen) : run_clear(chosen);
}

}  // namespace cache
