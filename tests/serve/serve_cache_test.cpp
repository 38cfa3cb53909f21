// `melodara serve` with the page cache: a restart asks the site nothing for what it kept, an
// old page is checked with a conditional request (304), and /api/get-cached answers from the
// cache alone.
#include <gtest/gtest.h>

#include <signal.h>
#include <sqlite3.h>

#include <nlohmann/json.hpp>

#include <future>
#include <string>
#include <thread>
#include <vector>

#include "http_client.h"
#include "serve_process.h"
#include "tests/tool/expected_lyrics.h"
#include "tests/tool/scratch_directory.h"
#include "tests/tool/site_server.h"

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

// What SQLite's own check says of the file: "ok" for a sound database.
std::string integrity_of(const std::string& file) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return "cannot open";
  }
  std::string verdict;
  sqlite3_exec(
      db, "PRAGMA integrity_check",
      [](void* into, int, char** values, char**) {
        *static_cast<std::string*>(into) += values[0] != nullptr ? values[0] : "";
        return 0;
      },
      &verdict, nullptr);
  sqlite3_close(db);
  return verdict;
}

}  // namespace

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
