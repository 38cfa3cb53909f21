// `melodara library` as a person or a script runs it, over a copy of the demo library with
// pages from the bundled site: where the lyrics go, what is skipped on the next run, what
// it says, and how it ends when it is stopped.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "library_test_library.h"
#include "scratch_directory.h"
#include "test_audio.h"
#include "tool_process.h"

namespace {

namespace fs = std::filesystem;

// The subcommand word goes first, then the caller's arguments in order.
tool_run run_library(const std::vector<std::string>& arguments, run_setup setup = {}) {
  std::vector<std::string> words{"library"};
  words.insert(words.end(), arguments.begin(), arguments.end());
  return run_tool(words, setup);
}

// The library's audio files and, once a run has written them, the lyric files of every
// track the site knows, and the record of the one it does not.
std::set<std::string> done_library() {
  // Sidecars of the found tracks and the not-found record are added to the track list.
  std::set<std::string> files(demo::tracks().begin(), demo::tracks().end());
  for (const auto& [track, lyric] : demo::found_lyrics()) files.insert(lyric.sidecar);
  files.insert(".melodara-not-found.tsv");
  return files;
}

void expect_lyric_files(const std::string& folder) {
  for (const auto& [track, lyric] : demo::found_lyrics()) {
    EXPECT_EQ(scratch_directory::read(folder + "/" + lyric.sidecar), demo::expected_file(lyric)) << lyric.sidecar;
  }
}

// Seven tracks: 5 found (3 karaoke, 2 text), 1 not found and 1 skipped for lacking tags; 5 + 1 + 1
// = 7.
constexpr char kFirstRunSummary[] =
    "found:       5 (3 karaoke, 2 text)\n"
    "not found:   1\n"
    "skipped:     1 (0 done before, 1 no tags)\n"
    "failed:      0\n";
// On the next run the 5 found and the 1 recorded as not found count as done before, 5 + 1 = 6, and
// the untagged one is skipped again.
constexpr char kDoneSummary[] =
    "found:       0 (0 karaoke, 0 text)\n"
    "not found:   0\n"
    "skipped:     7 (6 done before, 1 no tags)\n"
    "failed:      0\n";

}  // namespace

// The second run skips every track, the not-found one too, because the first run recorded it.
TEST(library_command, WritesBesideTheTracksAndNextTimeSkipsThem) {
  const scratch_directory music;
  demo::copy_library(music.path());

  const tool_run first = run_library({music.path()});
  ASSERT_EQ(first.exit_code, 0) << how_it_ended(first) << first.err;
  EXPECT_EQ(first.out, kFirstRunSummary);
  EXPECT_EQ(first.err, "");
  // Exactly the tracks, their sidecars and the not-found record: no stray or temporary files.
  EXPECT_EQ(demo::files_below(music.path()), done_library());
  expect_lyric_files(music.path());

  const tool_run second = run_library({music.path()});
  EXPECT_EQ(second.exit_code, 0) << how_it_ended(second);
  EXPECT_EQ(second.out, kDoneSummary);
  // The second run added nothing.
  EXPECT_EQ(demo::files_below(music.path()), done_library());
}

TEST(library_command, OutMirrorsTheLibraryAndLeavesItUntouched) {
  const scratch_directory music;
  const scratch_directory lyrics;
  demo::copy_library(music.path());
  // Neither level of this folder exists yet; the run must create both.
  const std::string out = lyrics.file("new/folder");

  const tool_run run = run_library({music.path(), "--out", out});
  ASSERT_EQ(run.exit_code, 0) << how_it_ended(run) << run.err;
  EXPECT_EQ(run.out, kFirstRunSummary);
  // The library still holds only its tracks.
  EXPECT_EQ(demo::files_below(music.path()), std::set<std::string>(demo::tracks().begin(), demo::tracks().end()));
  std::set<std::string> written{".melodara-not-found.tsv"};
  for (const auto& [track, lyric] : demo::found_lyrics()) written.insert(lyric.sidecar);
  // Lyric files keep their paths relative to the library, now under out.
  EXPECT_EQ(demo::files_below(out), written);
  expect_lyric_files(out);

  // Done-before state is read from the out folder, since the library itself holds no lyric files.
  EXPECT_EQ(run_library({music.path(), "--out", out}).out, kDoneSummary);
}

// A track of Milena Řezníčková's takes four pages: the search, her two artist pages, the
// lyric. The walk takes far more than four.
TEST(library_command, PageCapBoundsEachTrackNotTheWalk) {
  const scratch_directory music;
  demo::copy_library(music.path());
  const tool_run enough = run_library({music.path(), "--max-pages", "4"});
  EXPECT_EQ(enough.exit_code, 0) << how_it_ended(enough) << enough.err;
  EXPECT_EQ(enough.out, kFirstRunSummary);

  const scratch_directory again;
  demo::copy_library(again.path());
  // --json gives a per-track outcome; a track that runs out of pages fails without failing the
  // run, whose exit code stays 0.
  const tool_run too_few = run_library({again.path(), "--max-pages", "3", "--json"});
  EXPECT_EQ(too_few.exit_code, 0) << how_it_ended(too_few) << too_few.err;
  const std::map<std::string, std::string> outcomes = demo::outcomes(demo::json_lines(too_few.out), again.path());
  EXPECT_EQ(outcomes.at(demo::kPodLipou), "failed");
  EXPECT_EQ(outcomes.at(demo::kRezavyKlic), "karaoke");  // three pages: search, artist, lyric
}

TEST(library_command, DryRunSaysWhatItWouldDoAndWritesNothing) {
  const scratch_directory music;
  demo::copy_library(music.path());
  // With --dry-run even --embed changes no track.
  const tool_run run = run_library({music.path(), "--dry-run", "--embed"});
  ASSERT_EQ(run.exit_code, 0) << how_it_ended(run) << run.err;
  std::string listed;
  for (const std::string& track : demo::tracks()) {
    // The untagged track is not looked up, so six lines appear, matching the count of 6 below.
    if (track != demo::kNoTags) listed += "to look up: " + music.file(track) + "\n";
  }
  EXPECT_EQ(run.out, listed +
            "to look up:  6\n"
            "found:       0 (0 karaoke, 0 text)\n"
            "not found:   0\n"
            "skipped:     1 (0 done before, 1 no tags)\n"
            "failed:      0\n");
  EXPECT_EQ(demo::files_below(music.path()), std::set<std::string>(demo::tracks().begin(), demo::tracks().end()));
  for (const std::string& track : demo::tracks()) {
    // Each copied track is byte for byte the same as in the demo library it came from.
    EXPECT_EQ(scratch_directory::read(music.file(track)),
              scratch_directory::read(std::string(MELODARA_DEMO_LIBRARY) + "/" + track));
  }
}

TEST(library_command, JsonHasOneObjectPerTrackThenTheSummary) {
  const scratch_directory music;
  demo::copy_library(music.path());
  const tool_run run = run_library({music.path(), "--json"});
  ASSERT_EQ(run.exit_code, 0) << how_it_ended(run) << run.err;
  const std::vector<nlohmann::json> lines = demo::json_lines(run.out);
  // One line per track, in the order of demo::tracks(), then the summary.
  ASSERT_EQ(lines.size(), demo::tracks().size() + 1);

  for (std::size_t i = 0; i < demo::tracks().size(); ++i) {
    const std::string& track = demo::tracks()[i];
    const nlohmann::json& line = lines[i];
    EXPECT_EQ(line["path"], music.file(track));
    const auto found = demo::found_lyrics().find(track);
    if (found != demo::found_lyrics().end()) {
      EXPECT_EQ(line["outcome"], found->second.karaoke ? "karaoke" : "text") << track;
      EXPECT_EQ(line["files"], nlohmann::json::array({music.file(found->second.sidecar)})) << track;
    } else {
      // Tracks without a found lyric are no_tags or not_found and list no files.
      EXPECT_EQ(line["outcome"], track == demo::kNoTags ? "no_tags" : "not_found") << track;
      EXPECT_EQ(line["files"], nlohmann::json::array()) << track;
    }
  }
  // The third line also carries the tags read from its track.
  EXPECT_EQ(lines[2]["artist"], "Milena Řezníčková");
  EXPECT_EQ(lines[2]["title"], "Pod lípou");
  EXPECT_EQ(lines[2]["album"], "Řeka v nás");
  // to_look_up is 0 here, unlike the dry run's 6.
  EXPECT_EQ(lines.back(), nlohmann::json::parse(R"({"summary": {"found": 5, "karaoke": 3, "text": 2,
      "not_found": 1, "skipped": 1, "done_before": 0, "no_tags": 1, "to_look_up": 0, "failed": 0,
      "skips": [], "failures": [], "stopped": false}})"));
}

// What a run after the first does with each track, by the options of both runs and the
// files that are gone in between.
TEST(library_command, WhatIsDoneIsSkippedAndTheRestLookedUp) {
  struct resume_case {
    const char* why;
    std::vector<std::string> first;
    std::vector<std::string> removed;  // lyric files taken away after the first run
    std::vector<std::string> second;
    std::map<std::string, std::string> outcomes;  // of the second run, where not done_before or no_tags
  };
  using namespace demo;
  const resume_case cases[] = {
      {"a lyric file taken away", {}, {"Červený Řetěz/Rezavý klíč/03 Žár.txt"}, {}, {{kZar, "text"}}},
      {"forced", {}, {}, {"--force"},
       {{kPodLipou, "karaoke"}, {kTramvaj, "text"}, {kRezavyKlic, "karaoke"}, {kZar, "text"},
        {kZabiPolka, "karaoke"}, {kUnknown, "not_found"}}},
      // The track that the site does not know has no karaoke either.
      {"karaoke only: a text file is not a karaoke one", {}, {}, {"--synced"},
       {{kTramvaj, "not_found"}, {kZar, "not_found"}}},
      {"text only: a karaoke file is not a text one", {}, {}, {"--plain"},
       {{kPodLipou, "text"}, {kRezavyKlic, "text"}, {kZabiPolka, "text"}}},
      {"tags asked for where only files are", {}, {}, {"--embed-only"},
       {{kPodLipou, "karaoke"}, {kTramvaj, "text"}, {kRezavyKlic, "karaoke"}, {kZar, "text"},
        {kZabiPolka, "karaoke"}}},
      {"tags written before", {"--embed-only"}, {}, {"--embed-only"}, {}},
      {"files and tags written before", {"--embed"}, {}, {"--embed"}, {}},
      {"files asked for where only tags are", {"--embed-only"}, {}, {},
       {{kPodLipou, "karaoke"}, {kTramvaj, "text"}, {kRezavyKlic, "karaoke"}, {kZar, "text"},
        {kZabiPolka, "karaoke"}}},
  };
  // Each case starts from a fresh copy, so no case sees another's files.
  for (const resume_case& one : cases) {
    SCOPED_TRACE(one.why);
    const scratch_directory music;
    copy_library(music.path());
    std::vector<std::string> first{music.path()};
    first.insert(first.end(), one.first.begin(), one.first.end());
    // The first run's options come from the case; the second always adds --json so each outcome
    // can be read.
    ASSERT_EQ(run_library(first).exit_code, 0);
    for (const std::string& file : one.removed) fs::remove(music.file(file));
    std::vector<std::string> second{music.path(), "--json"};
    second.insert(second.end(), one.second.begin(), one.second.end());
    const tool_run run = run_library(second);
    ASSERT_EQ(run.exit_code, 0) << how_it_ended(run) << run.err;

    std::map<std::string, std::string> expected;
    // By default a track is done_before, or no_tags for the untagged one; the case's outcomes then
    // override the tracks looked up again.
    for (const std::string& track : tracks()) expected[track] = track == kNoTags ? "no_tags" : "done_before";
    for (const auto& [track, outcome] : one.outcomes) expected[track] = outcome;
    EXPECT_EQ(outcomes(json_lines(run.out), music.path()), expected);
  }
}

TEST(library_command, EmbeddingLeavesTheAudioAsItWas) {
  const scratch_directory music;
  demo::copy_library(music.path());
  std::map<std::string, std::string> samples;
  // Checksums of the decoded audio before any tag is written.
  for (const std::string& track : demo::tracks()) samples[track] = decoded_audio_md5(music.file(track));

  const tool_run run = run_library({music.path(), "--embed-only"});
  ASSERT_EQ(run.exit_code, 0) << how_it_ended(run) << run.err;
  std::set<std::string> files(demo::tracks().begin(), demo::tracks().end());
  // The not-found record is written even though no lyric files are.
  files.insert(".melodara-not-found.tsv");
  EXPECT_EQ(demo::files_below(music.path()), files);  // no lyric files, no copies left
  for (const std::string& track : demo::tracks()) {
    EXPECT_EQ(decoded_audio_md5(music.file(track)), samples[track]) << track;
    const auto found = demo::found_lyrics().find(track);
    const std::vector<std::string> lyrics = probed_tags(music.file(track), "lyrics");
    if (found == demo::found_lyrics().end()) {
      // A track the site lacks gets no lyric tag at all.
      EXPECT_TRUE(lyrics.empty()) << track;
    } else {
      // An embedded lyric holds the same text a sidecar file would.
      EXPECT_EQ(lyrics, std::vector<std::string>{demo::expected_file(found->second)}) << track;
    }
  }
  EXPECT_TRUE(flac_tests_whole(music.file(demo::kPodLipou)));
}

TEST(library_command, TerminalShowsEachTrackOnOneLineDrawnOverItself) {
  const scratch_directory music;
  demo::copy_library(music.path());
  run_setup at_terminal;
  at_terminal.stderr_on_terminal = true;
  const tool_run run = run_library({music.path()}, at_terminal);
  ASSERT_EQ(run.exit_code, 0) << how_it_ended(run) << run.err;
  EXPECT_EQ(run.out, kFirstRunSummary);
  // \r\033[K returns to the line's start and clears it; \033[?7l turns line wrap off while the
  // line is drawn and \033[?7h back on, so a long line never spills onto a row the next \r would
  // not clear.
  EXPECT_NE(run.err.find("\r\033[K\033[?7l[1/7] Kvarteto Žabák – Žabí polka: karaoke\033[?7h"), std::string::npos)
      << run.err;
  // A track without tags is shown by its path instead of artist and title.
  EXPECT_NE(run.err.find("[4/7] " + music.file(demo::kNoTags) + ": no tags"), std::string::npos);
  EXPECT_NE(run.err.find("[5/7] Ondřej Žlutý – Cokoli: not found"), std::string::npos);
  EXPECT_EQ(run.err.substr(run.err.size() - 4), "\r\033[K");  // wiped at the end
  // No newline at all: every line is drawn over the one before.
  EXPECT_EQ(run.err.find('\n'), std::string::npos);

  const tool_run quiet = run_library({music.path(), "--quiet"}, at_terminal);
  // --quiet leaves the terminal untouched.
  EXPECT_EQ(quiet.err, "");
}

TEST(library_command, FileThatIsNoAudioIsAFailureListedWithItsReason) {
  const scratch_directory music;
  fs::create_directories(music.file("Zlomené"));
  scratch_directory::write(music.file("Zlomené/01.mp3"), "no audio here");
  const tool_run run = run_library({music.path()});
  // A failing track does not fail the run: the exit code is still 0, and the failure is listed
  // under the summary with its path and reason.
  EXPECT_EQ(run.exit_code, 0) << how_it_ended(run);
  EXPECT_EQ(run.out,
            "found:       0 (0 karaoke, 0 text)\n"
            "not found:   0\n"
            "skipped:     0 (0 done before, 0 no tags)\n"
            "failed:      1\n"
            "  " + music.file("Zlomené/01.mp3") + ": TagLib cannot read it as audio\n");
}

TEST(library_command, MisuseIsAUsageError) {
  const scratch_directory music;
  scratch_directory::write(music.file("file.mp3"), "");
  const auto not_a_folder = [](const std::string& path) {
    return "melodara: library: " + path + " is not a folder (see melodara --help)\n";
  };
  // An empty message means only the exit code 2 and the empty standard output are checked for that
  // case.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{music.file("missing")}, not_a_folder(music.file("missing"))},
      {{music.file("file.mp3")}, not_a_folder(music.file("file.mp3"))},
      {{music.path(), "--out", music.file("file.mp3")},
       "melodara: library: --out " + music.file("file.mp3") + " is not a folder (see melodara --help)\n"},
      {{music.path(), "--embed", "--embed-only"}, ""},
      {{music.path(), "--embed-only", "--out", music.path()}, ""},
      {{music.path(), "--synced", "--plain"}, ""},
      {{music.path(), "--delay", "-1"}, ""},
      {{music.path(), "--delay", "soon"}, ""},
      {{}, ""},
  };
  for (const auto& [arguments, message] : cases) {
    const tool_run run = run_library(arguments);
    // The argument count is streamed to tell the failing case apart.
    EXPECT_EQ(run.exit_code, 2) << arguments.size() << how_it_ended(run);
    if (!message.empty()) {
      EXPECT_EQ(run.err, message);
    }
    EXPECT_EQ(run.out, "");
  }
  // No case wrote or created anything in the folder.
  EXPECT_EQ(music.entries(), std::set<std::string>{"file.mp3"});
}

// Stopped while it works on the third track: it ends as a stopped command does, and every
// track and lyric file is whole, the old one or the new one, with nothing half written.
TEST(library_command, SignalInTheMiddleLeavesNothingHalfDone) {
  for (const int signal : {SIGINT, SIGTERM}) {
    // Each signal gets its own fresh copy of the library and must leave the same state.
    SCOPED_TRACE(signal);
    const scratch_directory music;
    demo::copy_library(music.path());
    std::map<std::string, std::string> samples;
    for (const std::string& track : demo::tracks()) samples[track] = decoded_audio_md5(music.file(track));

    run_setup setup;
    setup.signal = signal;
    // The signal is timed by the second track's line; with --delay 0.2 slowing the run, it lands
    // during the third track.
    setup.signal_when_out = demo::kTramvaj;  // the second track's line
    const tool_run run = run_library({music.path(), "--embed", "--json", "--delay", "0.2"}, setup);
    // A stopped command ends with 128 plus the signal's number: 130 for SIGINT, 143 for SIGTERM.
    EXPECT_EQ(run.exit_code, 128 + signal) << how_it_ended(run) << run.err;

    std::set<std::string> expected(demo::tracks().begin(), demo::tracks().end());
    for (const std::string& file : demo::files_below(music.path())) {
      // Every file besides the tracks must be a known sidecar with its full expected text; a
      // temporary or partly written file fails here.
      if (expected.count(file) != 0) continue;
      const auto lyric = std::find_if(demo::found_lyrics().begin(), demo::found_lyrics().end(),
                                      [&](const auto& entry) { return entry.second.sidecar == file; });
      ASSERT_NE(lyric, demo::found_lyrics().end()) << "left behind: " << file;
      EXPECT_EQ(scratch_directory::read(music.file(file)), demo::expected_file(lyric->second));
    }
    for (const std::string& track : demo::tracks()) {
      // Although embedding was interrupted, each track's decoded audio still matches its checksum
      // from before the run.
      EXPECT_EQ(decoded_audio_md5(music.file(track)), samples[track]) << track;
    }
  }
}
