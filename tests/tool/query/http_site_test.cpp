// The tool against a mirror of the site on 127.0.0.1: the offline site served over HTTP,
// and pages that misbehave as real servers and networks do. Each must end in the lyric or
// in a clear error with the right exit status, within its time, and leave no partial file.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <netinet/in.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/closed_port.h"
#include "expected_lyrics.h"
#include "raw_server.h"
#include "scratch_directory.h"
#include "self_signed_certificate.h"
#include "site_server.h"
#include "tool_process.h"

namespace {

using expected::kArtist;
using expected::kTitle;

// Like http_search: one mirror of the bundled site for the whole suite. Hit counts and the request
// log therefore accumulate across tests.
class http_site : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server = std::make_unique<site_server>(MELODARA_SITE_DIR); }
  static void TearDownTestSuite() { server.reset(); }

  // The tool with pages from the mirror, and no proxy between it and 127.0.0.1.
  static tool_run run_against_mirror(std::vector<std::string> arguments) {
    // Appended after the command's own arguments, so that every run reads the mirror.
    arguments.insert(arguments.end(), {"--site", server->base()});
    return run_tool(arguments);
  }

  static std::unique_ptr<site_server> server;
};
// Defines the suite's static server.
std::unique_ptr<site_server> http_site::server;

// One page of the mirror loaded with `load ... -o FILE` over a file that is already there:
// what the file then holds, or the error that left it as it was.
struct page_case {
  const char* what;
  std::string path;
  std::vector<std::string> extra;
  int exit_code;
  std::string file;        // the whole new file on success
  // A part of the one-line error otherwise: "{base}" stands for the mirror, "{port}" for its
  // port and "{next_port}" for the port after it.
  std::string error_part;
  // Counted per path across the suite, so each path must be used by one case only.
  std::size_t requests;    // how many requests the path got
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const page_case& one, std::ostream* out) { *out << one.what; }

// Written before each run, so that a failed run can be shown to leave the file as it was.
constexpr char kOldFile[] = "the file from an earlier run";

// Replaces each marker in turn. The next search starts after the inserted text, so a replacement
// that itself contains the marker is not replaced again.
std::string replaced(std::string text, const std::string& marker, const std::string& by) {
  for (std::size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + by.size())) {
    text.replace(at, marker.size(), by);
  }
  return text;
}

// For a mirror on port 8080, "{next_port}" becomes 8081 and "{port}" becomes 8080. Port 65535
// wraps to 1 so that the next port stays valid.
std::string with_base(const std::string& text, const site_server& mirror) {
  const std::string next_port = std::to_string(mirror.port() == 65535 ? 1 : mirror.port() + 1);
  return replaced(replaced(replaced(text, "{base}", mirror.base()), "{next_port}", next_port), "{port}",
                  std::to_string(mirror.port()));
}

// The mirror fixture combined with a page_case parameter.
class http_pages : public http_site, public ::testing::WithParamInterface<page_case> {};

}  // namespace

TEST_F(http_site, SearchAndGetThroughTheMirrorGiveWhatTheOfflineSiteGives) {
  // Counted before the runs, because the suite-wide server already holds hits from earlier tests.
  const std::string search_page = "/search?q=Milena+%C5%98ezn%C3%AD%C4%8Dkov%C3%A1";
  const std::size_t searched_before = server->hits(search_page);
  const tool_run search = run_against_mirror({"search", kArtist, kTitle});
  EXPECT_EQ(search.exit_code, 0) << how_it_ended(search) << search.err;
  EXPECT_EQ(search.out, expected::kSearchTable);
  EXPECT_EQ(search.err, "");

  const tool_run get = run_against_mirror({"get", kArtist, kTitle});
  EXPECT_EQ(get.exit_code, 0) << how_it_ended(get) << get.err;
  EXPECT_EQ(get.out, expected::kKaraokeFile);

  // A scheme is a scheme in any case.
  const std::string upper_case_mirror = "HTTP://127.0.0.1:" + std::to_string(server->port());
  const tool_run upper_case = run_tool({"get", kArtist, kTitle, "--site", upper_case_mirror});
  EXPECT_EQ(upper_case.exit_code, 0) << how_it_ended(upper_case) << upper_case.err;
  EXPECT_EQ(upper_case.out, expected::kKaraokeFile);

  // The query keeps the component's own encoding on its way to the mirror, and every
  // request carries the component's user agent and accepts compression.
  EXPECT_EQ(server->hits(search_page), searched_before + 3);
  // Every request the mirror has recorded so far, including those from earlier tests in the suite.
  for (const served_request& request : server->requests()) {
    EXPECT_EQ(request.user_agent, "Mozilla Firefox") << request.target;
    EXPECT_NE(request.accept_encoding.find("gzip"), std::string::npos) << request.target;
  }
}

TEST_P(http_pages, EndInTheLyricOrInAClearErrorAndNeverInAPartialFile) {
  const page_case& page = GetParam();
  const scratch_directory scratch;
  const std::string file = scratch.file("lyric.txt");
  // The target file already exists, so a success must replace it whole and a failure must leave it
  // untouched.
  scratch_directory::write(file, kOldFile);
  const std::string address = server->base() + page.path;
  std::vector<std::string> arguments{"load", address, "-o", file};
  arguments.insert(arguments.end(), page.extra.begin(), page.extra.end());

  const tool_run run = run_against_mirror(arguments);

  // Each case must finish within 10 s, including the slow page, which is bounded by --timeout.
  EXPECT_EQ(run.exit_code, page.exit_code) << how_it_ended(run) << " after " << run.took.count() << " ms: " << run.err;
  EXPECT_LT(run.took.count(), 10'000);
  EXPECT_EQ(run.out, "");
  if (page.exit_code == 0) {
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(scratch_directory::read(file), page.file);
  } else {
    EXPECT_EQ(run.err.rfind("melodara: ", 0), 0u) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    // The markers are replaced with this mirror's address and ports before the search.
    EXPECT_NE(run.err.find(with_base(page.error_part, *server)), std::string::npos) << run.err;
    EXPECT_EQ(scratch_directory::read(file), kOldFile);
  }
  // Only the target remains, so no temporary file is left beside it, whatever the outcome.
  EXPECT_EQ(scratch.entries(), std::set<std::string>{"lyric.txt"});
  // A redirect loop makes 6 requests (the first and 5 redirects). A 503 is asked for once more,
  // which makes 2. Refused redirects are requested once.
  EXPECT_EQ(server->hits(page.path), page.requests);
  // No request carries credentials, not even after the redirect whose target holds a user name.
  for (const served_request& request : server->requests()) {
    EXPECT_EQ(request.authorization, "") << "credentials sent with " << request.target;
  }
}

// Redirects are followed only within the same scheme, host and port. A target with a space is
// still followed, while an invalid port is refused. A 503 followed by success counts as success,
// the lyric ends at a NUL byte, and pages over 64 MB are refused.
INSTANTIATE_TEST_SUITE_P(
    cases, http_pages,
    ::testing::Values(
        page_case{"Missing", "/texty-pisni/milena-reznickova-nic", {}, 1, "",
                  "no lyric at {base}/texty-pisni/milena-reznickova-nic", 1},
        page_case{"RedirectOnTheSameHost", test_pages::kRedirectSameHost, {}, 0, expected::kTextFile, "", 1},
        page_case{"RedirectToAnotherHost", test_pages::kRedirectOtherHost, {}, 3, "",
                  "{base}/texty-pisni/redirect-other-host: redirected to http://localhost:",
                  1},
        page_case{"RedirectLoop", test_pages::kRedirectLoop, {}, 3, "",
                  "{base}/texty-pisni/redirect-loop: more than 5 redirects", 6},
        page_case{"RedirectToAnotherPort", test_pages::kRedirectOtherPort, {}, 3, "",
                  "{base}/texty-pisni/redirect-other-port: redirected to http://127.0.0.1:{next_port}/texty-pisni/"
                  "milena-reznickova-pod-lipou, which changes the port from {port} to {next_port}",
                  1},
        page_case{"RedirectToAnotherScheme", test_pages::kRedirectOtherScheme, {}, 3, "",
                  "{base}/texty-pisni/redirect-other-scheme: redirected to https://127.0.0.1:{port}/texty-pisni/"
                  "milena-reznickova-pod-lipou, which changes the scheme from http to https",
                  1},
        page_case{"RedirectWithCredentials", test_pages::kRedirectWithUser, {}, 3, "",
                  "{base}/texty-pisni/redirect-with-user: redirected to {base}/texty-pisni/milena-reznickova-pod-lipou "
                  "with a user name or password, which are not sent anywhere",
                  1},
        page_case{"RedirectToAPortBeyond65535", test_pages::kRedirectBadPort, {}, 3, "",
                  "{base}/texty-pisni/redirect-bad-port: redirected to http://127.0.0.1:99999/texty-pisni/x, which is "
                  "not a valid address (Port number was not a decimal number between 0 and 65535)",
                  1},
        page_case{"RedirectToATargetWithASpace", test_pages::kRedirectWithSpace, {}, 0, expected::kTextFile, "", 1},
        page_case{"Gzip", test_pages::kGzip, {"--synced"}, 0, expected::kLoadedKaraokeFile, "", 1},
        page_case{"SlowerThanTheTimeout", test_pages::kSlow, {"--timeout", "0.5"}, 3, "",
                  "{base}/texty-pisni/slow: no whole answer within the 0.5 s allowed for a page", 1},
        page_case{"ServerErrorTwice", test_pages::kUnavailable, {}, 3, "",
                  "{base}/texty-pisni/unavailable: server error (HTTP 503, then HTTP 503 when asked again)", 2},
        page_case{"ServerErrorOnce", test_pages::kFlaky, {}, 0, expected::kTextFile, "", 2},
        page_case{"NulByteEndsThePage", test_pages::kWithNul, {}, 0,
                  expected::kTextBody, "", 1},
        page_case{"LargerThan64MB", test_pages::kHuge, {}, 3, "",
                  "{base}/texty-pisni/huge: the page is larger than 64 MB", 1}),
    [](const ::testing::TestParamInfo<page_case>& param) { return std::string(param.param.what); });

// An address is fetched only when it lies on the public site or on the mirror given with --site.
// "localhost" with the mirror's port is refused too, because the mirror was given as 127.0.0.1.
TEST_F(http_site, AddressOffTheSiteIsRefusedAndNeverFetched) {
  const std::size_t before = server->requests().size();
  for (const std::string& address : {"http://localhost:" + std::to_string(server->port()) + test_pages::kTextPage,
                                    std::string("https://elsewhere.example/texty-pisni/x"),
                                    std::string("ftp://www.melodara.com/texty-pisni/x")}) {
    const tool_run run = run_against_mirror({"load", address});
    EXPECT_EQ(run.exit_code, 3) << address << ": " << how_it_ended(run);
    EXPECT_EQ(run.err, "melodara: refused to fetch " + address +
                           ": not an address of https://www.melodara.com or its mirror " + server->base() + "\n");
  }
  // The refusal comes before any request; the mirror's log has not grown.
  EXPECT_EQ(server->requests().size(), before);
}

// A port with nothing listening gives status 3. The error starts with the address of the first
// page tried, the search page, followed by the transfer's own reason.
TEST_F(http_site, RefusedConnectionIsADownloadError) {
  const std::string mirror = "http://127.0.0.1:" + std::to_string(support::ClosedPort());
  const tool_run run = run_tool({"get", kArtist, kTitle, "--site", mirror});
  EXPECT_EQ(run.exit_code, 3) << how_it_ended(run);
  EXPECT_EQ(run.err.rfind("melodara: " + mirror + "/search?q=Milena+%C5%98ezn%C3%AD%C4%8Dkov%C3%A1: ", 0), 0u)
      << run.err;
  EXPECT_NE(run.err.find("Couldn't connect to server"), std::string::npos) << run.err;
}

// "\r\033[K" returns to the start of the line and erases it. Every progress update begins with
// that sequence, and the run ends on that sequence alone, which leaves the line blank.
TEST_F(http_site, ProgressLineShowsOnATerminalAndIsWipedWhenDone) {
  const std::vector<std::string> arguments{"get", kArtist, kTitle, "--site", server->base()};
  run_setup on_terminal;
  on_terminal.stderr_on_terminal = true;

  const tool_run shown = run_tool(arguments, on_terminal);
  EXPECT_EQ(shown.exit_code, 0) << how_it_ended(shown) << shown.err;
  EXPECT_EQ(shown.out, expected::kKaraokeFile);
  // The first update for the search page shows 0 B received so far.
  EXPECT_NE(shown.err.find("\r\033[Kdownloading /search?q=Milena+%C5%98ezn%C3%AD%C4%8Dkov%C3%A1  0 B"),
            std::string::npos)
      << shown.err;
  EXPECT_NE(shown.err.find("\r\033[Kdownloading /karaoke/milena-reznickova-pod-lipou"), std::string::npos);
  const std::string wipe = "\r\033[K";
  // The last bytes written to standard error are the erase sequence, so no progress text is left
  // on screen.
  EXPECT_EQ(shown.err.substr(shown.err.size() - wipe.size()), wipe) << shown.err;

  auto quiet = arguments;
  quiet.push_back("--quiet");
  // --quiet removes the progress line even on a terminal.
  const tool_run silent = run_tool(quiet, on_terminal);
  EXPECT_EQ(silent.exit_code, 0) << how_it_ended(silent);
  EXPECT_EQ(silent.err, "");
}

// A self-signed certificate fails verification during the handshake, so no HTTP request ever
// reaches the server.
TEST(https_site, CertificateThatNoAuthoritySignedIsRefused) {
  const self_signed_certificate certificate;
  const site_server server(MELODARA_SITE_DIR, &certificate);
  const tool_run run = run_tool({"get", kArtist, kTitle, "--site", server.base()});
  EXPECT_EQ(run.exit_code, 3) << how_it_ended(run);
  EXPECT_EQ(run.err.rfind("melodara: " + server.base() + "/search?q=Milena+%C5%98ezn%C3%AD%C4%8Dkov%C3%A1: SSL certificate problem: ", 0), 0u)
      << run.err;
  EXPECT_TRUE(server.requests().empty());
}

// A server that answers with fixed bytes, whatever is asked. Each malformed answer gives status 3
// and one line that names what is wrong with it.
TEST(raw_answers, AnswersThatAreNoProperHttpAreNamedForWhatTheyAre) {
  struct raw_case {
    std::string answer;
    std::string reason;
  };
  // The header is passed two ways: by one 200 kB line, or by 20000 short lines that add up to more
  // than 200 kB.
  const raw_case cases[] = {
      {"HTTP/1.1 200 OK\r\nX-Filler: " + std::string(200 * 1024, 'a') + "\r\nContent-Length: 2\r\n\r\nhi",
       "the answer's header is larger than 100 kB"},
      {"HTTP/1.1 200 OK\r\n" + [] {
         std::string lines;
         for (int n = 0; n < 20000; ++n) lines += "X-Line: " + std::to_string(n) + "\r\n";
         return lines;
       }() + "Content-Length: 2\r\n\r\nhi",
       "the answer's header is larger than 100 kB"},
      {"GARBAGE 200 OK\r\n\r\nhello", "the server's answer is not HTTP (no valid status line)"},
      {"HTTP/1.1 100 Continue\r\n\r\nhello there",
       "the server's answer is not HTTP (no valid status line after an interim HTTP 100)"},
  };
  // Each case starts its own raw server, and the `load` path only needs to be a valid site path.
  for (const raw_case& one : cases) {
    const raw_server server(one.answer);
    const tool_run run = run_tool({"load", "/texty-pisni/x", "--site", server.base()});
    EXPECT_EQ(run.exit_code, 3) << one.reason << ": " << how_it_ended(run);
    EXPECT_EQ(run.err, "melodara: " + server.base() + "/texty-pisni/x: " + one.reason + "\n");
  }
}

// A signal during a download ends the command with 128 plus the signal number: 2 + 128 = 130 and
// 15 + 128 = 143. No file is left behind.
TEST_F(http_site, CtrlCAndSigtermEndTheCommandAsAToolDuringADownload) {
  struct stop_case {
    int signal;
    int after_ms;  // soon after the start, or well into the slow page
    int exit_code;
  };
  // Not at once: a signal before the program's own code runs (while the system loads its
  // libraries) ends any program by the signal itself.
  const stop_case cases[] = {{SIGINT, 100, 130}, {SIGTERM, 100, 143}, {SIGINT, 800, 130}, {SIGTERM, 800, 143}};
  // Each case uses a new folder, so an empty listing shows that no output or temporary file was
  // left.
  for (const stop_case& one : cases) {
    const scratch_directory scratch;
    run_setup setup;
    setup.signal = one.signal;
    // At 100 ms the run has only just started, and at 800 ms it is waiting on the slow page.
    setup.signal_after = std::chrono::milliseconds(one.after_ms);
    const tool_run stopped = run_tool({"load", server->base() + test_pages::kSlow, "-o", scratch.file("x.txt"),
                                       "--site", server->base()},
                                      setup);
    EXPECT_EQ(stopped.exit_code, one.exit_code) << strsignal(one.signal) << " after " << one.after_ms << " ms: "
                                                << how_it_ended(stopped) << stopped.err;
    // The stop must end the command cleanly, without reporting a "structured exception".
    EXPECT_EQ(stopped.err.find("structured exception"), std::string::npos) << stopped.err;
    EXPECT_TRUE(scratch.entries().empty());
  }
}
