// The tool as a person or a script runs it against the bundled offline site: what each
// command prints, writes and exits with.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <unistd.h>

#include <string>
#include <vector>

#include "expected_lyrics.h"
#include "scratch_directory.h"
#include "tool_process.h"

namespace {

using expected::kArtist;
using expected::kTitle;
using json = nlohmann::json;

// Joins kSiteBase and `path` with nothing between them, so `path` must begin with '/':
// "/texty-pisni/x" gives kSiteBase followed by "/texty-pisni/x".
std::string address_of(const std::string& path) { return expected::kSiteBase + path; }

// One `get` or `load` run whose standard output must equal `lyric` byte for byte. `what` becomes
// the test's name through the generator at the end of INSTANTIATE_TEST_SUITE_P, so it must be
// unique and hold only letters, digits and underscores.
struct lyric_case {
  const char* what;
  std::vector<std::string> arguments;
  const char* lyric;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const lyric_case& one, std::ostream* out) { *out << one.what; }

// Holds no state; it only carries the lyric_case parameter into each test.
class bundled_site_lyrics : public ::testing::TestWithParam<lyric_case> {};

}  // namespace

// Without --site the tool reads the bundled offline site. Standard error must stay empty: a
// successful search writes no warning and, when standard error is no terminal, no progress line.
TEST(bundled_site, SearchPrintsTheResultsAsATable) {
  const tool_run run = run_tool({"search", kArtist, kTitle});
  EXPECT_EQ(run.exit_code, 0) << how_it_ended(run) << run.err;
  EXPECT_EQ(run.out, expected::kSearchTable);
  EXPECT_EQ(run.err, "");
}

// Exit status and standard error are checked before the bytes, so a failure shows how the run
// ended next to the mismatch. Equality with the whole file means nothing is added before or after
// the lyric.
TEST_P(bundled_site_lyrics, PrintsTheLyricAsItsFileHoldsIt) {
  const tool_run run = run_tool(GetParam().arguments);
  EXPECT_EQ(run.exit_code, 0) << how_it_ended(run) << run.err;
  EXPECT_EQ(run.out, GetParam().lyric);
  EXPECT_EQ(run.err, "");
}

// `get` takes the karaoke result where one exists, --plain switches to text, and --pick N counts
// among the results of the kind asked for. The three title cases show that the match ignores
// letter case and accents and accepts a decomposed form of the same title.
INSTANTIATE_TEST_SUITE_P(
    commands, bundled_site_lyrics,
    ::testing::Values(
        lyric_case{"KaraokeWhereThereIsOne", {"get", kArtist, kTitle}, expected::kKaraokeFile},
        lyric_case{"TitleInOtherCaseAccentsAndForm", {"get", kArtist, "pod LIPOU"}, expected::kKaraokeFile},
        lyric_case{"TitleDecomposedAsMacOsWritesIt", {"get", kArtist, "Pod li\xCC\x81pou"}, expected::kKaraokeFile},
        lyric_case{"PlainAsksForText", {"get", kArtist, kTitle, "--plain"}, expected::kTextFile},
        lyric_case{"PickAmongText", {"get", kArtist, kTitle, "--plain", "--pick", "2"}, expected::kDemoTextFile},
        lyric_case{"KaraokeOnlyRowByTheSongPartOfItsAddress", {"get", kArtist, "vánoční KOLEDA"},
                   expected::kCarolKaraokeFile},
        lyric_case{"TextWhereThereIsNoKaraoke", {"get", expected::kBluesArtist, expected::kBluesTitle},
                   expected::kBluesTextFile},
        lyric_case{"OptionsBeforeTheCommand", {"--quiet", "get", "--plain", kArtist, kTitle}, expected::kTextFile},
        lyric_case{"LoadAFullAddress", {"load", address_of("/texty-pisni/milena-reznickova-pod-lipou")},
                   expected::kTextFile},
        lyric_case{"LoadAPathOfTheSite", {"load", "/karaoke/milena-reznickova-pod-lipou", "--synced"},
                   expected::kLoadedKaraokeFile}),
    [](const ::testing::TestParamInfo<lyric_case>& param) { return std::string(param.param.what); });

// Every "nothing found" ends with exit status 1, apart from usage errors (2) and site or file
// errors (3). That holds even where only the asked kind or the asked number is missing.
TEST(bundled_site, NothingFoundExitsWithOneAndSaysWhatWasMissing) {
  struct missing {
    std::vector<std::string> arguments;
    std::string message;
  };
  // Each message quotes the artist and title as given. The --pick case names how many results of
  // that kind there are and which number was asked for.
  const std::vector<missing> cases = {
      {{"search", "Ondřej Žlutý", "Cokoli"}, "nothing found for \"Ondřej Žlutý\" \"Cokoli\""},
      {{"get", "Ondřej Žlutý", "Cokoli"}, "nothing found for \"Ondřej Žlutý\" \"Cokoli\""},
      {{"search", "Nikdo Neznámý", "Nic"}, "nothing found for \"Nikdo Neznámý\" \"Nic\""},
      {{"get", expected::kBluesArtist, expected::kBluesTitle, "--synced"},
       "no karaoke results for \"Červený Řetěz\" \"Čtvrteční blues\""},
      {{"get", kArtist, kTitle, "--pick", "3"},
       "only 1 karaoke result for \"Milena Řezníčková\" \"Pod lípou\", no number 3"},
      // The site's karaoke-only row ("Vánoční koleda") passes the component's title test for
      // any title; it is another song.
      {{"get", kArtist, "Hvězdy"}, "nothing found for \"Milena Řezníčková\" \"Hvězdy\""},
      {{"search", kArtist, "pod"}, "nothing found for \"Milena Řezníčková\" \"pod\""},
      // Titles that only part of a song's title holds name no song.
      {{"get", "Kapela Hřebíček", "most"}, "nothing found for \"Kapela Hřebíček\" \"most\""},
      {{"get", "Kapela Hřebíček", "a"}, "nothing found for \"Kapela Hřebíček\" \"a\""},
      {{"get", kArtist, "*"},
       "the title \"*\" names no song but lists every one: --pick N loads the Nth of those that search lists"},
      {{"load", "/texty-pisni/milena-reznickova-nic"},
       "no lyric at https://www.melodara.com/texty-pisni/milena-reznickova-nic: the site's index lists no page at "
       "this address"},
  };
  // Standard output stays empty, and standard error is exactly the program's name, ": ", the
  // message and one newline, with nothing before or after it.
  for (const missing& one : cases) {
    const tool_run run = run_tool(one.arguments);
    EXPECT_EQ(run.exit_code, 1) << one.message << ": " << how_it_ended(run) << run.err;
    EXPECT_EQ(run.out, "") << one.message;
    EXPECT_EQ(run.err, "melodara: " + one.message + "\n");
  }
}

// -o and --output both write the lyric to a file, and a karaoke lyric carries its track tags there
// just as it does on standard output.
TEST(bundled_site, OutputFileHoldsTheLyricWithTrackTagsForKaraoke) {
  const scratch_directory scratch;
  // With -o the lyric goes only to the file, so standard output must be empty.
  const tool_run karaoke = run_tool({"get", kArtist, kTitle, "-o", scratch.file("pod-lipou.lrc")});
  EXPECT_EQ(karaoke.exit_code, 0) << how_it_ended(karaoke) << karaoke.err;
  EXPECT_EQ(karaoke.out, "");
  EXPECT_EQ(scratch_directory::read(scratch.file("pod-lipou.lrc")), expected::kKaraokeFile);
  // `get > FILE` gives the same bytes.
  EXPECT_EQ(run_tool({"get", kArtist, kTitle}).out, expected::kKaraokeFile);

  // The karaoke-only row has no title: no [ti:] line rather than an empty one.
  const tool_run untitled = run_tool({"get", kArtist, expected::kCarolTitle, "-o", scratch.file("koleda.lrc")});
  // The "Vánoční koleda" row is found by its title even though the row itself has none. The
  // expected file shows the tags written without a [ti:] line.
  EXPECT_EQ(untitled.exit_code, 0) << how_it_ended(untitled) << untitled.err;
  EXPECT_EQ(scratch_directory::read(scratch.file("koleda.lrc")), expected::kCarolKaraokeFile);

  // The old content is longer than any lyric of this site, so if the file were written in place
  // over it, a tail of old bytes would remain and the comparison would fail.
  const std::string text_file = scratch.file("pod-lipou.txt");
  scratch_directory::write(text_file, "an older, longer file that the new lyric replaces entirely");
  // The long form --output behaves like -o, and --plain selects the text result.
  const tool_run text = run_tool({"get", kArtist, kTitle, "--plain", "--output", text_file});
  EXPECT_EQ(text.exit_code, 0) << how_it_ended(text) << text.err;
  EXPECT_EQ(scratch_directory::read(text_file), expected::kTextFile);

  // Exactly the three written files remain, so no temporary file from any of the writes is left
  // beside them.
  EXPECT_EQ(scratch.entries(), (std::set<std::string>{"koleda.lrc", "pod-lipou.lrc", "pod-lipou.txt"}));
}

// The parent folder does not exist, so the file cannot be created.
TEST(bundled_site, OutputFileThatCannotBeWrittenIsAnErrorAndLeavesNothing) {
  const scratch_directory scratch;
  const std::string nowhere = scratch.file("missing-directory/pod-lipou.txt");
  const tool_run run = run_tool({"get", kArtist, kTitle, "-o", nowhere});
  // A write failure is exit status 3. The message gives the path as it was passed and the system's
  // error text.
  EXPECT_EQ(run.exit_code, 3) << how_it_ended(run);
  EXPECT_EQ(run.err, "melodara: cannot write " + nowhere + ": No such file or directory\n");
  // The folder stays empty: nothing is created in the scratch folder itself, not even a temporary
  // file.
  EXPECT_TRUE(scratch.entries().empty());
}

// A write through a symbolic link goes to the file it points to. A file size limit produces a
// plain error instead of the process being killed.
TEST(bundled_site, OutputFileThroughALinkOrBeyondTheSizeLimit) {
  const scratch_directory scratch;
  const std::string target = scratch.file("pod-lipou.txt");
  const std::string link = scratch.file("current.txt");
  scratch_directory::write(target, "an older lyric");
  // The link target is relative, so it resolves inside the scratch folder next to the link.
  ASSERT_EQ(::symlink("pod-lipou.txt", link.c_str()), 0);

  const tool_run through_link = run_tool({"get", kArtist, kTitle, "--plain", "-o", link});
  // The text lyric lands in the target file, and the folder still holds only the link's name and
  // the target's name, with no temporary file.
  EXPECT_EQ(through_link.exit_code, 0) << how_it_ended(through_link) << through_link.err;
  EXPECT_EQ(scratch_directory::read(target), expected::kTextFile);
  EXPECT_EQ(scratch.entries(), (std::set<std::string>{"current.txt", "pod-lipou.txt"}));

  // ulimit -f: a clear error instead of SIGXFSZ, and the file as it was.
  run_setup limited;
  // The limit is 64 bytes. The karaoke lyric written next is longer than that, so the write must
  // fail partway through.
  limited.file_size_limit = 64;
  const tool_run too_large = run_tool({"get", kArtist, kTitle, "-o", link}, limited);
  // The run writes karaoke through the same link. Its failure leaves the target exactly as the
  // previous run wrote it, kTextFile, and leaves no temporary file.
  EXPECT_EQ(too_large.exit_code, 3) << how_it_ended(too_large);
  EXPECT_EQ(too_large.err, "melodara: cannot write " + link + ": File too large\n");
  EXPECT_EQ(scratch_directory::read(target), expected::kTextFile);
  EXPECT_EQ(scratch.entries(), (std::set<std::string>{"current.txt", "pod-lipou.txt"}));
}

// The standard output of the run is a pipe, so /dev/stdout cannot be replaced the way a regular
// file is. The lyric must still arrive on standard output.
TEST(bundled_site, OutputFileThatIsStandardOutputByItsDeviceName) {
  // A pipe: the link /dev/stdout leads to names no path ("pipe:[…]"), and is written through.
  const tool_run run = run_tool({"get", kArtist, kTitle, "--plain", "-o", "/dev/stdout"});
  // Success with the lyric arriving once on standard output.
  EXPECT_EQ(run.exit_code, 0) << how_it_ended(run) << run.err;
  EXPECT_EQ(run.out, expected::kTextFile);
}

// --json prints one document on standard output that holds what the table or the lyric would have
// shown.
TEST(bundled_site, JsonCarriesTheResultsAndTheLyric) {
  const tool_run search = run_tool({"search", kArtist, kTitle, "--json"});
  ASSERT_EQ(search.exit_code, 0) << how_it_ended(search) << search.err;
  const json results = json::parse(search.out);
  EXPECT_EQ(results["artist"], kArtist);
  EXPECT_EQ(results["title"], kTitle);
  // Results are numbered from 1, so element [3] is result number 4. Its address is the full
  // address of the site, not a bare path.
  ASSERT_EQ(results["results"].size(), 4u);
  EXPECT_EQ(results["results"][3], (json{{"number", 4},
                                         {"kind", "text"},
                                         {"artist", kArtist},
                                         {"album", "Noční vlak"},
                                         {"title", "Pod lípou (live)"},
                                         {"address", address_of("/texty-pisni/milena-reznickova-pod-lipou-live")}}));

  // --json may come before the command. `get` repeats the full results list and adds the chosen
  // lyric; number 2 is the karaoke result that `get` prefers.
  const tool_run get = run_tool({"--json", "get", kArtist, kTitle});
  ASSERT_EQ(get.exit_code, 0) << how_it_ended(get) << get.err;
  const json got = json::parse(get.out);
  EXPECT_EQ(got["results"], results["results"]);
  EXPECT_EQ(got["lyric"]["number"], 2);
  EXPECT_EQ(got["lyric"]["kind"], "karaoke");
  EXPECT_EQ(got["lyric"]["text"], expected::kKaraokeFile);

  // `load` has no results list, so its lyric carries the address it was loaded from and no
  // "number" key.
  const tool_run load = run_tool({"load", "/texty-pisni/milena-reznickova-pod-lipou", "--json"});
  ASSERT_EQ(load.exit_code, 0) << how_it_ended(load) << load.err;
  const json loaded = json::parse(load.out);
  EXPECT_EQ(loaded["address"], address_of("/texty-pisni/milena-reznickova-pod-lipou"));
  EXPECT_EQ(loaded["lyric"]["kind"], "text");
  EXPECT_EQ(loaded["lyric"]["text"], expected::kTextFile);
  EXPECT_FALSE(loaded["lyric"].contains("number"));

  // Even when nothing is found, --json still prints a document on standard output, with empty
  // results and a null lyric, while the exit status stays 1.
  const tool_run nothing = run_tool({"get", "Ondřej Žlutý", "Cokoli", "--json"});
  EXPECT_EQ(nothing.exit_code, 1) << how_it_ended(nothing);
  const json none = json::parse(nothing.out);
  EXPECT_TRUE(none["results"].empty());
  EXPECT_TRUE(none["lyric"].is_null());
}

// Usage errors exit with status 2 and print nothing on standard output. The cases cover no
// arguments, an unknown command, a missing title, conflicting options, a result number of 0, a
// negative timeout, a mirror address that is refused, and --site combined with --online.
TEST(bundled_site, UsageErrorsExitWithTwoInOneLine) {
  const std::vector<std::vector<std::string>> misuses = {
      {},
      {"fetch", kArtist, kTitle},
      {"get", kArtist},
      {"get", kArtist, kTitle, "--synced", "--plain"},
      {"get", kArtist, kTitle, "--pick", "0"},
      {"search", kArtist, kTitle, "--timeout", "-1"},
      {"search", kArtist, kTitle, "--site", "http://127.0.0.1:8080/mirror"},
      {"search", kArtist, kTitle, "--site", "pages", "--online"},
  };
  for (const auto& arguments : misuses) {
    const tool_run run = run_tool(arguments);
    // With no arguments there is no first word to name the case by in the failure output.
    const std::string shown = arguments.empty() ? "(no arguments)" : arguments.front();
    EXPECT_EQ(run.exit_code, 2) << shown << ": " << how_it_ended(run) << run.err;
    EXPECT_EQ(run.out, "") << shown;
    // rfind with position 0 can only match at the start, so this checks that standard error begins
    // with "melodara: ".
    EXPECT_EQ(run.err.rfind("melodara: ", 0), 0u) << run.err;
    // The first newline must be the last byte, so the error is exactly one line that ends in a
    // newline.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    EXPECT_NE(run.err.find("(see melodara --help)"), std::string::npos) << run.err;
  }
}

// --version prints the component's own record, and that record begins with the file name, name,
// version and about lines.
TEST(bundled_site, VersionPrintsTheComponentsOwnRecord) {
  const tool_run run = run_tool({"--version"});
  EXPECT_EQ(run.exit_code, 0) << how_it_ended(run) << run.err;
  // Only the beginning of the output is fixed; whatever follows the about line may vary.
  EXPECT_EQ(run.out.rfind("File name: foo_lyricsource_melodara.so\n"
                          "Name:      Lyric Source - Melodara\n"
                          "Version:   1.0\n"
                          "About:\n"
                          "foo_lyricsource_melodara 1.0\n",
                          0),
            0u)
      << run.out;

  // With --json the version is given as a field of its own.
  const tool_run as_json = run_tool({"--version", "--json"});
  EXPECT_EQ(json::parse(as_json.out)["version"], "1.0");

  // --help exits with 0, and its text must mention every command, the main options and the exit
  // statuses.
  const tool_run help = run_tool({"--help"});
  EXPECT_EQ(help.exit_code, 0);
  for (const char* word : {"search", "get", "load", "--json", "--site", "--online", "Exit status"}) {
    EXPECT_NE(help.out.find(word), std::string::npos) << word;
  }
}

// A site folder or module that cannot be opened is exit status 3, like any other failure to get
// the pages.
TEST(bundled_site, SiteOrModuleThatCannotBeUsedExitsWithThree) {
  const tool_run no_site = run_tool({"search", kArtist, kTitle, "--site", "/nonexistent/site"});
  EXPECT_EQ(no_site.exit_code, 3) << how_it_ended(no_site);
  EXPECT_EQ(no_site.err, "melodara: cannot read /nonexistent/site: No such file or directory\n");

  const tool_run no_module = run_tool({"search", kArtist, kTitle, "--module", "/nonexistent/module.so"});
  EXPECT_EQ(no_module.exit_code, 3) << how_it_ended(no_module);
  EXPECT_EQ(no_module.err.rfind("melodara: /nonexistent/module.so: cannot open shared object file", 0), 0u)
      << no_module.err;
}

// A copy of the site whose artist page cannot be parsed makes the search fail with status 3 and
// name that page.
TEST(bundled_site, APageTheComponentCannotReadIsNamedInTheError) {
  // A copy of the site whose artist page lacks the song tables that the scan walks.
  const scratch_directory site;
  // The copy's index lists two request targets, each with the file in the folder that answers it.
  scratch_directory::write(site.file("index.tsv"),
                           "/search?q=Milena+%C5%98ezn%C3%AD%C4%8Dkov%C3%A1\tsearch.html\n"
                           "/interpreti/milena-reznickova\tartist.html\n");
  // The real search page is copied so that the scan reaches the artist page, which is the one
  // meant to fail.
  scratch_directory::write(site.file("search.html"),
                           scratch_directory::read(std::string(MELODARA_SITE_DIR) + "/pages/search/milena-reznickova.html"));
  // A page with none of the song tables that the artist page scan needs.
  scratch_directory::write(site.file("artist.html"), "<html><body><h1>Údržba</h1></body></html>");

  const tool_run run = run_tool({"search", kArtist, kTitle, "--site", site.file("")});
  EXPECT_EQ(run.exit_code, 3) << how_it_ended(run) << run.err;
  // The error names the page by its address on the public site, not by its file in the folder, and
  // gives the parser's own reason in parentheses.
  EXPECT_EQ(run.err, "melodara: https://www.melodara.com/interpreti/milena-reznickova: the page is not laid out as "
                     "the site's pages are (invalid string position)\n");
}

// Every usage error says what is wrong, and each ends with the same pointer to --help.
TEST(bundled_site, UsageErrorsSayWhatIsWrong) {
  struct misuse {
    std::vector<std::string> arguments;
    std::string message;
  };
  // The bounds are shown in the messages: --pick from 1 to 100000000, --max-pages from 1 to
  // 100000, and seconds above 0 up to 86400. An overlong number, "nan" and 86400.5 are each echoed
  // back as given.
  const misuse misuses[] = {
      {{"get", kArtist, kTitle, "one", "two", "three"}, "unexpected arguments: one two three"},
      {{"search", "-x", "y"}, "unknown option -x"},
      {{"get", kArtist, kTitle, "--pick", "99999999999999999999999"},
       "--pick: expected a result number from 1 to 100000000, got 99999999999999999999999"},
      {{"search", kArtist, kTitle, "--max-pages", "0"},
       "--max-pages: expected a number of pages from 1 to 100000, got 0"},
      {{"search", kArtist, kTitle, "--timeout", "nan"},
       "--timeout: expected seconds above 0 and at most 86400, got nan"},
      {{"search", kArtist, kTitle, "--connect-timeout", "0"},
       "--connect-timeout: expected seconds above 0 and at most 86400, got 0"},
      {{"search", kArtist, kTitle, "--time-limit", "86400.5"},
       "--time-limit: expected seconds above 0 and at most 86400, got 86400.5"},
      {{"search", kArtist, kTitle, "--site", "ftp://example.com"},
       "--site ftp://example.com: a mirror is reached over http or https, not ftp"},
      {{"search", kArtist, kTitle, "--site", ""}, "--site: expected a folder or an address, got nothing"},
      {{"get", kArtist, kTitle, "-o", ""}, "--output: expected a file name, got nothing"},
      {{"--version", "search", kArtist, kTitle}, "--version takes no command"},
      {{"load", "/texty-pisni/milena-reznickova-pod-lipou", "--synced"},
       "--synced: https://www.melodara.com/texty-pisni/milena-reznickova-pod-lipou is no karaoke address; a page is "
       "read as karaoke only where its address holds /karaoke/"},
  };
  // Each usage error is one line: the program's name, the message, " (see melodara --help)" and a
  // newline, with exit status 2 and nothing on standard output.
  for (const misuse& one : misuses) {
    const tool_run run = run_tool(one.arguments);
    EXPECT_EQ(run.exit_code, 2) << one.message << ": " << how_it_ended(run);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "melodara: " + one.message + " (see melodara --help)\n");
  }
}

// `load` takes the lyric's kind from its address, since /karaoke/ means karaoke, and takes the
// track tags from --artist, --album and --title.
TEST(bundled_site, LoadTakesTheKindFromTheAddressAndTagsFromTheOptions) {
  const scratch_directory scratch;
  const std::string file = scratch.file("pod-lipou.lrc");
  // --json together with -o still prints the document, while the file receives the lyric itself.
  const tool_run run = run_tool({"load", "/karaoke/milena-reznickova-pod-lipou", "--json", "-o", file, "--artist",
                                 kArtist, "--album", "Řeka v nás", "--title", kTitle});
  ASSERT_EQ(run.exit_code, 0) << how_it_ended(run) << run.err;
  const json loaded = json::parse(run.out);
  EXPECT_EQ(loaded["lyric"]["kind"], "karaoke");
  EXPECT_EQ(loaded["lyric"]["artist"], kArtist);
  // The file holds the same bytes that `get` writes for this song, because the given tags match
  // the ones the search would have supplied.
  EXPECT_EQ(scratch_directory::read(file), expected::kKaraokeFile);
}

// A text longer than the limit is cut in messages. A 100000-byte artist is shown as its first 200
// bytes, then "…", then " (100000 bytes)".
TEST(bundled_site, LongTextsAreCutInMessages) {
  const std::string long_artist(100000, 'a');
  const tool_run run = run_tool({"get", long_artist, "x"});
  EXPECT_EQ(run.exit_code, 1) << how_it_ended(run);
  EXPECT_EQ(run.err, "melodara: nothing found for \"" + std::string(200, 'a') + "… (100000 bytes)\" \"x\"\n");
}
