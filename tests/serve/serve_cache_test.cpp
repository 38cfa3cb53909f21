// `melodara serve` with the page cache: a restart asks the site nothing for what it kept, an
// old page is checked with a conditional request (304), and /api/get-cached answers from the
// cache alone.
#include <gtest/gtest.h>

#include <signal.h>
#include <sqlite3.h>

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "http_client.h"
#include "serve_process.h"
#include "tests/tool/expected_lyrics.h"
#include "tests/tool/scratch_directory.h"
#include "tests/tool/site_server.h"
#include "tests/tool/sqlite_file.h"

namespace {

using json = nlohmann::json;

std::string track_query(const std::string& endpoint, const std::string& title) {
  return endpoint + "?artist_name=" + query_encoded(expected::kArtist) + "&track_name=" + query_encoded(title);
}

std::size_t answered_with(const site_server& mirror, int status) {
  std::size_t count = 0;
  for (const served_request& request : mirror.requests()) count += request.status == status ? 1 : 0;
  return count;
}

// An answer as a sound server gives it, but for the id: a failing cache's ids may be another
// run of numbers.
json without_id(const std::string& body) {
  json record = json::parse(body);
  record.erase("id");
  return record;
}

std::size_t times_in(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// Writes `byte` over `file` from `offset` to its end, as a failing disk or a stray write might.
void scribble(const std::string& file, off_t offset, char byte) {
  const int fd = ::open(file.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0) << file;
  const off_t end = ::lseek(fd, 0, SEEK_END);
  const std::string junk(static_cast<std::size_t>(end - offset), byte);
  EXPECT_EQ(::pwrite(fd, junk.data(), junk.size(), offset), static_cast<ssize_t>(junk.size()));
  ::close(fd);
}

// Fills the file system that holds `folder` until no byte is left.
void fill_up(const std::string& folder) {
  const int fd = ::open((folder + "/filler").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  ASSERT_GE(fd, 0) << folder;
  const std::string block(4096, 'x');
  while (::write(fd, block.data(), block.size()) > 0) {
  }
  while (::write(fd, block.data(), 1) > 0) {
  }
  ::close(fd);
}

// A way to break the cache under a running server, and what the server says of it.
struct cache_trouble_case {
  std::string name;
  // Breaks the cache file, named as the server's mount namespace shows it.
  std::function<void(const std::string& file)> break_cache;
  // What the server says of it, after "page cache FILE: "; empty: nothing (the server mends it).
  std::string cause;
};

// The answers of a sound server without a cache, by title.
std::map<std::string, json> sound_answers(const site_server& mirror, const std::vector<std::string>& titles) {
  std::map<std::string, json> sound;
  serve_process server({"--site", mirror.base(), "--site-rate", "1000", "--no-cache"});
  for (const std::string& title : titles) {
    const http_answer answer = http_request(server.base() + track_query("/api/get", title));
    EXPECT_EQ(answer.status, 200) << title << ": " << answer.body;
    sound[title] = without_id(answer.body);
  }
  return sound;
}

const std::vector<std::string> kTitles = {"Ranní káva", "Žlutý podzim", "Noční vlak", "Řeka v nás", expected::kTitle};

// Breaks the cache after one lookup, then asks for every title twice, side by side: each
// lookup needs the site (--cache-days 0) and writes the cache. Every answer is the sound one,
// and the cause is said once.
void expect_lookups_survive(const cache_trouble_case& trouble, const site_server& mirror,
                            const std::map<std::string, json>& sound, const private_tmpfs* disk = nullptr) {
  SCOPED_TRACE(trouble.name);
  const scratch_directory scratch;
  const std::string cache = disk != nullptr ? disk->folder + "/pages.sqlite" : scratch.file("pages.sqlite");
  serve_process server({"--site", mirror.base(), "--site-rate", "1000", "--cache", cache, "--memo-seconds", "0",
                        "--cache-days", "0", "--log"},
                       disk);
  ASSERT_EQ(http_request(server.base() + track_query("/api/get", expected::kTitle)).status, 200) << server.err();
  trouble.break_cache(disk != nullptr ? server.seen_by_server(cache) : cache);
  std::vector<std::future<http_answer>> answers;
  std::vector<std::string> asked;
  for (int round = 0; round < 2; ++round) {
    for (const std::string& title : kTitles) {
      asked.push_back(title);
      answers.push_back(std::async(std::launch::async, [&, title] {
        return http_request(server.base() + track_query("/api/get", title), "GET", 20'000);
      }));
    }
  }
  for (std::size_t i = 0; i < answers.size(); ++i) {
    const http_answer answer = answers[i].get();
    EXPECT_EQ(answer.status, 200) << asked[i] << ": " << answer.body;
    if (answer.status == 200) {
      EXPECT_EQ(without_id(answer.body), sound.at(asked[i])) << asked[i];
    }
  }
  if (trouble.cause.empty()) {
    EXPECT_EQ(times_in(server.err(), "page cache"), 0u) << server.err();
  } else {
    const std::string said = "melodara: page cache " + cache + ": " + trouble.cause +
                             "; lookups go on from the site without keeping what they fetch\n";
    EXPECT_EQ(times_in(server.err(), said), 1u) << server.err();
  }
  if (trouble.name == "deleted") {
    EXPECT_EQ(sqlite_value(cache, "PRAGMA application_id"), std::to_string(0x4D4C4443));
    EXPECT_NE(sqlite_value(cache, "SELECT count(*) FROM pages"), "0");
    EXPECT_EQ(integrity_of(cache), "ok");
  }
  EXPECT_EQ(server.stop(SIGTERM), 0) << server.err();
}

}  // namespace

TEST(serve_cache, ACacheDeletedOrDamagedUnderTheServerFailsNoLookup) {
  const site_server mirror(MELODARA_SITE_DIR);
  const std::map<std::string, json> sound = sound_answers(mirror, kTitles);
  const std::vector<cache_trouble_case> cases = {
      {"deleted",
       [](const std::string& file) {
         for (const char* part : {"", "-wal", "-shm"}) std::filesystem::remove(file + part);
       },
       ""},
      {"damaged",
       [](const std::string& file) {
         // Everything in the file itself, then every page after the first one overwritten; a
         // change of the first page makes the server's connections read the file again.
         sqlite_value(file, "PRAGMA wal_checkpoint(TRUNCATE)");
         scribble(file, 4096, '\xff');
         sqlite_value(file, "PRAGMA user_version = 1");
       },
       "database disk image is malformed (run `melodara cache clear` to set the damaged file aside and start a new "
       "cache)"},
  };
  for (const cache_trouble_case& trouble : cases) expect_lookups_survive(trouble, mirror, sound);
}

TEST(serve_cache, ADiskFullUnderTheServerFailsNoLookup) {
  if (!can_mount_private_tmpfs()) GTEST_SKIP() << "no mount namespace with a tmpfs can be made here";
  const site_server mirror(MELODARA_SITE_DIR);
  const scratch_directory scratch;
  const private_tmpfs disk{scratch.path(), "256k"};
  expect_lookups_survive({"full", [](const std::string& file) { fill_up(std::filesystem::path(file).parent_path()); },
                          "no space left to keep pages (database or disk is full): free some space on the file "
                          "system of " +
                              scratch.path()},
                         mirror, sound_answers(mirror, kTitles), &disk);
}

TEST(serve_cache, ARestartAsksTheSiteNothingForWhatItKept) {
  const site_server mirror(MELODARA_SITE_DIR);
  const scratch_directory scratch;
  const std::vector<std::string> arguments{"--site", mirror.base(), "--site-rate", "1000", "--cache",
                                           scratch.file("pages.sqlite")};
  std::string first_answer;
  {
    serve_process server(arguments);
    const http_answer answer = http_request(server.base() + track_query("/api/get", expected::kTitle));
    ASSERT_EQ(answer.status, 200) << answer.body;
    first_answer = answer.body;
    // Nothing else is kept: the cache alone knows no other track.
    EXPECT_EQ(http_request(server.base() + track_query("/api/get-cached", "Ranní káva")).status, 404);
    EXPECT_EQ(server.stop(SIGTERM), 0) << server.err();
  }
  const std::size_t asked = mirror.requests().size();
  serve_process again(arguments);
  const http_answer from_cache = http_request(again.base() + track_query("/api/get-cached", expected::kTitle));
  EXPECT_EQ(from_cache.status, 200) << from_cache.body;
  EXPECT_EQ(from_cache.body, first_answer);
  const http_answer answer = http_request(again.base() + track_query("/api/get", expected::kTitle));
  EXPECT_EQ(answer.body, first_answer);
  EXPECT_EQ(mirror.requests().size(), asked);
}

TEST(serve_cache, AnOldPageIsCheckedWithTheSiteAnd304KeepsIt) {
  const site_server mirror(MELODARA_SITE_DIR);
  const scratch_directory scratch;
  const std::vector<std::string> arguments{"--site", mirror.base(), "--site-rate", "1000", "--cache",
                                           scratch.file("pages.sqlite"), "--cache-days", "0", "--memo-seconds", "0"};
  serve_process server(arguments);
  const std::string url = server.base() + track_query("/api/get", expected::kTitle);
  const http_answer first = http_request(url);
  ASSERT_EQ(first.status, 200) << first.body;
  EXPECT_EQ(answered_with(mirror, 304), 0u);
  // Every kept page is older than 0 days: each is asked for again, and the site says unchanged.
  const http_answer second = http_request(url);
  EXPECT_EQ(second.body, first.body);
  EXPECT_EQ(answered_with(mirror, 304), 5u);
  for (const served_request& request : mirror.requests()) {
    if (request.status == 304) {
      EXPECT_FALSE(request.if_none_match.empty()) << request.target;
    }
  }
}

TEST(serve_cache, GetCachedNeverAsksTheSite) {
  const site_server mirror(MELODARA_SITE_DIR);
  serve_process server({"--site", mirror.base()});
  const http_answer answer = http_request(server.base() + track_query("/api/get-cached", expected::kTitle));
  EXPECT_EQ(answer.status, 404);
  EXPECT_EQ(json::parse(answer.body)["name"], "TrackNotFound");
  EXPECT_EQ(mirror.requests().size(), 0u);
}

TEST(serve_cache, AKillDuringWritesLeavesASoundFileThatTheNextServerUses) {
  const site_server mirror(MELODARA_SITE_DIR);
  const scratch_directory scratch;
  const std::string file = scratch.file("pages.sqlite");
  const std::vector<std::string> titles = {"Pod lípou", "Ranní káva", "Žlutý podzim", "Noční vlak", "Řeka v nás",
                                           "Hvězdy nad Žižkovem", "Poslední tramvaj", "Pod lípou (live)"};
  {
    serve_process server({"--site", mirror.base(), "--site-rate", "1000", "--cache", file, "--memo-seconds", "0"});
    std::vector<std::future<http_answer>> answers;
    for (int round = 0; round < 4; ++round) {
      for (const std::string& title : titles) {
        answers.push_back(std::async(std::launch::async, [&, title] {
          return http_request(server.base() + track_query("/api/get", title), "GET", 5'000);
        }));
      }
    }
    // Killed while pages and records are being written.
    while (mirror.requests().size() < 6) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    server.stop(SIGKILL);
    for (auto& answer : answers) answer.wait();
  }
  EXPECT_EQ(integrity_of(file), "ok");
  serve_process again({"--site", mirror.base(), "--site-rate", "1000", "--cache", file});
  for (const std::string& title : titles) {
    const http_answer answer = http_request(again.base() + track_query("/api/get", title));
    EXPECT_EQ(answer.status, 200) << title << ": " << answer.body;
  }
  EXPECT_EQ(integrity_of(file), "ok");
}
