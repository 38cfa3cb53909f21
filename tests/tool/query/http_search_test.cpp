// Searches against a mirror whose pages make a search long, repetitive or broken: the
// command keeps to its bounds and shows what it found.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "site_pages.h"
#include "site_server.h"
#include "tool_process.h"

namespace {

// The public site's base address.
constexpr char kSite[] = "https://www.melodara.com";
// The one title that every artist page in this file lists, and the title that every search asks
// for.
constexpr char kTitle[] = "Píseň";

// The search page's address for an artist name of ASCII letters and spaces.
std::string search_target(std::string artist) {
  // Only spaces are encoded, so "Repeated Artist" becomes "/search?q=Repeated+Artist". Any other
  // byte that needs encoding would give a target the tool never asks for.
  std::replace(artist.begin(), artist.end(), ' ', '+');
  return "/search?q=" + artist;
}

// Counts newline characters, so a last line without a newline is not counted.
std::size_t lines_in(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// A single server lives for the whole suite, and the pages that one test serves stay in place for
// the others. Each test therefore uses artist names and paths of its own, so that hit counts are
// not mixed up between tests.
class http_search : public ::testing::Test {
 protected:
  // The server starts out with the bundled site's pages, and each test adds its own pages to it.
  static void SetUpTestSuite() { server = std::make_unique<site_server>(MELODARA_SITE_DIR); }
  static void TearDownTestSuite() { server.reset(); }

  // A search page listing `count` entries named `artist`, entry N linking `href(N)`, and an
  // artist page at each distinct address with one song of the title, text and karaoke.
  template <typename Href>
  static void serve_artist(const std::string& artist, std::size_t count, Href href,
                           std::chrono::milliseconds delay = std::chrono::milliseconds(0)) {
    // Entry n links href(n). Several entries may share one address.
    std::vector<site_pages::artist_entry> entries;
    for (std::size_t n = 1; n <= count; ++n) entries.push_back({href(n), artist});
    server->serve(search_target(artist), site_pages::search_page(entries));
    for (const site_pages::artist_entry& entry : entries) {
      // The slug is everything after the last '/'. For "/interpreti/slow-3" it is "slow-3", which
      // then names both the album and the song row.
      const std::string slug = entry.href.substr(entry.href.rfind('/') + 1);
      // A shared address is served again with the same page. The optional delay postpones each
      // answer, which lets the time limit be tested.
      server->serve(entry.href, site_pages::artist_page("Album " + slug, {{kTitle, slug}}), delay);
    }
  }

  // Extra options go after --site, so that each test can add bounds such as --max-pages.
  static tool_run search(const std::string& artist, std::vector<std::string> extra = {}) {
    std::vector<std::string> arguments{"search", artist, kTitle, "--site", server->base()};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return run_tool(arguments);
  }

  static std::unique_ptr<site_server> server;
};
// Defines the fixture's static server, which SetUpTestSuite creates and TearDownTestSuite
// destroys.
std::unique_ptr<site_server> http_search::server;

}  // namespace

// 300 entries that all point to one artist page.
TEST_F(http_search, RepeatedEntriesCostOneRequestAndEachResultIsShownOnce) {
  serve_artist("Repeated Artist", 300, [](std::size_t) { return std::string("/interpreti/repeated"); });

  const tool_run run = search("Repeated Artist");

  EXPECT_EQ(run.exit_code, 0) << how_it_ended(run) << run.err;
  EXPECT_EQ(run.err, "");
  // Duplicate entries produce duplicate results at most once in the table.
  EXPECT_EQ(lines_in(run.out), 3u) << run.out;  // the header, the text result, the karaoke result
  // One request for all 300 entries, so repeated addresses are fetched only once.
  EXPECT_EQ(server->hits("/interpreti/repeated"), 1u);
}

// The cap of 100000 results in one list is passed, so the tool warns and still exits with 0.
TEST_F(http_search, AnArtistListedOverAndOverCannotFillMemoryWithResults) {
  // 600 songs, text and karaoke: 1,200 results for each of 100 entries, 120,000 in all.
  std::vector<site_pages::song_row> songs;
  for (int n = 0; n < 600; ++n) songs.push_back({kTitle, "long-" + std::to_string(n)});
  server->serve("/interpreti/long", site_pages::artist_page("Long", songs));
  server->serve(search_target("Long Artist"),
                site_pages::search_page(std::vector<site_pages::artist_entry>(100, {"/interpreti/long", "Long Artist"})));

  const tool_run run = search("Long Artist");

  EXPECT_EQ(run.exit_code, 0) << how_it_ended(run) << run.err;
  EXPECT_EQ(run.err, "melodara: warning: the search found more than 100000 results, the most that one list keeps; "
                     "the results found before it are shown\n");
  // The header plus one entry's 1200 results, so each result is shown only once even though the
  // list overflowed.
  EXPECT_EQ(lines_in(run.out), 1u + 1200) << run.out.substr(0, 500);
  // The shared page was fetched once, not once for each of the 100 entries.
  EXPECT_EQ(server->hits("/interpreti/long"), 1u);
}

// The limit on the whole command stops the search partway through and keeps what it found.
// --timeout 1.5 lets each 0.6 s page through on its own.
TEST_F(http_search, TheWholeSearchKeepsToItsTimeLimitAndShowsWhatItFound) {
  // Twelve matching artists, each page answered after 0.6 s: 7 s in all, past a limit of 2 s.
  serve_artist("Slow Artists", 12, [](std::size_t n) { return "/interpreti/slow-" + std::to_string(n); },
               std::chrono::milliseconds(600));

  const tool_run run = search("Slow Artists", {"--time-limit", "2", "--timeout", "1.5"});

  EXPECT_EQ(run.exit_code, 0) << how_it_ended(run) << run.err;
  // The run stays well under the roughly 7 s that the twelve pages would take in all, though it
  // may run past 2 s while the last page finishes.
  EXPECT_LT(run.took.count(), 4000);
  EXPECT_EQ(run.err.rfind("melodara: warning: ", 0), 0u) << run.err;
  EXPECT_NE(run.err.find("the 2 s allowed for the whole command"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("; the results found before it are shown\n"), std::string::npos) << run.err;
  // At least the header and one artist's pair of results, but fewer than all twelve artists' pairs
  // (1 + 24 lines).
  EXPECT_GE(lines_in(run.out), 3u) << run.out;
  EXPECT_LT(lines_in(run.out), 1u + 2 * 12) << run.out;
}

// The search page counts toward --max-pages 4, so only many-1 to many-3 are fetched. The fourth
// artist page is named in the warning and never requested, and the table holds 1 + 2 × 3 lines.
TEST_F(http_search, ThePageCapStopsTheSearchAndSaysSo) {
  serve_artist("Many Artists", 12, [](std::size_t n) { return "/interpreti/many-" + std::to_string(n); });

  const tool_run run = search("Many Artists", {"--max-pages", "4"});

  EXPECT_EQ(run.exit_code, 0) << how_it_ended(run) << run.err;
  EXPECT_EQ(run.err, std::string("melodara: warning: ") + server->base() +
                         "/interpreti/many-4: not fetched: 4 pages were fetched already, the most for one command; "
                         "the results found before it are shown\n");
  EXPECT_EQ(lines_in(run.out), 1u + 2 * 3) << run.out;
  EXPECT_EQ(server->hits("/interpreti/many-4"), 0u);
}

// The second artist page fails in three ways in turn: missing, unreadable, or refused. The first
// entry's results are kept, and the third entry is never fetched.
TEST_F(http_search, OneBadArtistPageKeepsTheResultsFoundBeforeIt) {
  struct bad_page {
    std::string artist;
    std::string href;     // the second entry's
    std::string content;  // served there, unless empty
    std::string reason;
  };
  const bad_page cases[] = {
      {"Mixed Missing", "/interpreti/mixed-missing", "",
       server->base() + "/interpreti/mixed-missing: the site has no page at this address (HTTP 404)"},
      {"Mixed Broken", "/interpreti/mixed-broken", "<html><body><h1>Údržba</h1></body></html>",
       server->base() + "/interpreti/mixed-broken: the page is not laid out as the site's pages are "
                        "(invalid string position)"},
      {"Mixed Refused", "/interpreti/with space", "",
       "refused to fetch " + server->base() +
           "/interpreti/with space: not a well-formed address (it holds bytes that an address cannot, such as a space)"},
  };
  for (const bad_page& one : cases) {
    // The first entry's slug comes from the artist name's length in bytes, so "Mixed Broken" (12
    // bytes) gets /interpreti/good-12.
    const std::string slug = "good-" + std::to_string(one.artist.size());
    server->serve(search_target(one.artist),
                  site_pages::search_page({{"/interpreti/" + slug, one.artist},
                                           {one.href, one.artist},
                                           {"/interpreti/never-reached", one.artist}}));
    // The first artist's only song, with its karaoke page, so that `get` can load a lyric found
    // before the bad page.
    server->serve("/interpreti/" + slug, site_pages::artist_page("First", {{kTitle, slug}}));
    // The missing case serves nothing at its address, which gives HTTP 404. The refused case's
    // address holds a space, so the tool never asks for it.
    if (!one.content.empty()) server->serve(one.href, one.content);
    server->serve("/karaoke/" + slug, site_pages::karaoke_page({{"00:01.00", "Jediný řádek"}}));

    // Every case gives the same sentence after its own reason.
    const std::string warning = "melodara: warning: " + one.reason + "; the results found before it are shown\n";
    const tool_run found = search(one.artist);
    EXPECT_EQ(found.exit_code, 0) << one.artist << ": " << how_it_ended(found) << found.err;
    EXPECT_EQ(found.err, warning);
    // The header plus the first artist's text and karaoke results.
    EXPECT_EQ(lines_in(found.out), 3u) << found.out;

    // `get` loads the karaoke lyric from among the kept results and repeats the same warning.
    const tool_run got = run_tool({"get", one.artist, kTitle, "--site", server->base()});
    EXPECT_EQ(got.exit_code, 0) << one.artist << ": " << how_it_ended(got) << got.err;
    EXPECT_NE(got.out.find("\n[00:01.00]Jediný řádek\n"), std::string::npos) << got.out;
    EXPECT_EQ(got.err, warning);
  }
  // The search stops at the bad page, so the third entry's address was never requested in any of
  // the three cases.
  EXPECT_EQ(server->hits("/interpreti/never-reached"), 0u);
}

// A missing search page is a site error with status 3, not a search that found nothing (status 1),
// because the site has a search page for any query.
TEST_F(http_search, AServerWithoutTheSearchPageIsASiteErrorNotNothingFound) {
  const tool_run run = search("Nobody Here");
  EXPECT_EQ(run.exit_code, 3) << how_it_ended(run) << run.err;
  EXPECT_EQ(run.err, std::string("melodara: ") + server->base() +
                         "/search?q=Nobody+Here: the site has no search page here (HTTP 404), though it answers every "
                         "search\n");
}
