// The page cache as the tool uses it against a mirror on 127.0.0.1: a run after another
// asks the site for nothing it already has; an old page is checked with a conditional
// request, and a 304 keeps it; what is not a whole page from a success is never kept; the
// file is found where the user's cache lives, shared by processes and sound after a kill.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "expected_lyrics.h"
#include "host/page_cache.h"
#include "scratch_directory.h"
#include "site_server.h"
#include "sqlite_file.h"
#include "tool_process.h"

namespace {

using expected::kArtist;
using expected::kTitle;
using json = nlohmann::json;

constexpr std::int64_t kDay = 86400;

std::int64_t now_seconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

class http_cache : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server = std::make_unique<site_server>(MELODARA_SITE_DIR); }
  static void TearDownTestSuite() { server.reset(); }

  // The tool with pages from the mirror, kept in this test's cache file.
  tool_run run_cached(std::vector<std::string> arguments, const run_setup& setup = {}) const {
    arguments.insert(arguments.end(), {"--site", server->base(), "--cache", cache_file});
    return run_tool(arguments, setup);
  }

  // What the server was asked since it had served `before` requests.
  static std::vector<served_request> requests_since(std::size_t before) {
    const std::vector<served_request> all = server->requests();
    return {all.begin() + static_cast<std::ptrdiff_t>(before), all.end()};
  }

  std::string cache_value(const std::string& sql) const { return sqlite_value(cache_file, sql); }
  std::int64_t kept_pages() const { return std::stoll(cache_value("SELECT count(*) FROM pages")); }
  bool keeps(const std::string& path) const {
    return cache_value("SELECT count(*) FROM pages WHERE address = '" + server->base() + path + "'") == "1";
  }
  // Makes every kept page look fetched `days` earlier than it was.
  void age_pages(std::int64_t days) const {
    cache_value("UPDATE pages SET fetched = fetched - " + std::to_string(days * kDay));
  }

  static std::unique_ptr<site_server> server;
  const scratch_directory scratch;
  const std::string cache_file = scratch.file("pages.sqlite");
};
std::unique_ptr<site_server> http_cache::server;

// One page loaded twice: the second run with --cache-days 0, so that it checks the page
// that the first run kept.
struct check_case {
  const char* what;
  std::string path;
  std::vector<std::string> extra;
  int exit_code;
  bool kept;
  // The second run's requests: how many, and what the first of them carried and got.
  std::size_t requests;
  bool if_none_match;  // the ETag that the first run kept
  std::string if_modified_since;
  int status;
};

void PrintTo(const check_case& one, std::ostream* out) { *out << one.what; }

class http_cache_checks : public http_cache, public ::testing::WithParamInterface<check_case> {};

}  // namespace

TEST_F(http_cache, ASecondRunAsksTheSiteForNothingThatTheFirstFetched) {
  const std::size_t before = server->requests().size();
  const tool_run first = run_cached({"get", kArtist, kTitle});
  ASSERT_EQ(first.exit_code, 0) << how_it_ended(first) << first.err;
  EXPECT_EQ(first.out, expected::kKaraokeFile);
  const std::vector<served_request> fetched = requests_since(before);
  ASSERT_GE(fetched.size(), 3u) << "the search page, an artist page and the karaoke page";
  EXPECT_EQ(kept_pages(), static_cast<std::int64_t>(fetched.size()));
  for (const served_request& request : fetched) EXPECT_TRUE(keeps(request.target)) << request.target;

  const std::size_t after_first = server->requests().size();
  const tool_run again = run_cached({"get", kArtist, kTitle});
  EXPECT_EQ(again.exit_code, 0) << how_it_ended(again) << again.err;
  EXPECT_EQ(again.out, expected::kKaraokeFile);
  const tool_run search = run_cached({"search", kArtist, kTitle});
  EXPECT_EQ(search.exit_code, 0) << how_it_ended(search) << search.err;
  EXPECT_EQ(search.out, expected::kSearchTable);
  EXPECT_EQ(server->requests().size(), after_first);

  // A page that no run fetched yet is fetched, and only that page.
  const tool_run plain = run_cached({"get", kArtist, kTitle, "--plain"});
  EXPECT_EQ(plain.out, expected::kTextFile);
  const std::vector<served_request> only_new = requests_since(after_first);
  ASSERT_EQ(only_new.size(), 1u);
  EXPECT_EQ(only_new[0].target, test_pages::kTextPage);
}

TEST_F(http_cache, AnOldPageIsCheckedWithTheSiteAndA304KeepsIt) {
  const std::size_t before = server->requests().size();
  ASSERT_EQ(run_cached({"get", kArtist, kTitle}).exit_code, 0);
  const std::size_t pages = server->requests().size() - before;
  const std::string etag_of_search_page = cache_value("SELECT etag FROM pages WHERE address = '" + server->base() +
                                                      "/search?q=Milena+%C5%98ezn%C3%AD%C4%8Dkov%C3%A1'");
  ASSERT_FALSE(etag_of_search_page.empty());
  age_pages(8);

  // Eight days old is young enough for --cache-days 10.
  std::size_t mark = server->requests().size();
  EXPECT_EQ(run_cached({"get", kArtist, kTitle, "--cache-days", "10"}).out, expected::kKaraokeFile);
  EXPECT_EQ(server->requests().size(), mark);

  // Past the default seven days every page is asked for with its ETag, and comes back as a
  // 304 without a body.
  const tool_run checked = run_cached({"get", kArtist, kTitle});
  EXPECT_EQ(checked.exit_code, 0) << how_it_ended(checked) << checked.err;
  EXPECT_EQ(checked.out, expected::kKaraokeFile);
  const std::vector<served_request> checks = requests_since(mark);
  EXPECT_EQ(checks.size(), pages);
  for (const served_request& request : checks) {
    EXPECT_EQ(request.status, 304) << request.target;
    EXPECT_FALSE(request.if_none_match.empty()) << request.target;
    EXPECT_EQ(request.if_modified_since, test_pages::kLastModified) << request.target;
  }
  EXPECT_EQ(checks.front().if_none_match, etag_of_search_page);
  // The 304 made every page young again: the next run asks nothing.
  EXPECT_GE(std::stoll(cache_value("SELECT min(fetched) FROM pages")), now_seconds() - 60);
  mark = server->requests().size();
  EXPECT_EQ(run_cached({"get", kArtist, kTitle}).out, expected::kKaraokeFile);
  EXPECT_EQ(server->requests().size(), mark);
}

TEST_P(http_cache_checks, SecondRunChecksWhatTheFirstKept) {
  const check_case& page = GetParam();
  std::vector<std::string> arguments{"load", server->base() + page.path};
  arguments.insert(arguments.end(), page.extra.begin(), page.extra.end());

  const tool_run first = run_cached(arguments);
  EXPECT_EQ(first.exit_code, page.exit_code) << how_it_ended(first) << first.err;
  EXPECT_EQ(keeps(page.path), page.kept);
  const std::string kept_etag = page.kept ? cache_value("SELECT coalesce(etag, '') FROM pages") : "";

  const std::size_t before = server->requests().size();
  arguments.insert(arguments.end(), {"--cache-days", "0"});
  const tool_run second = run_cached(arguments);
  EXPECT_EQ(second.exit_code, page.exit_code) << how_it_ended(second) << second.err;
  EXPECT_EQ(second.out, first.out);
  const std::vector<served_request> asked = requests_since(before);
  ASSERT_EQ(asked.size(), page.requests);
  EXPECT_EQ(asked[0].if_none_match, page.if_none_match ? kept_etag : "");
  EXPECT_EQ(asked[0].if_modified_since, page.if_modified_since);
  EXPECT_EQ(asked[0].status, page.status);
  EXPECT_EQ(keeps(page.path), page.kept);
}

INSTANTIATE_TEST_SUITE_P(
    pages, http_cache_checks,
    ::testing::Values(
        check_case{"PageOfTheSite", test_pages::kTextPage, {}, 0, true, 1, true, test_pages::kLastModified, 304},
        check_case{"LastModifiedAlone", test_pages::kLastModifiedOnly, {}, 0, true, 1, false,
                   test_pages::kLastModified, 304},
        check_case{"ChangedPageIsFetchedWhole", test_pages::kNewTagEachTime, {}, 0, true, 1, true, "", 200},
        check_case{"NoValidatorsMeansAPlainRequest", test_pages::kGzip, {"--synced"}, 0, true, 1, false, "", 200},
        check_case{"RedirectIsKeptUnderTheAddressAsked", test_pages::kRedirectSameHost, {}, 0, true, 2, true,
                   test_pages::kLastModified, 302},
        check_case{"MissingPageIsNotKept", "/texty-pisni/milena-reznickova-nic", {}, 1, false, 1, false, "", 404},
        check_case{"ServerErrorIsNotKept", test_pages::kUnavailable, {}, 3, false, 2, false, "", 503},
        check_case{"PageCutShortIsNotKept", test_pages::kHuge, {}, 3, false, 1, false, "", 200}),
    [](const ::testing::TestParamInfo<check_case>& param) { return std::string(param.param.what); });

TEST_F(http_cache, ChangedPageReplacesTheKeptOneWithItsNewTag) {
  ASSERT_EQ(run_cached({"load", server->base() + test_pages::kNewTagEachTime}).exit_code, 0);
  const std::string first_tag = cache_value("SELECT etag FROM pages");
  ASSERT_EQ(run_cached({"load", server->base() + test_pages::kNewTagEachTime, "--cache-days", "0"}).exit_code, 0);
  const std::string second_tag = cache_value("SELECT etag FROM pages");
  EXPECT_NE(second_tag, first_tag);
  EXPECT_EQ(second_tag, "\"" + std::to_string(server->hits(test_pages::kNewTagEachTime)) + "\"");
}

TEST_F(http_cache, AYoungPageStandsForTheSiteAndAnOldOneTheSiteLostIsDropped) {
  const std::string path = "/texty-pisni/milena-reznickova-nic";  // not on the site
  const std::string address = server->base() + path;
  {
    host::page_cache cache(cache_file);
    cache.store(address, {"<body class=\"lyric\"><p class=\"text\">Stará verze</p><div class=\"authors\">Nikdo</div>",
                          host::cache_clock::now(),
                          {"\"old\"", ""}});
  }
  const std::size_t before = server->requests().size();
  const tool_run young = run_cached({"load", address});
  EXPECT_EQ(young.exit_code, 0) << how_it_ended(young) << young.err;
  EXPECT_NE(young.out.find("Stará verze"), std::string::npos) << young.out;
  EXPECT_EQ(server->requests().size(), before);

  age_pages(8);
  const tool_run old = run_cached({"load", address});
  EXPECT_EQ(old.exit_code, 1) << how_it_ended(old) << old.err;
  EXPECT_EQ(old.err, "melodara: no lyric at " + address + ": the site has no page at this address (HTTP 404)\n");
  const std::vector<served_request> asked = requests_since(before);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].if_none_match, "\"old\"");
  EXPECT_FALSE(keeps(path));
}

TEST_F(http_cache, AFailedCheckLeavesTheKeptPageAsItWas) {
  const std::string address = server->base() + test_pages::kUnavailable;
  const std::int64_t fetched = now_seconds() - 30 * kDay;
  {
    host::page_cache cache(cache_file);
    cache.store(address, {"<p class=\"text\">Stará verze</p>",
                          host::cache_clock::time_point(std::chrono::seconds(fetched)),
                          {"\"old\"", ""}});
  }
  const tool_run run = run_cached({"load", address});
  EXPECT_EQ(run.exit_code, 3) << how_it_ended(run);
  EXPECT_NE(run.err.find("server error (HTTP 503, then HTTP 503 when asked again)"), std::string::npos) << run.err;
  EXPECT_EQ(cache_value("SELECT fetched || ' ' || etag || ' ' || body FROM pages"),
            std::to_string(fetched) + " \"old\" <p class=\"text\">Stará verze</p>");
}

TEST_F(http_cache, FolderSitesAndNoCacheKeepNothing) {
  const std::string cache_home = scratch.file("xdg");
  std::filesystem::create_directory(cache_home);
  run_setup with_cache_home;
  with_cache_home.environment = {{"XDG_CACHE_HOME", cache_home}};

  const tool_run bundled = run_tool({"get", kArtist, kTitle}, with_cache_home);
  EXPECT_EQ(bundled.exit_code, 0) << how_it_ended(bundled) << bundled.err;
  const tool_run folder = run_tool({"get", kArtist, kTitle, "--site", MELODARA_SITE_DIR, "--cache", cache_file});
  EXPECT_EQ(folder.exit_code, 0) << how_it_ended(folder) << folder.err;

  const std::size_t before = server->requests().size();
  for (int run = 0; run < 2; ++run) {
    const tool_run uncached =
        run_tool({"get", kArtist, kTitle, "--site", server->base(), "--no-cache"}, with_cache_home);
    EXPECT_EQ(uncached.exit_code, 0) << how_it_ended(uncached) << uncached.err;
  }
  const std::size_t pages = (server->requests().size() - before) / 2;
  EXPECT_GE(pages, 3u);
  EXPECT_EQ(server->requests().size() - before, 2 * pages) << "the second run fetched every page again";

  EXPECT_TRUE(std::filesystem::is_empty(cache_home));
  EXPECT_EQ(scratch.entries(), std::set<std::string>{"xdg"});
}

TEST_F(http_cache, TheDefaultFileLivesInTheUsersCacheDirectory) {
  struct place_case {
    const char* what;
    std::vector<std::pair<std::string, std::optional<std::string>>> environment;
    std::string file;
  };
  const std::string home = scratch.file("home");
  const std::string xdg = scratch.file("xdg");
  const std::vector<place_case> cases = {
      {"XdgCacheHome", {{"XDG_CACHE_HOME", xdg}, {"HOME", home}}, xdg + "/melodara/pages.sqlite"},
      {"HomeWithoutXdg", {{"XDG_CACHE_HOME", std::nullopt}, {"HOME", home}}, home + "/.cache/melodara/pages.sqlite"},
      {"RelativeXdgIsIgnored",
       {{"XDG_CACHE_HOME", "relative/cache"}, {"HOME", home}},
       home + "/.cache/melodara/pages.sqlite"},
  };
  for (const place_case& place : cases) {
    SCOPED_TRACE(place.what);
    std::filesystem::remove_all(home);
    std::filesystem::remove_all(xdg);
    run_setup setup;
    setup.environment = place.environment;
    const tool_run run = run_tool({"get", kArtist, kTitle, "--site", server->base()}, setup);
    EXPECT_EQ(run.exit_code, 0) << how_it_ended(run) << run.err;
    ASSERT_TRUE(std::filesystem::exists(place.file));
    EXPECT_GE(std::stoll(sqlite_value(place.file, "SELECT count(*) FROM pages")), 3);
    const tool_run stats = run_tool({"cache", "stats", "--json"}, setup);
    EXPECT_EQ(json::parse(stats.out)["file"], place.file);
  }

  run_setup nowhere;
  nowhere.environment = {{"XDG_CACHE_HOME", std::nullopt}, {"HOME", std::nullopt}};
  const tool_run run = run_tool({"get", kArtist, kTitle, "--site", server->base()}, nowhere);
  EXPECT_EQ(run.exit_code, 3) << how_it_ended(run);
  EXPECT_EQ(run.err,
            "melodara: no place for the page cache: neither XDG_CACHE_HOME nor HOME is set (name a file with "
            "--cache FILE, or fetch without one with --no-cache)\n");
  const tool_run without = run_tool({"get", kArtist, kTitle, "--site", server->base(), "--no-cache"}, nowhere);
  EXPECT_EQ(without.exit_code, 0) << how_it_ended(without) << without.err;
}

TEST_F(http_cache, ClearSetsADamagedFileAsideAndMakesANewCache) {
  ASSERT_EQ(run_cached({"get", kArtist, kTitle}).exit_code, 0);
  // The schema's page overwritten, its header kept: SQLite opens the file and finds it damaged.
  {
    std::fstream damaged(cache_file, std::ios::in | std::ios::out | std::ios::binary);
    damaged.seekp(100);
    const std::string junk(3000, '\x5a');
    damaged.write(junk.data(), static_cast<std::streamsize>(junk.size()));
  }
  const tool_run get = run_cached({"get", kArtist, kTitle});
  EXPECT_EQ(get.exit_code, 3);
  EXPECT_EQ(get.err, "melodara: page cache " + cache_file +
                         ": database disk image is malformed (run `melodara cache clear` to set the damaged file "
                         "aside and start a new cache)\n");
  const tool_run stats = run_cached({"cache", "stats"});
  EXPECT_EQ(stats.exit_code, 3);
  EXPECT_EQ(stats.out, "file    " + cache_file + "\nsize    " + std::to_string(std::filesystem::file_size(cache_file)) +
                           " bytes on disk\ntrouble the file is damaged (database disk image is malformed): run "
                           "`melodara cache clear` to set it aside and start a new cache\n");
  EXPECT_EQ(stats.err, "");
  const tool_run clear = run_cached({"cache", "clear"});
  EXPECT_EQ(clear.exit_code, 0) << how_it_ended(clear) << clear.err;
  EXPECT_EQ(clear.out, "the cache " + cache_file + " was damaged (database disk image is malformed): moved it to " +
                           cache_file + ".damaged and made a new, empty one\n");
  EXPECT_TRUE(std::filesystem::exists(cache_file + ".damaged"));
  EXPECT_EQ(integrity_of(cache_file), "ok");
  EXPECT_EQ(kept_pages(), 0);
  EXPECT_EQ(run_cached({"get", kArtist, kTitle}).exit_code, 0);
}

TEST_F(http_cache, StatsShowWhatIsKeptAndClearEmptiesIt) {
  // No file yet: both say so and make none.
  EXPECT_EQ(run_cached({"cache", "stats"}).out, "file    " + cache_file +
                                                    " (not made yet)\npages   0, 0 older than 7 days\n"
                                                    "size    0 bytes of pages, 0 bytes on disk\n");
  EXPECT_EQ(run_cached({"cache", "clear"}).out, "removed 0 pages from " + cache_file + "\n");
  EXPECT_FALSE(std::filesystem::exists(cache_file));

  ASSERT_EQ(run_cached({"get", kArtist, kTitle}).exit_code, 0);
  ASSERT_EQ(run_cached({"get", kArtist, kTitle, "--plain"}).exit_code, 0);
  cache_value("UPDATE pages SET fetched = fetched - 8 * 86400 WHERE address LIKE '%/texty-pisni/%'");
  const std::string pages = cache_value("SELECT count(*) FROM pages");
  const std::string bytes = cache_value("SELECT sum(length(body)) FROM pages");

  const tool_run stats = run_cached({"cache", "stats"});
  EXPECT_EQ(stats.exit_code, 0) << how_it_ended(stats) << stats.err;
  const std::string time = R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d UTC)";
  EXPECT_TRUE(std::regex_match(
      stats.out, std::regex("file    " + cache_file + "\npages   " + pages + ", 1 older than 7 days\nsize    " + bytes +
                            " bytes of pages, \\d+ bytes on disk\noldest  " + time + "\nnewest  " + time + "\n")))
      << stats.out;

  const json report = json::parse(run_cached({"cache", "stats", "--json", "--cache-days", "9"}).out);
  EXPECT_EQ(report["file"], cache_file);
  EXPECT_EQ(report["exists"], true);
  EXPECT_EQ(report["pages"], std::stoll(pages));
  EXPECT_EQ(report["page_bytes"], std::stoll(bytes));
  EXPECT_GE(report["disk_bytes"].get<std::int64_t>(), std::stoll(bytes));
  EXPECT_EQ(report["cache_days"], 9.0);
  EXPECT_EQ(report["older_pages"], 0);
  EXPECT_TRUE(std::regex_match(report["oldest"].get<std::string>(), std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)")));

  const tool_run clear = run_cached({"cache", "clear"});
  EXPECT_EQ(clear.exit_code, 0) << how_it_ended(clear) << clear.err;
  EXPECT_EQ(clear.out, "removed " + pages + " pages from " + cache_file + "\n");
  EXPECT_EQ(kept_pages(), 0);
  EXPECT_EQ(integrity_of(cache_file), "ok");
  const std::size_t before = server->requests().size();
  EXPECT_EQ(run_cached({"get", kArtist, kTitle}).out, expected::kKaraokeFile);
  EXPECT_GT(server->requests().size(), before);
}

TEST_F(http_cache, StatsSayWhyTheFileCannotKeepPages) {
  ASSERT_EQ(run_cached({"get", kArtist, kTitle}).exit_code, 0);
  const std::string folder = std::filesystem::path(cache_file).parent_path().string();
  const std::string missing = scratch.file("gone/pages.sqlite");
  struct trouble_case {
    std::string name;
    std::function<void()> make, undo;
    std::vector<std::string> arguments;  // the whole command line
    std::string trouble;
  };
  const auto mode = [](const std::string& path, std::filesystem::perms perms) {
    return [path, perms] { std::filesystem::permissions(path, perms); };
  };
  using std::filesystem::perms;
  const std::vector<trouble_case> cases = {
      {"read-only file", mode(cache_file, perms::owner_read | perms::group_read), mode(cache_file, perms::owner_read | perms::owner_write),
       {"cache", "stats", "--cache", cache_file},
       "the file " + cache_file + " cannot be written (read-only for its owner too): let the user that runs melodara "
       "write to it"},
      {"read-only folder", mode(folder, perms::owner_read | perms::owner_exec), mode(folder, perms::owner_all),
       {"cache", "stats", "--cache", cache_file},
       "the folder " + folder + " cannot be written (read-only for its owner too): let the user that runs melodara "
       "write to it"},
      {"no folder", [] {}, [] {}, {"cache", "stats", "--cache", missing},
       "the folder " + scratch.file("gone") + " is not there (make it, or name another file with --cache)"},
  };
  for (const trouble_case& trouble : cases) {
    trouble.make();
    const tool_run stats = run_tool(trouble.arguments);
    std::vector<std::string> with_json = trouble.arguments;
    with_json.push_back("--json");
    const tool_run json_stats = run_tool(with_json);
    trouble.undo();
    EXPECT_EQ(stats.exit_code, 3) << trouble.name << how_it_ended(stats);
    EXPECT_NE(stats.out.find("\npages   "), std::string::npos) << trouble.name << stats.out;
    EXPECT_NE(stats.out.find("\ntrouble " + trouble.trouble + "\n"), std::string::npos) << trouble.name << stats.out;
    EXPECT_EQ(stats.out.find("trouble"), stats.out.rfind("trouble")) << trouble.name << stats.out;
    EXPECT_EQ(json::parse(json_stats.out)["problems"], json::array({trouble.trouble})) << trouble.name;
  }
  // Sound again: no trouble, and the problems of the JSON are none.
  EXPECT_EQ(run_cached({"cache", "stats"}).exit_code, 0);
  EXPECT_EQ(json::parse(run_cached({"cache", "stats", "--json"}).out)["problems"], json::array());
}

TEST_F(http_cache, ProcessesSharingOneFileAllFindTheirLyric) {
  constexpr int kProcesses = 6;
  std::vector<tool_run> runs(kProcesses);
  std::vector<std::thread> threads;
  for (int i = 0; i < kProcesses; ++i) {
    // Half of them check every kept page, so that writes meet reads and other writes.
    threads.emplace_back([&, i] {
      runs[static_cast<std::size_t>(i)] =
          run_cached(i % 2 == 0 ? std::vector<std::string>{"get", kArtist, kTitle}
                                : std::vector<std::string>{"get", kArtist, kTitle, "--cache-days", "0"});
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (const tool_run& run : runs) {
    EXPECT_EQ(run.exit_code, 0) << how_it_ended(run) << run.err;
    EXPECT_EQ(run.out, expected::kKaraokeFile);
  }
  EXPECT_EQ(integrity_of(cache_file), "ok");
}

TEST_F(http_cache, RunsKilledAtAnyMomentLeaveASoundFile) {
  // Every page is written in each run: fetched in the first, confirmed in the others. The
  // kills fall anywhere within the time that a whole run takes once the file is made.
  const std::vector<std::string> arguments{"get", kArtist, kTitle, "--cache-days", "0"};
  ASSERT_EQ(run_cached(arguments).exit_code, 0);
  const tool_run measured = run_cached(arguments);
  ASSERT_EQ(measured.exit_code, 0) << how_it_ended(measured) << measured.err;
  std::mt19937 random(1213);
  int killed = 0;
  for (int round = 0; round < 30; ++round) {
    run_setup cut;
    cut.limit =
        std::chrono::milliseconds(std::uniform_int_distribution<std::int64_t>(1, measured.took.count() + 1)(random));
    if (run_cached(arguments, cut).hung) ++killed;
    ASSERT_EQ(integrity_of(cache_file), "ok") << "round " << round;
  }
  EXPECT_GT(killed, 0);
  const tool_run whole = run_cached(arguments);
  EXPECT_EQ(whole.exit_code, 0) << how_it_ended(whole) << whole.err;
  EXPECT_EQ(whole.out, expected::kKaraokeFile);
}

TEST_F(http_cache, UnusableCacheOrOptionsEndInOneLine) {
  struct bad_case {
    std::vector<std::string> arguments;
    int exit_code;
    std::string err;
  };
  const std::string text_file = scratch.file("notes.txt");
  scratch_directory::write(text_file,
                           "these are notes, not a database of pages.......................................");
  const std::string base = server->base();
  const std::vector<bad_case> cases = {
      {{"get", kArtist, kTitle, "--site", base, "--cache", text_file},
       3,
       "melodara: page cache " + text_file + ": file is not a database\n"},
      {{"cache", "stats", "--cache", text_file}, 3, "melodara: page cache " + text_file + ": file is not a database\n"},
      {{"get", kArtist, kTitle, "--site", base, "--cache", scratch.file("no/such/dir.sqlite")},
       3,
       "melodara: page cache " + scratch.file("no/such/dir.sqlite") + ": cannot open or make it in the folder " +
           scratch.file("no/such") + ": No such file or directory (make the folder, or name another file with --cache)\n"},
      {{"get", kArtist, kTitle, "--cache", cache_file, "--no-cache"},
       2,
       "melodara: --cache excludes --no-cache (see melodara --help)\n"},
      {{"get", kArtist, kTitle, "--cache-days", "-1"},
       2,
       "melodara: --cache-days: expected days from 0 to 36500, got -1 (see melodara --help)\n"},
      {{"get", kArtist, kTitle, "--cache-days", "week"},
       2,
       "melodara: --cache-days: expected days from 0 to 36500, got week (see melodara --help)\n"},
      {{"cache", "clear", "--no-cache"},
       2,
       "melodara: cache: --no-cache leaves no cache to show or clear (see melodara --help)\n"},
      {{"cache"}, 2, "melodara: A subcommand is required (see melodara --help)\n"},
  };
  for (const bad_case& bad : cases) {
    const tool_run run = run_tool(bad.arguments);
    EXPECT_EQ(run.exit_code, bad.exit_code) << bad.arguments[0] << " " << how_it_ended(run);
    EXPECT_EQ(run.err, bad.err);
    EXPECT_EQ(run.out, "");
  }
  EXPECT_EQ(scratch_directory::read(text_file),
            "these are notes, not a database of pages.......................................");
}
