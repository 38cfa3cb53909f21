// `melodara serve` under load and misbehaviour: concurrent identical requests share one
// lookup, the site is paced, a site that fails gives 5xx and never 404, slow and surplus
// clients are turned away, and SIGTERM lets the requests in flight finish.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdio>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "http_client.h"
#include "raw_client.h"
#include "serve_process.h"
#include "tests/support/closed_port.h"
#include "tests/tool/expected_lyrics.h"
#include "tests/tool/scratch_directory.h"
#include "tests/tool/site_server.h"

namespace {

using json = nlohmann::json;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

std::string get_query(const std::string& artist, const std::string& title) {
  return "/api/get?artist_name=" + query_encoded(artist) + "&track_name=" + query_encoded(title);
}

const std::string kSearchPage = "/search?q=Milena+%C5%98ezn%C3%AD%C4%8Dkov%C3%A1";
const std::vector<std::string> kPodLipouPages = {kSearchPage, "/interpreti/milena-reznickova",
                                                 "/interpreti/milena-reznickova-1",
                                                 "/texty-pisni/milena-reznickova-pod-lipou",
                                                 "/karaoke/milena-reznickova-pod-lipou"};

// A copy of the bundled site whose index sends `broken_address` to a file that is not there:
// the mirror answers 500 for it.
std::string site_with_broken_page(const scratch_directory& scratch, const std::string& broken_address) {
  const std::filesystem::path copy = scratch.file("site");
  std::filesystem::copy(MELODARA_SITE_DIR, copy, std::filesystem::copy_options::recursive);
  std::ifstream in(copy / "index.tsv");
  std::string index;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(broken_address + "\t", 0) == 0) line = broken_address + "\tpages/missing.html";
    index += line + "\n";
  }
  in.close();
  std::ofstream(copy / "index.tsv") << index;
  return copy.string();
}

}  // namespace

TEST(serve_load, IdenticalRequestsTogetherShareOneFetchOfEachPage) {
  const site_server mirror(MELODARA_SITE_DIR);
  serve_process server({"--site", mirror.base(), "--site-rate", "20"});
  const std::string url = server.base() + get_query(expected::kArtist, expected::kTitle);
  constexpr int kClients = 16;
  std::vector<std::future<http_answer>> answers;
  for (int i = 0; i < kClients; ++i) answers.push_back(std::async(std::launch::async, [&] { return http_request(url); }));
  std::string first;
  for (auto& answer : answers) {
    const http_answer got = answer.get();
    EXPECT_EQ(got.status, 200) << got.body << got.error << server.err();
    if (first.empty()) first = got.body;
    EXPECT_EQ(got.body, first);
  }
  for (const std::string& page : kPodLipouPages) EXPECT_EQ(mirror.hits(page), 1u) << page;
}

TEST(serve_load, TheSiteIsPacedAndALookupThatWouldWaitPastItsDeadlineGets503) {
  const site_server mirror(MELODARA_SITE_DIR);
  serve_process server({"--site", mirror.base(), "--site-rate", "2", "--deadline", "1.5"});
  const steady_clock::time_point started = steady_clock::now();
  // Each lookup needs five pages: at two a second, 1.5 s are not enough for the second one.
  const std::vector<std::string> titles = {"Pod lípou", "Ranní káva", "Žlutý podzim"};
  std::vector<std::future<http_answer>> answers;
  for (const std::string& title : titles) {
    answers.push_back(std::async(std::launch::async,
                                 [&, title] { return http_request(server.base() + get_query(expected::kArtist, title)); }));
  }
  int busy = 0;
  for (auto& answer : answers) {
    const http_answer got = answer.get();
    EXPECT_NE(got.status, 404) << got.body;
    if (got.status == 503) {
      ++busy;
      EXPECT_EQ(json::parse(got.body)["name"], "SiteBusy");
      EXPECT_GE(std::stoi(got.header("retry-after")), 1);
    }
  }
  EXPECT_GE(busy, 1);
  // At most two requests a second reached the site, the first one at once.
  const double seconds = std::chrono::duration<double>(steady_clock::now() - started).count();
  EXPECT_LE(static_cast<double>(mirror.requests().size()), 1 + 2 * seconds);
}

TEST(serve_load, ASiteThatHangsIsAlways504) {
  site_server mirror(MELODARA_SITE_DIR);
  // The page's own time and the request's end together: whichever libcurl sees first, the
  // deadline is the cause.
  const std::string artist = "Pomalý Zpěvák";
  mirror.serve("/search?q=Pomal%C3%BD+Zp%C4%9Bv%C3%A1k", "<html><body class=\"search\"></body></html>",
               std::chrono::milliseconds(4000));
  serve_process server({"--site", mirror.base(), "--site-rate", "1000", "--deadline", "1", "--timeout", "1"});
  for (int attempt = 0; attempt < 4; ++attempt) {
    const http_answer got = http_request(server.base() + get_query(artist, "Cokoli"));
    EXPECT_EQ(got.status, 504) << attempt << ": " << got.body;
    EXPECT_EQ(json::parse(got.body)["name"], "SiteTimeout") << got.body;
  }
}

std::string site_file(const std::string& relative) {
  std::ifstream in(std::string(MELODARA_SITE_DIR) + "/" + relative, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(serve_load, ALookupCutOffByTheDeadlineGoesOnAndItsRetryIsAnsweredWithoutAskingTheSiteAgain) {
  struct retry_case {
    std::vector<std::string> memo;  // options
    const char* answered_from;
  };
  const retry_case cases[] = {
      {{}, "the answer memo"},
      {{"--memo-seconds", "0"}, "the page cache"},
  };
  for (const retry_case& one : cases) {
    site_server mirror(MELODARA_SITE_DIR);
    // The lyric pages take 0.7 s each: the lookup needs 1.4 s, the request may take 1 s.
    mirror.serve("/texty-pisni/milena-reznickova-pod-lipou", site_file("pages/text/milena-reznickova-pod-lipou.html"),
                 milliseconds(700));
    mirror.serve("/karaoke/milena-reznickova-pod-lipou", site_file("pages/karaoke/milena-reznickova-pod-lipou.html"),
                 milliseconds(700));
    std::vector<std::string> arguments = {"--site", mirror.base(), "--site-rate", "1000", "--deadline", "1"};
    arguments.insert(arguments.end(), one.memo.begin(), one.memo.end());
    serve_process server(arguments);
    const std::string url = server.base() + get_query(expected::kArtist, expected::kTitle);
    const http_answer cut_off = http_request(url);
    ASSERT_EQ(cut_off.status, 504) << one.answered_from << ": " << cut_off.body;
    EXPECT_EQ(json::parse(cut_off.body)["name"], "SiteTimeout");
    EXPECT_EQ(cut_off.header("access-control-allow-origin"), "*");
    // The lookup may go on to two deadlines after the request's: a retry after one more has
    // waited long enough, whenever within that it ends.
    const std::string retry_after = cut_off.header("retry-after");
    ASSERT_EQ(retry_after, "1") << one.answered_from;
    std::this_thread::sleep_for(std::chrono::seconds(std::stoi(retry_after)));
    const std::size_t asked = mirror.requests().size();
    const http_answer retried = http_request(url);
    ASSERT_EQ(retried.status, 200) << one.answered_from << ": " << retried.body << server.err();
    const json record = json::parse(retried.body);
    EXPECT_EQ(record["trackName"], expected::kTitle);
    EXPECT_EQ(record["albumName"], "Řeka v nás");
    EXPECT_EQ(record["plainLyrics"].get<std::string>().rfind("Pod lípou jsme stáli spolu,\nvítr nesl", 0), 0u) << record;
    EXPECT_EQ(record["syncedLyrics"].get<std::string>().rfind("[00:12.40]Pod lípou jsme stáli spolu,\n", 0), 0u)
        << record;
    // Every page once, all of them by the first lookup.
    EXPECT_EQ(mirror.requests().size(), asked) << one.answered_from;
    for (const std::string& page : kPodLipouPages) EXPECT_EQ(mirror.hits(page), 1u) << one.answered_from << ": " << page;
  }
}

TEST(serve_load, ALookupThatGoesOnAfterItsRequestIsSharedAndDoesNotHoldUpTheStop) {
  site_server mirror(MELODARA_SITE_DIR);
  mirror.serve("/texty-pisni/milena-reznickova-pod-lipou", site_file("pages/text/milena-reznickova-pod-lipou.html"),
               milliseconds(2500));
  serve_process server({"--site", mirror.base(), "--site-rate", "1000", "--deadline", "2"});
  const std::string url = server.base() + get_query(expected::kArtist, expected::kTitle);
  EXPECT_EQ(http_request(url).status, 504);
  // Asked again at once, the request waits for the lookup under way rather than starting one.
  const http_answer joined = http_request(url);
  EXPECT_EQ(joined.status, 200) << joined.body;
  for (const std::string& page : kPodLipouPages) EXPECT_EQ(mirror.hits(page), 1u) << page;
  // Cut off again (another title, whose text page is slower still), then stopped while its
  // lookup goes on: the stop waits no longer than its grace period (the deadline and 5 s).
  mirror.serve("/texty-pisni/milena-reznickova-zluty-podzim",
               site_file("pages/text/milena-reznickova-zluty-podzim.html"), milliseconds(5000));
  EXPECT_EQ(http_request(server.base() + get_query(expected::kArtist, "Žlutý podzim")).status, 504);
  const steady_clock::time_point stopping = steady_clock::now();
  EXPECT_EQ(server.stop(SIGTERM), 0) << server.err();
  EXPECT_LT(steady_clock::now() - stopping, std::chrono::seconds(7));
  EXPECT_NE(server.err().find("melodara: stopped"), std::string::npos) << server.err();
}

TEST(serve_load, WithNoCacheALookupThatCannotFitItsDeadlineIsToldSoWithoutRetryAfter) {
  const site_server mirror(MELODARA_SITE_DIR);
  // Five pages at two a second take 2 s, beyond the 1.5 s allowed, every time: nothing is kept
  // between tries, so a Retry-After would send the client back for the same end.
  serve_process server({"--site", mirror.base(), "--no-cache", "--site-rate", "2", "--deadline", "1.5"});
  for (int attempt = 0; attempt < 2; ++attempt) {
    const http_answer got = http_request(server.base() + get_query(expected::kArtist, expected::kTitle));
    EXPECT_EQ(got.status, 504) << attempt << ": " << got.body;
    EXPECT_EQ(got.header("retry-after"), "") << attempt;
    // On a loaded machine the deadline may pass before the pace shows: 504 all the same.
    EXPECT_EQ(json::parse(got.body)["name"], "SiteTimeout") << got.body;
  }
}

TEST(serve_load, ASiteThatAsksToWaitPastTheDeadlineIs503WithItsRetryAfter) {
  site_server mirror(MELODARA_SITE_DIR);
  serve_process server({"--site", mirror.base(), "--site-rate", "1000", "--deadline", "2"});
  mirror.answer_busy(kSearchPage, 503, 30, 1);
  const http_answer busy = http_request(server.base() + get_query(expected::kArtist, expected::kTitle));
  EXPECT_EQ(busy.status, 503) << busy.body;
  EXPECT_EQ(busy.header("retry-after"), "30");
  EXPECT_EQ(json::parse(busy.body)["name"], "SiteBusy");
  // Not kept: asked again once the site takes requests, the track is there.
  EXPECT_EQ(http_request(server.base() + get_query(expected::kArtist, expected::kTitle)).status, 200);
}

TEST(serve_load, ASiteThatFailsGives5xxAndNever404) {
  const scratch_directory scratch;
  const site_server broken(site_with_broken_page(scratch, "/interpreti/milena-reznickova-1"));
  serve_process through_broken({"--site", broken.base(), "--site-rate", "1000"});
  const http_answer failed = http_request(through_broken.base() + get_query(expected::kArtist, expected::kTitle));
  EXPECT_EQ(failed.status, 502) << failed.body;
  EXPECT_EQ(json::parse(failed.body)["name"], "SiteError");

  serve_process through_nothing({"--site", "http://127.0.0.1:" + std::to_string(support::ClosedPort())});
  const http_answer unreachable = http_request(through_nothing.base() + get_query(expected::kArtist, expected::kTitle));
  EXPECT_EQ(unreachable.status, 502) << unreachable.body;
  EXPECT_EQ(json::parse(unreachable.body)["code"], 502);
}

TEST(serve_load, ASiteThatAnswersWithoutItsPagesIsASiteErrorNeverNotFound) {
  const char kMaintenance[] = "<html><body><h1>Údržba</h1><p>Jsme brzy zpět.</p></body></html>";
  site_server mirror(MELODARA_SITE_DIR);
  serve_process server({"--site", mirror.base(), "--site-rate", "1000"});
  // No search page (the mirror lists no such search; the site has one for every name).
  for (const std::string& target : {get_query("Nikdo Neznámý", "Cokoli"),
                                    "/api/search?q=" + query_encoded("Nikdo Neznámý"),
                                    std::string("/api/search?artist_name=Nikdo&track_name=Cokoli")}) {
    const http_answer answer = http_request(server.base() + target);
    EXPECT_EQ(answer.status, 502) << target << ": " << answer.body;
    const json body = json::parse(answer.body);
    EXPECT_EQ(body["name"], "SiteError");
    // The address that was fetched, the mirror's, not the site's that it stands for.
    EXPECT_EQ(body["message"].get<std::string>().rfind(mirror.base() + "/search?q=Nikdo", 0), 0u) << answer.body;
    EXPECT_NE(body["message"].get<std::string>().find("(HTTP 404)"), std::string::npos) << answer.body;
  }
  // A maintenance page sent with 200 in place of the search page, twice: nothing of it is kept.
  mirror.serve(kSearchPage, kMaintenance);
  for (int asked = 0; asked < 2; ++asked) {
    const http_answer answer = http_request(server.base() + get_query(expected::kArtist, expected::kTitle));
    EXPECT_EQ(answer.status, 502) << answer.body;
    EXPECT_EQ(json::parse(answer.body)["message"].get<std::string>().rfind(
                  mirror.base() + kSearchPage + ": the page is not laid out as the site's search pages are", 0),
              0u)
        << answer.body;
  }
}

TEST(serve_load, AKeptPageIsNeverReplacedByOneThatDoesNotRead) {
  const scratch_directory scratch;
  site_server mirror(MELODARA_SITE_DIR);
  // Every page is checked with the site each time, and every request is a lookup.
  serve_process server({"--site", mirror.base(), "--site-rate", "1000", "--cache", scratch.file("pages.sqlite"),
                        "--cache-days", "0", "--memo-seconds", "0"});
  const std::string target = get_query(expected::kArtist, expected::kTitle);
  const http_answer good = http_request(server.base() + target);
  ASSERT_EQ(good.status, 200) << good.body;
  mirror.serve("/texty-pisni/milena-reznickova-pod-lipou", "<html><body><h1>Údržba</h1></body></html>");
  const http_answer during = http_request(server.base() + target);
  EXPECT_EQ(during.status, 502) << during.body;
  // The kept lyric page is still there, and answers from the cache alone.
  const http_answer cached = http_request(server.base() + "/api/get-cached" + target.substr(std::string("/api/get").size()));
  EXPECT_EQ(cached.status, 200) << cached.body;
  EXPECT_EQ(cached.body, good.body);
}

TEST(serve_load, IdsStayTheSameAcrossRestartsAndAreKnownAfterOne) {
  const site_server mirror(MELODARA_SITE_DIR);
  const scratch_directory scratch;
  std::vector<std::string> ids;
  std::string first_record;
  for (int run = 0; run < 2; ++run) {
    serve_process server({"--site", mirror.base(), "--site-rate", "1000", "--cache", scratch.file("pages.sqlite")});
    if (run == 1) {
      // An id handed out before the restart is still known, from the cache's file.
      const http_answer by_id = http_request(server.base() + "/api/get/" + ids[0]);
      EXPECT_EQ(by_id.status, 200) << by_id.body;
      EXPECT_EQ(by_id.body, first_record);
    }
    const http_answer answer = http_request(server.base() + get_query(expected::kArtist, "Ranní káva"));
    ASSERT_EQ(answer.status, 200) << answer.body;
    ids.push_back(json::parse(answer.body)["id"].dump());
    if (run == 0) first_record = answer.body;
    EXPECT_EQ(server.stop(SIGTERM), 0) << server.err();
  }
  EXPECT_EQ(ids[0], ids[1]);
  // Handed out in order, from 1, in the file: the next record gets the next id.
  EXPECT_EQ(ids[0], "1");
  {
    serve_process server({"--site", mirror.base(), "--site-rate", "1000", "--cache", scratch.file("pages.sqlite")});
    const http_answer another = http_request(server.base() + get_query(expected::kArtist, expected::kTitle));
    ASSERT_EQ(another.status, 200) << another.body;
    EXPECT_EQ(json::parse(another.body)["id"], 2);
  }
  // Without a cache, ids are known for the run that handed them out.
  serve_process forgetful({"--site", mirror.base(), "--no-cache"});
  EXPECT_EQ(http_request(forgetful.base() + "/api/get/" + ids[0]).status, 404);
}

TEST(serve_load, SigtermLetsTheRequestsInFlightFinishAndExitsZero) {
  const site_server mirror(MELODARA_SITE_DIR);
  serve_process server({"--site", mirror.base(), "--site-rate", "3"});
  // Five pages at three a second: the answer takes more than a second.
  auto in_flight = std::async(std::launch::async, [&] {
    return http_request(server.base() + get_query(expected::kArtist, expected::kTitle));
  });
  // In flight once the server has asked the mirror for its first page.
  for (int waited = 0; waited < 1000 && mirror.requests().empty(); ++waited) std::this_thread::sleep_for(milliseconds(10));
  EXPECT_EQ(server.stop(SIGTERM), 0) << server.err();
  const http_answer answer = in_flight.get();
  EXPECT_EQ(answer.status, 200) << answer.body << answer.error;
  EXPECT_NE(server.err().find("melodara: stopped"), std::string::npos) << server.err();
  for (const std::string& page : kPodLipouPages) EXPECT_EQ(mirror.hits(page), 1u) << page;
}

TEST(serve_load, SlowAndSurplusClientsAreTurnedAwayAndTheRestAreServed) {
  serve_process server({"--threads", "2", "--max-connections", "3", "--header-timeout", "1"});
  const std::string target = get_query(expected::kBluesArtist, expected::kBluesTitle);
  {
    // A client that sends its headers a byte at a time, too slowly.
    raw_client slow(server.port());
    slow.send("GET / HTTP/1.1\r\nHost: x\r\n");
    std::this_thread::sleep_for(milliseconds(600));
    slow.send("X-Slow: 1\r\n");
    const std::string answer = slow.read_all();
    EXPECT_EQ(answer.rfind("HTTP/1.1 408 ", 0), 0u) << answer;
    EXPECT_NE(answer.find("\"name\":\"RequestTimeout\""), std::string::npos) << answer;
  }
  {
    // Two clients in the middle of their headers and an idle one are as many connections as
    // the server holds: the fourth is refused at once.
    raw_client first(server.port());
    raw_client second(server.port());
    first.send("GET / HTTP/1.1\r\n");
    second.send("GET / HTTP/1.1\r\n");
    std::this_thread::sleep_for(milliseconds(100));
    raw_client waiting(server.port());
    std::this_thread::sleep_for(milliseconds(100));
    const http_answer refused = http_request(server.base() + target);
    EXPECT_EQ(refused.status, 503) << refused.body;
    EXPECT_EQ(refused.header("retry-after"), "1");
    EXPECT_EQ(json::parse(refused.body)["name"], "ServiceUnavailable");
  }
  // Once those are gone (the server sees their ends a moment later), clients are served again.
  http_answer served;
  for (int attempt = 0; attempt < 20 && served.status != 200; ++attempt) {
    std::this_thread::sleep_for(milliseconds(100));
    served = http_request(server.base() + target);
  }
  EXPECT_EQ(served.status, 200) << served.body;
}

TEST(serve_load, ManyClientsAtOnceAreAllAnswered) {
  site_server mirror(MELODARA_SITE_DIR);
  mirror.answer_every_search();
  // No answer is kept between requests: every one runs its lookups, in sources of their own.
  serve_process server({"--site", mirror.base(), "--site-rate", "1000", "--threads", "8", "--memo-seconds", "0"});
  const std::vector<std::pair<std::string, int>> requests = {
      {get_query(expected::kArtist, expected::kTitle), 200},
      {get_query(expected::kArtist, "Ranní káva"), 200},
      {get_query(expected::kBluesArtist, expected::kBluesTitle), 200},
      {get_query(expected::kArtist, "Neexistující píseň"), 404},
      {"/api/search?q=" + query_encoded("Kvarteto Žabák"), 200},
      {"/api/get?artist_name=%C3", 400},
      {"/nothing", 404},
  };
  constexpr int kClients = 24;
  constexpr int kEach = 15;
  std::atomic<int> wrong{0};
  std::vector<std::thread> clients;
  for (int client = 0; client < kClients; ++client) {
    clients.emplace_back([&, client] {
      for (int i = 0; i < kEach; ++i) {
        const auto& [target, status] = requests[static_cast<std::size_t>(client + i) % requests.size()];
        if (http_request(server.base() + target).status != status) ++wrong;
      }
    });
  }
  for (std::thread& client : clients) client.join();
  EXPECT_EQ(wrong, 0) << server.err();
  EXPECT_EQ(server.stop(SIGTERM), 0) << server.err();
}

TEST(serve_load, ASecondServerOnTheSamePortIsRefused) {
  serve_process first({});
  const std::string listen = "127.0.0.1:" + std::to_string(first.port());
  const std::string command = std::string(MELODARA_TOOL) + " serve --listen " + listen + " 2>&1";
  std::FILE* second = ::popen(command.c_str(), "r");
  ASSERT_NE(second, nullptr);
  std::string said;
  char buffer[512];
  std::size_t count = 0;
  while ((count = std::fread(buffer, 1, sizeof(buffer), second)) > 0) said.append(buffer, count);
  const int status = ::pclose(second);
  EXPECT_EQ(WEXITSTATUS(status), 3) << said;
  EXPECT_EQ(said, "melodara: cannot listen on 127.0.0.1 port " + std::to_string(first.port()) +
                      ": Address already in use\n");
  EXPECT_EQ(http_request(first.base() + "/").status, 404);
}
