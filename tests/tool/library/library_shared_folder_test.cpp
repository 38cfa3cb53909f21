// `melodara library` over a music folder that another user can write to, run by someone who
// may write everywhere: what that user plants beside the tracks (links out of the folder, a
// FIFO, a link at the record's name, copies named as ours) leads no write out of the
// folder and no run astray, and tags and lyrics that the user set stay.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "external_program.h"
#include "library_test_library.h"
#include "scratch_directory.h"
#include "test_audio.h"
#include "tool_process.h"

namespace {

namespace fs = std::filesystem;

tool_run run_library(const std::vector<std::string>& arguments) {
  std::vector<std::string> words{"library"};
  words.insert(words.end(), arguments.begin(), arguments.end());
  return run_tool(words);
}

// The LYRICS field of a FLAC as mutagen reads it, or sets it to `lyric`.
std::string flac_lyrics(const std::string& path, const std::string& lyric = "") {
  const std::string script = lyric.empty()
                                 ? "import mutagen,sys; print(mutagen.File(sys.argv[1]).get('LYRICS', [''])[0], end='')"
                                 : "import mutagen,sys; f=mutagen.File(sys.argv[1]); f['LYRICS']=[sys.argv[2]]; f.save()";
  return run_program({"/usr/bin/python3", "-c", script, path, lyric}).out;
}

// The library's track `track` put at `name` in `folder`.
void copy_track(const std::string& track, const std::string& path) {
  fs::create_directories(fs::path(path).parent_path());
  fs::copy_file(fs::path(MELODARA_DEMO_LIBRARY) / track, path);
}

}  // namespace

// Links planted beside the tracks and at the record's name, to a folder of someone else's
// and to a file not there yet, with and without --force: nothing outside the music folder
// is written, created or read as a track, and each planted name is reported.
TEST(library_shared_folder, PlantedLinksLeadNoWriteOutOfTheFolder) {
  const scratch_directory scratch;
  const std::string music = scratch.file("music");
  demo::copy_library(music);
  fs::create_directories(scratch.file("victim"));
  scratch_directory::write(scratch.file("victim/.bashrc"), "# start-up\n");
  copy_track(demo::kRezavyKlic, scratch.file("home/Other/private.mp3"));
  const std::string zar_txt = music + "/Červený Řetěz/Rezavý klíč/03 Žár.txt";
  const std::string pod_lipou_lrc = music + "/Milena Řezníčková/Řeka v nás/01 Pod lípou.lrc";
  fs::create_symlink("../../../victim/created-by-melodara", zar_txt);
  fs::create_symlink("../../../victim/.bashrc", pod_lipou_lrc);
  fs::create_symlink("../victim/.bashrc", music + "/.melodara-not-found.tsv");
  fs::create_directory_symlink("../..", music + "/Ondřej Žlutý/up");
  const std::set<std::string> outside_before = demo::files_below(scratch.path());

  for (const std::vector<std::string>& options : {std::vector<std::string>{}, {"--force"}, {"--force", "--embed"}}) {
    std::vector<std::string> arguments{music};
    arguments.insert(arguments.end(), options.begin(), options.end());
    const tool_run run = run_library(arguments);
    EXPECT_EQ(run.exit_code, 0) << how_it_ended(run) << run.err;
    EXPECT_NE(run.out.find("  " + music + "/.melodara-not-found.tsv: it is a symbolic link; left alone\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("  " + music + "/Červený Řetěz/Rezavý klíč/03 Žár.m4a: its lyric file " + zar_txt +
                           " is a symbolic link; left alone\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("  " + music + "/Milena Řezníčková/Řeka v nás/01 Pod lípou.flac: its lyric file " +
                           pod_lipou_lrc + " is a symbolic link; left alone\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("  " + music + "/Ondřej Žlutý/up: a link to a folder outside the music folder\n"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(scratch_directory::read(scratch.file("victim/.bashrc")), "# start-up\n");
    EXPECT_FALSE(fs::exists(scratch.file("victim/created-by-melodara")));
    std::set<std::string> outside = demo::files_below(scratch.path());
    for (auto it = outside.begin(); it != outside.end();) it = it->rfind("music/", 0) == 0 ? outside.erase(it) : ++it;
    std::set<std::string> expected_outside;
    for (const std::string& file : outside_before) {
      if (file.rfind("music/", 0) != 0) expected_outside.insert(file);
    }
    EXPECT_EQ(outside, expected_outside);
    EXPECT_TRUE(fs::is_symlink(zar_txt));
    EXPECT_TRUE(fs::is_symlink(pod_lipou_lrc));
  }
}

// FIFOs named as tracks and as the record: counted with their reason, never opened, so the
// walk neither hangs nor reads forever.
TEST(library_shared_folder, FifosAreCountedNeverOpened) {
  const scratch_directory music;
  copy_track(demo::kUnknown, music.file("a/01 Cokoli.mp3"));
  ASSERT_EQ(::mkfifo(music.file("a/02 fifo.mp3").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo(music.file(".melodara-not-found.tsv").c_str(), 0600), 0);
  const tool_run run = run_tool({"library", music.path()});
  EXPECT_EQ(run.exit_code, 0) << how_it_ended(run) << run.err;
  EXPECT_EQ(run.out,
            "found:       0 (0 karaoke, 0 text)\n"
            "not found:   1\n"
            "skipped:     1 (0 done before, 0 no tags, 1 not a regular file)\n"
            "  " + music.file("a/02 fifo.mp3") + ": not a regular file\n"
            "failed:      1\n"
            "  " + music.file(".melodara-not-found.tsv") + ": it is not a regular file; left alone\n");
}

// A lyric that the user put in the tags stays without --force, whatever file is beside the
// track; --force replaces it.
TEST(library_shared_folder, UsersOwnLyricInTheTagsStaysWithoutForce) {
  const scratch_directory music;
  const std::string track = music.file(demo::kPodLipou);
  copy_track(demo::kPodLipou, track);
  flac_lyrics(track, "Vlastní text,\nco tu byl.");
  const tool_run embed = run_library({music.path(), "--embed"});
  EXPECT_EQ(embed.exit_code, 0) << how_it_ended(embed) << embed.err;
  EXPECT_EQ(flac_lyrics(track), "Vlastní text,\nco tu byl.");
  EXPECT_TRUE(fs::exists(music.file(demo::found_lyrics().at(demo::kPodLipou).sidecar)));

  const tool_run forced = run_library({music.path(), "--embed-only", "--force"});
  EXPECT_EQ(forced.exit_code, 0) << how_it_ended(forced);
  EXPECT_EQ(flac_lyrics(track), scratch_directory::read(music.file(demo::found_lyrics().at(demo::kPodLipou).sidecar)));
}

// "a.flac" and "a.mp3", two songs, would share "a.lrc": neither is written from the
// other's result, and both are reported.
TEST(library_shared_folder, TracksThatWouldShareALyricFileAreReported) {
  const scratch_directory music;
  copy_track(demo::kPodLipou, music.file("a.flac"));
  copy_track(demo::kRezavyKlic, music.file("a.mp3"));
  const tool_run run = run_library({music.path()});
  EXPECT_EQ(run.exit_code, 0) << how_it_ended(run);
  EXPECT_EQ(run.out,
            "found:       0 (0 karaoke, 0 text)\n"
            "not found:   0\n"
            "skipped:     2 (0 done before, 0 no tags, 2 shares a lyric file)\n"
            "  " + music.file("a.flac") + ": shares a lyric file with " + music.file("a.mp3") + "\n"
            "  " + music.file("a.mp3") + ": shares a lyric file with " + music.file("a.flac") + "\n"
            "failed:      0\n");
  EXPECT_EQ(music.entries(), (std::set<std::string>{"a.flac", "a.mp3"}));
}

// Several music folders with --out: each its own folder there and its own record, so that
// one folder's lyric never makes another's track "done"; two of one name are refused.
TEST(library_shared_folder, SeveralFoldersWithOutEachGetTheirOwn) {
  const scratch_directory scratch;
  copy_track(demo::kPodLipou, scratch.file("A/x.flac"));
  copy_track(demo::kUnknown, scratch.file("B/y.mp3"));
  copy_track(demo::kRezavyKlic, scratch.file("B/x.mp3"));
  const tool_run run = run_library({scratch.file("A"), scratch.file("B"), "--out", scratch.file("O")});
  EXPECT_EQ(run.exit_code, 0) << how_it_ended(run) << run.err;
  EXPECT_EQ(demo::files_below(scratch.file("O")),
            (std::set<std::string>{"A/x.lrc", "B/x.lrc", "B/.melodara-not-found.tsv"}));
  EXPECT_EQ(scratch_directory::read(scratch.file("O/B/.melodara-not-found.tsv")).rfind("y.mp3\t", 0), 0u);
  copy_track(demo::kPodLipou, scratch.file("other/A/y.flac"));
  const tool_run same_name = run_library({scratch.file("A"), scratch.file("other/A"), "--out", scratch.file("O")});
  EXPECT_EQ(same_name.exit_code, 2) << how_it_ended(same_name);
  EXPECT_EQ(same_name.err, "melodara: library: " + scratch.file("A") + " and " + scratch.file("other/A") +
                               " would share " + scratch.file("O") + "/A; give each its own --out (see melodara --help)\n");
}

// A second run over a folder that a run works in is refused; a copy that an interrupted
// run left is never a track, and the next run that holds the folder removes it.
TEST(library_shared_folder, OneRunAtATimeAndLeftoversRemoved) {
  const scratch_directory music;
  copy_track(demo::kPodLipou, music.file(demo::kPodLipou));
  const std::string leftover = music.file("Milena Řezníčková/Řeka v nás/.01 Pod lípou.melodara-Ab12Cd.flac");
  fs::copy_file(music.file(demo::kPodLipou), leftover);
  {
    const int held = ::open(music.path().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    const tool_run second = run_library({music.path()});
    ::close(held);
    EXPECT_EQ(second.exit_code, 3) << how_it_ended(second);
    EXPECT_EQ(second.err, "melodara: another melodara library run is working in " + music.path() + "\n");
  }
  const tool_run dry = run_library({music.path(), "--dry-run"});
  EXPECT_NE(dry.out.find("  " + leftover + ": a copy left by an interrupted run\n"), std::string::npos) << dry.out;
  EXPECT_TRUE(fs::exists(leftover));
  const tool_run run = run_library({music.path()});
  EXPECT_EQ(run.out,
            "found:       1 (1 karaoke, 0 text)\n"
            "not found:   0\n"
            "skipped:     1 (0 done before, 0 no tags, 1 a copy left by an interrupted run)\n"
            "  " + leftover + ": a copy left by an interrupted run; removed\n"
            "failed:      0\n");
  EXPECT_FALSE(fs::exists(leftover));
}

// A name that is not UTF-8 cannot stand in JSON as it is: its bytes come along in base64.
TEST(library_shared_folder, JsonCarriesNamesThatAreNotUtf8) {
  const scratch_directory music;
  const std::string name = "Star\xfd kl\xed\xe8.mp3";  // Latin-2, as an old disk wrote it
  copy_track(demo::kRezavyKlic, music.file(name));
  const tool_run run = run_library({music.path(), "--json"});
  EXPECT_EQ(run.exit_code, 0) << how_it_ended(run);
  const std::vector<nlohmann::json> lines = demo::json_lines(run.out);
  ASSERT_EQ(lines.size(), 2u);
  const auto decoded = [](const std::string& encoded) {
    return run_program({"/usr/bin/python3", "-c",
                        "import base64,sys; sys.stdout.buffer.write(base64.b64decode(sys.argv[1]))", encoded})
        .out;
  };
  EXPECT_EQ(decoded(lines[0].value("path_base64", "")), music.file(name));
  ASSERT_EQ(lines[0]["files_base64"].size(), 1u) << lines[0];
  EXPECT_EQ(decoded(lines[0]["files_base64"][0]), music.file("Star\xfd kl\xed\xe8.lrc"));
  EXPECT_EQ(lines[0]["outcome"], "karaoke");
}

// Tags too long to name a song (a 100 KB artist) fail their own track before any request,
// and do not stop the walk as a site that is down would.
TEST(library_shared_folder, TagsTooLongFailTheirTrackAlone) {
  const scratch_directory music;
  for (const char* name : {"1.mp3", "2.mp3", "3.mp3"}) {
    copy_track(demo::kUnknown, music.file(name));
    ASSERT_EQ(run_program({"/usr/bin/python3", "-c",
                           "import sys; from mutagen.id3 import ID3, TPE1; t=ID3(sys.argv[1]); "
                           "t.add(TPE1(encoding=3, text=['x'*100000])); t.save(v2_version=3)",
                           music.file(name)})
                  .exit_code,
              0);
  }
  copy_track(demo::kRezavyKlic, music.file("4.mp3"));
  const tool_run run = run_library({music.path()});
  EXPECT_EQ(run.exit_code, 0) << how_it_ended(run) << run.err;
  const std::string reason = ": its artist or title is longer than 1024 bytes, which names no song; the site is not asked\n";
  EXPECT_EQ(run.out,
            "found:       1 (1 karaoke, 0 text)\n"
            "not found:   0\n"
            "skipped:     0 (0 done before, 0 no tags)\n"
            "failed:      3\n"
            "  " + music.file("1.mp3") + reason + "  " + music.file("2.mp3") + reason + "  " + music.file("3.mp3") +
                reason);
}

// A name of 255 bytes whose lyric file's name would be 256: said before any request, every
// run, instead of asking the site and failing to write.
TEST(library_shared_folder, LyricFileNameTooLongIsSaidBeforeAsking) {
  const scratch_directory music;
  const std::string name = std::string(252, 'x') + ".wv";
  ASSERT_EQ(run_program({"ffmpeg", "-loglevel", "error", "-f", "lavfi", "-i", "sine=d=0.2", "-c:a", "wavpack",
                         "-metadata", "artist=Milena Řezníčková", "-metadata", "title=Pod lípou", music.file(name)})
                .exit_code,
            0);
  const tool_run run = run_library({music.path(), "--site", "http://127.0.0.1:9", "--delay", "0"});
  EXPECT_EQ(run.exit_code, 0) << how_it_ended(run) << run.err;
  EXPECT_EQ(run.out,
            "found:       0 (0 karaoke, 0 text)\n"
            "not found:   0\n"
            "skipped:     0 (0 done before, 0 no tags)\n"
            "failed:      1\n"
            "  " + music.file(name) + ": its lyric file's name would be longer than the folder takes; rename the track\n");
}

namespace {

// Removes what is below the folder open as `folder`, by descriptor: paths too long for the
// system's calls by path are removed too.
void remove_below(int folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(fs::path("/proc/self/fd") / std::to_string(folder))) {
    names.push_back(entry.path().filename().string());
  }
  for (const std::string& name : names) {
    const int sub = ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    if (sub >= 0) {
      remove_below(sub);
      ::close(sub);
      ::unlinkat(folder, name.c_str(), AT_REMOVEDIR);
    } else {
      ::unlinkat(folder, name.c_str(), 0);
    }
  }
}

}  // namespace

// A track whose path is longer than PATH_MAX is walked, read and given its lyric like any
// other: the walk goes by descriptor, not by path.
TEST(library_shared_folder, PathLongerThanPathMaxIsWalked) {
  const scratch_directory music;
  const int top = ::open(music.path().c_str(), O_RDONLY | O_DIRECTORY);
  int folder = ::dup(top);
  const std::string step(200, 'd');
  std::string path = music.path();
  for (int depth = 0; depth < 24; ++depth) {
    ASSERT_EQ(::mkdirat(folder, step.c_str(), 0755), 0);
    const int next = ::openat(folder, step.c_str(), O_RDONLY | O_DIRECTORY);
    ::close(folder);
    folder = next;
    path += "/" + step;
  }
  ASSERT_GT(path.size(), static_cast<std::size_t>(PATH_MAX));
  const std::string audio = scratch_directory::read(fs::path(MELODARA_DEMO_LIBRARY) / demo::kRezavyKlic);
  const int track = ::openat(folder, "01 Rezavý klíč.mp3", O_WRONLY | O_CREAT | O_EXCL, 0644);
  ASSERT_EQ(::write(track, audio.data(), audio.size()), static_cast<ssize_t>(audio.size()));
  ::close(track);

  const tool_run run = run_library({music.path(), "--embed"});
  EXPECT_EQ(run.exit_code, 0) << how_it_ended(run) << run.err;
  EXPECT_EQ(run.out.rfind("found:       1 (1 karaoke, 0 text)\n", 0), 0u) << run.out;
  struct stat status {};
  EXPECT_EQ(::fstatat(folder, "01 Rezavý klíč.lrc", &status, 0), 0);
  ::close(folder);
  remove_below(top);
  ::close(top);
}

// A link to a track is read wherever it leads, but the tags it leads to are changed only
// inside the music folder; the link stays a link.
TEST(library_shared_folder, TagsThroughALinkOnlyInsideTheFolder) {
  const scratch_directory scratch;
  const std::string music = scratch.file("music");
  copy_track(demo::kZabiPolka, music + "/real/01.opus");
  copy_track(demo::kZabiPolka, scratch.file("outside/02.opus"));
  const std::string outside_bytes = scratch_directory::read(scratch.file("outside/02.opus"));
  fs::create_symlink("real/01.opus", music + "/a.opus");
  fs::create_symlink("../outside/02.opus", music + "/b.opus");
  const tool_run run = run_library({music, "--embed-only"});
  EXPECT_EQ(run.exit_code, 0) << how_it_ended(run) << run.err;
  EXPECT_EQ(run.out,
            "found:       1 (1 karaoke, 0 text)\n"
            "not found:   0\n"
            "skipped:     0 (0 done before, 0 no tags)\n"
            "failed:      1\n"
            "  " + music + "/b.opus: it is a link to a file outside " + music + "; left alone\n");
  EXPECT_TRUE(fs::is_symlink(music + "/a.opus"));
  EXPECT_EQ(probed_tags(music + "/real/01.opus", "lyrics").size(), 1u);
  EXPECT_EQ(scratch_directory::read(scratch.file("outside/02.opus")), outside_bytes);
  EXPECT_EQ(scratch_directory::entries_of(music + "/real"), std::set<std::string>{"01.opus"});
}
