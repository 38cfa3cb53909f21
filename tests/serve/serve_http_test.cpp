// `melodara serve` as a hostile client sees it, over raw sockets where a client library would
// tidy the request: heads that two parties could read differently are refused and the
// connection closed, bodies are never read as requests, Range changes nothing, keep-alive and
// pipelining keep their order, idle and half-sent connections hold nothing that others need,
// and a stalled log or a SIGHUP does not stop the server.
#include <gtest/gtest.h>

#include <signal.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "http_client.h"
#include "raw_client.h"
#include "serve_process.h"
#include "tests/tool/expected_lyrics.h"

namespace {

using json = nlohmann::json;
using std::chrono::milliseconds;

// An id that no test hands out: its answer is 404.
const std::string kUnknownId = "/api/get/2147483647";

std::string get_target() {
  return "/api/get?artist_name=" + query_encoded(expected::kArtist) + "&track_name=" + query_encoded(expected::kTitle);
}

// A GET of `target` with the headers in `headers` (each ending in CR LF).
std::string get_of(const std::string& target, const std::string& headers = "Host: x\r\n") {
  return "GET " + target + " HTTP/1.1\r\n" + headers + "\r\n";
}

class serve_http : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server = std::make_unique<serve_process>(std::vector<std::string>{"--log"}); }
  static void TearDownTestSuite() { server.reset(); }

  // What the server sends back for `request` sent whole on a new connection, until it closes.
  static std::string exchange(const std::string& request) {
    raw_client client(server->port());
    client.send(request);
    return client.read_all();
  }

  static std::unique_ptr<serve_process> server;
};
std::unique_ptr<serve_process> serve_http::server;

}  // namespace

TEST_F(serve_http, HeadsThatCouldBeReadTwoWaysAre400AndCloseTheConnection) {
  const struct refusal {
    const char* what;
    std::string head;
  } cases[] = {
      {"two different Content-Lengths", "Host: x\r\nContent-Length: 1\r\nContent-Length: 2\r\n"},
      {"Content-Length not a number", "Host: x\r\nContent-Length: 1x\r\n"},
      {"Transfer-Encoding on a GET", "Host: x\r\nTransfer-Encoding: chunked\r\n"},
      {"no Host", ""},
      {"two Hosts", "Host: a\r\nHost: b\r\n"},
      {"obs-fold", "Host: x\r\nX-Folded: a\r\n b\r\n"},
      {"a blank before the colon", "Host : x\r\n"},
      {"a tab before the colon", "Host\t: x\r\n"},
      {"a NUL in a value", std::string("Host: x\r\nX-Nul: a\0b\r\n", 22)},
      {"a CR in a value", "Host: x\r\nX-Cr: a\rb\r\n"},
      {"an escape in a value", "Host: x\r\nX-Esc: a\x1b[2Jb\r\n"},
      {"a line without a colon", "Host: x\r\nNoColon\r\n"},
  };
  for (const refusal& one : cases) {
    // A second request follows on the same connection: it must never be answered.
    const std::string received = exchange(get_of(get_target(), one.head) + get_of(kUnknownId));
    EXPECT_EQ(status_lines(received), "HTTP/1.1 400 Bad Request\n") << one.what << ": " << received;
    EXPECT_NE(received.find("Connection: close\r\n"), std::string::npos) << one.what;
    EXPECT_NE(received.find("Access-Control-Allow-Origin: *\r\n"), std::string::npos) << one.what;
    const json body = json::parse(received.substr(received.find("\r\n\r\n") + 4), nullptr, false);
    EXPECT_EQ(body["statusCode"], 400) << one.what << ": " << received;
  }
  // The same Content-Length twice says one thing: the body is read and dropped.
  const std::string same = exchange(get_of(get_target(), "Host: x\r\nContent-Length: 2\r\nContent-Length: 2\r\n"
                                                         "Connection: close\r\n") + "ab");
  EXPECT_EQ(status_lines(same), "HTTP/1.1 200 OK\n") << same;
}

TEST_F(serve_http, ABodyOnAGetIsDroppedAndNeverReadAsARequest) {
  const std::string smuggled = get_of(kUnknownId, "Host: x\r\n");
  const std::string outer =
      get_of(get_target(), "Host: x\r\nContent-Length: " + std::to_string(smuggled.size()) + "\r\n") + smuggled;
  raw_client client(server->port());
  client.send(outer + get_of("/nothing", "Host: x\r\nConnection: close\r\n"));
  const std::string received = client.read_all();
  // The outer GET and the request after it: nothing for the one inside the body.
  EXPECT_EQ(status_lines(received), "HTTP/1.1 200 OK\nHTTP/1.1 404 Not Found\n") << received;
  EXPECT_EQ(received.find("TrackNotFound"), std::string::npos) << received;
  // A body over 8 KB is refused and ends the connection.
  const std::string large =
      exchange(get_of(get_target(), "Host: x\r\nContent-Length: 100000\r\n") + std::string(100000, 'a'));
  EXPECT_EQ(status_lines(large), "HTTP/1.1 413 Payload Too Large\n") << large;
}

TEST_F(serve_http, RangeIsIgnoredAndTheWholeAnswerSent) {
  const std::string whole = http_request(server->base() + get_target()).body;
  std::string ranges = "bytes=0-3";
  for (int part = 0; part < 2600; ++part) ranges += ",0-";
  for (const std::string& range : {std::string("bytes=0-3"), ranges.substr(0, 7000)}) {
    const std::string received = exchange(get_of(get_target(), "Host: x\r\nRange: " + range + "\r\nConnection: close\r\n"));
    EXPECT_EQ(status_lines(received), "HTTP/1.1 200 OK\n");
    EXPECT_EQ(received.substr(received.find("\r\n\r\n") + 4), whole);
  }
}

TEST_F(serve_http, ConnectionTokensVersionsAndTargetFormsAreReadAsRfc9112Says) {
  // Connection: Close in any case ends the connection after the answer.
  for (const char* close : {"close", "Close", "CLOSE", "keep-alive, Close"}) {
    raw_client client(server->port());
    client.send(get_of(kUnknownId, std::string("Host: x\r\nConnection: ") + close + "\r\n"));
    const std::string received = client.read_answers(1);
    EXPECT_NE(received.find("Connection: close"), std::string::npos) << close;
    EXPECT_TRUE(client.closed_by_server()) << close;
  }
  {
    // HTTP/1.0 with keep-alive is kept alive, and says so.
    raw_client client(server->port());
    client.send("GET /api/get/2147483647 HTTP/1.0\r\nConnection: keep-alive\r\n\r\n");
    const std::string first = client.read_answers(1);
    EXPECT_EQ(first.rfind("HTTP/1.0 404 ", 0), 0u) << first;
    EXPECT_NE(first.find("Connection: keep-alive"), std::string::npos) << first;
    client.send("GET /api/get/2147483646 HTTP/1.0\r\n\r\n");
    const std::string second = client.read_all();
    EXPECT_EQ(status_lines(second), "HTTP/1.0 404 Not Found\n") << second;
    EXPECT_EQ(second.find("eep-"), std::string::npos) << second;
  }
  // The absolute form names the same resource; a fragment is refused, as the README says.
  const std::string absolute = exchange("GET http://127.0.0.1" + get_target() + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(status_lines(absolute), "HTTP/1.1 200 OK\n") << absolute;
  const std::string fragment = exchange(get_of(get_target() + "#part", "Host: x\r\nConnection: close\r\n"));
  EXPECT_EQ(status_lines(fragment), "HTTP/1.1 400 Bad Request\n") << fragment;
  // Blank lines before a request line are skipped.
  const std::string blank = exchange("\r\n\r\n" + get_of(kUnknownId, "Host: x\r\nConnection: close\r\n"));
  EXPECT_EQ(status_lines(blank), "HTTP/1.1 404 Not Found\n") << blank;
}

TEST_F(serve_http, PipelinedRequestsAreAnsweredInOrder) {
  raw_client client(server->port());
  client.send(get_of(kUnknownId) + get_of(get_target()) + get_of("/nothing") + "HEAD " + get_target() +
              " HTTP/1.1\r\nHost: x\r\n\r\n" + get_of(kUnknownId, "Host: x\r\nConnection: close\r\n"));
  const std::string received = client.read_all();
  EXPECT_EQ(status_lines(received),
            "HTTP/1.1 404 Not Found\nHTTP/1.1 200 OK\nHTTP/1.1 404 Not Found\nHTTP/1.1 200 OK\nHTTP/1.1 404 Not Found\n")
      << received;
}

TEST_F(serve_http, OversizedAndSlowHeadsAreRefusedAndLoggedWithTheClient) {
  const std::string long_line = exchange("GET /" + std::string(9000, 'a') + " HTTP/1.1\r\n\r\n");
  EXPECT_EQ(status_lines(long_line), "HTTP/1.1 414 URI Too Long\n") << long_line;
  const std::string big_head = exchange("GET / HTTP/1.1\r\nHost: x\r\nX-Big: " + std::string(9000, 'a') + "\r\n\r\n");
  EXPECT_EQ(status_lines(big_head), "HTTP/1.1 431 Request Header Fields Too Large\n") << big_head;
  const std::string no_host = exchange("GET /api/get HTTP/1.1\r\n\r\n");
  EXPECT_EQ(status_lines(no_host), "HTTP/1.1 400 Bad Request\n") << no_host;
  // Every answer is logged with the client's address, refusals included.
  std::this_thread::sleep_for(milliseconds(200));
  const std::string log = server->err();
  EXPECT_NE(log.find("127.0.0.1 \"GET /aaaa"), std::string::npos);
  EXPECT_NE(log.find("\" 431 "), std::string::npos) << log;
  EXPECT_NE(log.find("127.0.0.1 \"GET /api/get\" 400 "), std::string::npos) << log;
}

TEST(serve_connections, IdleAndHalfSentConnectionsHoldNothingThatOthersNeed) {
  serve_process server({"--threads", "1", "--max-connections", "200", "--header-timeout", "30"});
  std::vector<std::unique_ptr<raw_client>> idle;
  for (int i = 0; i < 150; ++i) {
    idle.push_back(std::make_unique<raw_client>(server.port()));
    if (i % 2 == 0) idle.back()->send("GET / HTTP/1.1\r\nHost: x\r\nX-Slow: ");
  }
  std::this_thread::sleep_for(milliseconds(100));
  // Before the keep-alive's idle time (5 s) could free anything.
  const http_answer answer = http_request(server.base() + get_target(), "GET", 2'000);
  EXPECT_EQ(answer.status, 200) << answer.error;
  // A stop ends idle and half-sent connections at once.
  const auto asked = std::chrono::steady_clock::now();
  EXPECT_EQ(server.stop(SIGTERM), 0) << server.err();
  EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(5));
}

TEST(serve_connections, ConnectionsBeyondTheMostAre503WithCorsAndLogged) {
  serve_process server({"--max-connections", "3", "--log"});
  std::vector<std::unique_ptr<raw_client>> held;
  for (int i = 0; i < 3; ++i) {
    held.push_back(std::make_unique<raw_client>(server.port()));
    held.back()->send("GET / HTTP/1.1\r\n");
  }
  std::this_thread::sleep_for(milliseconds(200));
  const http_answer refused = http_request(server.base() + get_target());
  EXPECT_EQ(refused.status, 503) << refused.body;
  EXPECT_EQ(refused.header("retry-after"), "1");
  EXPECT_EQ(refused.header("access-control-allow-origin"), "*");
  EXPECT_EQ(json::parse(refused.body)["name"], "ServiceUnavailable");
  held.clear();
  http_answer served;
  for (int attempt = 0; attempt < 20 && served.status != 200; ++attempt) {
    std::this_thread::sleep_for(milliseconds(100));
    served = http_request(server.base() + get_target());
  }
  EXPECT_EQ(served.status, 200) << served.body;
  EXPECT_NE(server.err().find("127.0.0.1 \"- -\" 503 "), std::string::npos) << server.err();
}

TEST(serve_connections, AStalledLogNeitherStopsAnswersNorTheStop) {
  serve_process server({"--log"});
  // Far more log lines than a pipe holds, while nobody reads them.
  const auto ask_many = [&] {
    int answered = 0;
    for (int i = 0; i < 3000; ++i) {
      answered += http_request(server.base() + "/api/get/" + std::to_string(i + 1), "GET", 5'000).status == 404;
    }
    return answered;
  };
  server.stall_err(true);
  EXPECT_EQ(ask_many(), 3000);
  // Read again, the log says how many lines it could not write.
  server.stall_err(false);
  http_request(server.base() + kUnknownId);
  std::this_thread::sleep_for(milliseconds(500));
  EXPECT_NE(server.err().find(" log lines dropped while the log's output was not taking them\n"), std::string::npos);
  // Stalled again, SIGTERM still ends the server.
  server.stall_err(true);
  EXPECT_EQ(ask_many(), 3000);
  ASSERT_EQ(::kill(server.pid(), SIGTERM), 0);
  bool ended = false;
  for (int waited = 0; waited < 100 && !ended; ++waited) {
    std::this_thread::sleep_for(milliseconds(50));
    std::ifstream stat("/proc/" + std::to_string(server.pid()) + "/stat");
    std::string pid, name, state;
    stat >> pid >> name >> state;
    ended = state == "Z";
  }
  EXPECT_TRUE(ended);
  EXPECT_EQ(server.stop(SIGTERM), 0);
}

TEST(serve_connections, SighupChangesNothing) {
  serve_process server({});
  ASSERT_EQ(::kill(server.pid(), SIGHUP), 0);
  std::this_thread::sleep_for(milliseconds(200));
  EXPECT_EQ(http_request(server.base() + get_target()).status, 200);
  EXPECT_EQ(server.stop(SIGTERM), 0) << server.err();
}
