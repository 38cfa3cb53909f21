// `melodara library` against a mirror of the site on 127.0.0.1 that counts what it is asked:
// one search and one load per track, nothing on a second run, the pause between requests,
// a busy server's Retry-After, and a site that is down.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/closed_port.h"
#include "library_test_library.h"
#include "scratch_directory.h"
#include "site_server.h"
#include "raw_server.h"
#include "tool_process.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

constexpr char kRetezSearch[] = "/search?q=%C4%8Cerven%C3%BD+%C5%98et%C4%9Bz";

tool_run run_library(const std::vector<std::string>& arguments) {
  std::vector<std::string> words{"library"};
  words.insert(words.end(), arguments.begin(), arguments.end());
  return run_tool(words);
}

// A library of the demo's tracks `tracks` only.
void copy_tracks(const std::string& folder, const std::vector<std::string>& tracks) {
  for (const std::string& track : tracks) {
    fs::create_directories((fs::path(folder) / track).parent_path());
    fs::copy_file(fs::path(MELODARA_DEMO_LIBRARY) / track, fs::path(folder) / track);
  }
}

std::size_t count_starting(const std::vector<served_request>& requests, const std::string& start) {
  return static_cast<std::size_t>(std::count_if(requests.begin(), requests.end(), [&](const served_request& request) {
    return request.target.rfind(start, 0) == 0;
  }));
}

// The shortest time between two requests that followed each other.
milliseconds shortest_gap(const std::vector<served_request>& requests) {
  milliseconds shortest = milliseconds::max();
  for (std::size_t i = 1; i < requests.size(); ++i) {
    shortest = std::min(shortest, std::chrono::duration_cast<milliseconds>(requests[i].at - requests[i - 1].at));
  }
  return shortest;
}

}  // namespace

TEST(library_http, OneSearchAndOneLoadPerTrackAndNothingOnASecondRun) {
  const site_server mirror(MELODARA_SITE_DIR);
  const scratch_directory music;
  demo::copy_library(music.path());

  // Without the page cache, which would answer the second search for an artist itself.
  const tool_run first = run_library({music.path(), "--site", mirror.base(), "--delay", "0", "--no-cache"});
  ASSERT_EQ(first.exit_code, 0) << how_it_ended(first) << first.err;
  const std::vector<served_request> asked = mirror.requests();
  EXPECT_EQ(count_starting(asked, "/search?"), 6u);  // every track with tags
  EXPECT_EQ(count_starting(asked, "/texty-pisni/") + count_starting(asked, "/karaoke/"), 5u);  // every one found

  // The same run again, and a dry run of one that would have work to do, ask nothing.
  for (const std::vector<std::string>& again : {std::vector<std::string>{}, {"--dry-run", "--embed-only"}}) {
    std::vector<std::string> arguments{music.path(), "--site", mirror.base(), "--delay", "0"};
    arguments.insert(arguments.end(), again.begin(), again.end());
    const tool_run run = run_library(arguments);
    ASSERT_EQ(run.exit_code, 0) << how_it_ended(run) << run.err;
    EXPECT_EQ(mirror.requests().size(), asked.size()) << again.size();
  }
}

TEST(library_http, PauseBetweenRequestsIsKept) {
  struct pause_case {
    std::vector<std::string> delay;
    milliseconds at_least;
  };
  const pause_case cases[] = {
      {{"--delay", "0.4"}, milliseconds(395)},
      {{}, milliseconds(995)},  // a second by default over HTTP
  };
  for (const pause_case& one : cases) {
    const site_server mirror(MELODARA_SITE_DIR);
    const scratch_directory music;
    copy_tracks(music.path(), {demo::kZar});
    std::vector<std::string> arguments{music.path(), "--site", mirror.base()};
    arguments.insert(arguments.end(), one.delay.begin(), one.delay.end());
    const tool_run run = run_library(arguments);
    ASSERT_EQ(run.exit_code, 0) << how_it_ended(run) << run.err;
    ASSERT_GE(mirror.requests().size(), 3u);
    EXPECT_GE(shortest_gap(mirror.requests()).count(), one.at_least.count());
  }
}

TEST(library_http, BusyServersRetryAfterIsHonouredWithinTheTimeAllowed) {
  {
    const scratch_directory music;
    copy_tracks(music.path(), {demo::kZar});
    site_server mirror(MELODARA_SITE_DIR);
    mirror.answer_busy(kRetezSearch, 429, 2, 1);
    const tool_run run = run_library({music.path(), "--site", mirror.base(), "--delay", "0", "--json"});
    ASSERT_EQ(run.exit_code, 0) << how_it_ended(run) << run.err;
    EXPECT_EQ(demo::outcomes(demo::json_lines(run.out), music.path())[demo::kZar], "text");
    const std::vector<served_request> asked = mirror.requests();
    ASSERT_GE(asked.size(), 2u);
    EXPECT_EQ(asked[0].target, kRetezSearch);
    EXPECT_EQ(asked[1].target, kRetezSearch);
    EXPECT_GE(std::chrono::duration_cast<milliseconds>(asked[1].at - asked[0].at).count(), 1995);
  }
  {
    const scratch_directory music;
    copy_tracks(music.path(), {demo::kZar});
    site_server mirror(MELODARA_SITE_DIR);
    mirror.answer_busy(kRetezSearch, 503, 5, 1);
    const tool_run run =
        run_library({music.path(), "--site", mirror.base(), "--delay", "0", "--timeout", "2", "--json"});
    EXPECT_EQ(run.exit_code, 3) << how_it_ended(run) << run.err;  // the only track did not reach the site
    const std::vector<nlohmann::json> lines = demo::json_lines(run.out);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["outcome"], "failed");
    EXPECT_EQ(lines[0]["reason"], mirror.base() + kRetezSearch +
                                      ": the server is busy (HTTP 503) and asks to wait 5 s, beyond the 2 s "
                                      "allowed for a page");
    EXPECT_EQ(mirror.requests().size(), 1u);
    EXPECT_LT(run.took.count(), 4000);
  }
}

TEST(library_http, SiteThatIsDownStopsTheWalkAfterThreeTracks) {
  const scratch_directory music;
  demo::copy_library(music.path());
  const std::string site = "http://127.0.0.1:" + std::to_string(support::ClosedPort());
  const tool_run run = run_library({music.path(), "--site", site, "--delay", "0", "--json"});
  EXPECT_EQ(run.exit_code, 3) << how_it_ended(run);
  const std::vector<nlohmann::json> lines = demo::json_lines(run.out);
  ASSERT_EQ(lines.size(), 4u);  // three tracks, then the summary
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(lines[i]["path"], music.file(demo::tracks()[i]));
    EXPECT_EQ(lines[i]["outcome"], "failed");
  }
  EXPECT_EQ(lines[3]["summary"]["failed"], 3);
  EXPECT_EQ(lines[3]["summary"]["stopped"], true);
  EXPECT_EQ(run.err.rfind("melodara: stopped: the last 3 tracks could not be downloaded, the site seems down (", 0), 0u)
      << run.err;

  // Fewer tracks than that, none of them reaching the site: the walk goes through, and says so.
  const scratch_directory two;
  copy_tracks(two.path(), {demo::kZar, demo::kPodLipou});
  const tool_run short_walk = run_library({two.path(), "--site", site, "--delay", "0"});
  EXPECT_EQ(short_walk.exit_code, 3) << how_it_ended(short_walk);
  EXPECT_NE(short_walk.out.find("failed:      2\n"), std::string::npos) << short_walk.out;
  EXPECT_EQ(short_walk.err.rfind("melodara: the site could not be reached (", 0), 0u) << short_walk.err;
}

// A site in trouble answers every address with 404, or with a page of its own (a
// maintenance notice with status 200): site errors that stop the walk, never "not found",
// so that the next run, against the healthy site, asks again and finds.
TEST(library_http, OutageIsNeverRememberedAsNotFound) {
  const std::string notice = "<html><body><h1>Údržba</h1><p>Za chvíli jsme zpět.</p></body></html>";
  const std::pair<const char*, std::string> outages[] = {
      {"404 everywhere", "HTTP/1.1 404 Not Found\r\nContent-Type: text/html\r\nContent-Length: " +
                             std::to_string(notice.size()) + "\r\nConnection: close\r\n\r\n" + notice},
      {"maintenance page", "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                               std::to_string(notice.size()) + "\r\nConnection: close\r\n\r\n" + notice},
  };
  for (const auto& [what, answer] : outages) {
    const raw_server outage(answer);
    const scratch_directory music;
    demo::copy_library(music.path());
    const tool_run run = run_library({music.path(), "--site", outage.base(), "--delay", "0", "--no-cache", "--json"});
    EXPECT_EQ(run.exit_code, 3) << what << ": " << how_it_ended(run);
    const std::vector<nlohmann::json> lines = demo::json_lines(run.out);
    ASSERT_EQ(lines.size(), 4u) << what;
    EXPECT_EQ(lines[3]["summary"]["not_found"], 0) << what;
    EXPECT_EQ(lines[3]["summary"]["stopped"], true) << what;
    EXPECT_FALSE(fs::exists(music.file(".melodara-not-found.tsv"))) << what;
    EXPECT_EQ(lines[0]["reason"].get<std::string>().rfind(outage.base() + "/search?q=", 0), 0u) << lines[0];

    const tool_run healthy = run_library({music.path()});
    EXPECT_EQ(healthy.exit_code, 0) << what << ": " << how_it_ended(healthy);
    EXPECT_EQ(healthy.out.rfind("found:       5 (3 karaoke, 2 text)\nnot found:   1\n", 0), 0u) << what << healthy.out;
  }
}

// A lyric page that answers 404 fails its track as the site's fault; the track is asked
// about again next time.
TEST(library_http, MissingLyricPageIsNotNotFound) {
  const scratch_directory site;
  fs::copy(MELODARA_SITE_DIR, site.path(), fs::copy_options::recursive);
  const std::string address = demo::found_lyrics().at(demo::kTramvaj).address;
  std::string index;
  std::istringstream lines(scratch_directory::read(site.file("index.tsv")));
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(address + "\t", 0) != 0) index += line + "\n";
  }
  scratch_directory::write(site.file("index.tsv"), index);
  const site_server mirror(site.path());
  const scratch_directory music;
  copy_tracks(music.path(), {demo::kTramvaj, demo::kZar});
  const tool_run run = run_library({music.path(), "--site", mirror.base(), "--delay", "0", "--no-cache", "--json"});
  EXPECT_EQ(run.exit_code, 0) << how_it_ended(run);
  const std::vector<nlohmann::json> json = demo::json_lines(run.out);
  ASSERT_EQ(json.size(), 3u);
  EXPECT_EQ(json[0]["outcome"], "failed");
  EXPECT_EQ(json[0]["reason"], mirror.base() + address + ": the site has no page at this address (HTTP 404)");
  EXPECT_EQ(json[1]["outcome"], "text");
  EXPECT_FALSE(fs::exists(music.file(".melodara-not-found.tsv")));
}

// A 414 is the fault of the one track's request, not of the site: it fails that track and
// the walk goes on.
TEST(library_http, AddressTooLongFailsItsTrackAlone) {
  const raw_server refusing("HTTP/1.1 414 URI Too Long\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
  const scratch_directory music;
  demo::copy_library(music.path());
  const tool_run run = run_library({music.path(), "--site", refusing.base(), "--delay", "0", "--no-cache", "--json"});
  EXPECT_EQ(run.exit_code, 0) << how_it_ended(run) << run.err;
  const std::vector<nlohmann::json> lines = demo::json_lines(run.out);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back()["summary"]["failed"], 6);
  EXPECT_EQ(lines.back()["summary"]["stopped"], false);
  EXPECT_FALSE(fs::exists(music.file(".melodara-not-found.tsv")));
}

// A server that asks to wait on every answer is waited out no longer than the track's time
// limit, and the reason says whose limit it was.
TEST(library_http, EndlessRetryAfterIsBoundedByTheTracksTimeLimit) {
  const raw_server busy("HTTP/1.1 503 Service Unavailable\r\nRetry-After: 1\r\nContent-Length: 0\r\n"
                        "Connection: close\r\n\r\n");
  const scratch_directory music;
  copy_tracks(music.path(), {demo::kZar});
  const tool_run run = run_library(
      {music.path(), "--site", busy.base(), "--delay", "0", "--no-cache", "--time-limit", "2", "--json"});
  EXPECT_EQ(run.exit_code, 3) << how_it_ended(run);
  const std::vector<nlohmann::json> lines = demo::json_lines(run.out);
  ASSERT_EQ(lines.size(), 2u);
  const std::string reason = lines[0]["reason"];
  EXPECT_EQ(reason.rfind(busy.base() + "/search?q=", 0), 0u) << reason;
  EXPECT_NE(reason.find(": the server is busy (HTTP 503) and asks to wait 1 s, beyond the 2 s allowed for each "
                        "track (--time-limit)"),
            std::string::npos)
      << reason;
  EXPECT_LT(run.took.count(), 6000);
}
