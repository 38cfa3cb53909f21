// Our .lrc files as LRC readers that nobody here wrote read them: clrc (behind react-lrc),
// lrc-kit and @applemusic-like-lyrics/lyric, installed by ./test from the lock file in
// lrc-readers/, and ffmpeg's LRC demuxer (Debian's ffmpeg). Each must show every timed line at
// its time and with its text, read every ID tag, and show nothing else: not the credits, not a
// tag or a time that a hostile page hides in a name, a line or the credits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "external_program.h"
#include "scratch_directory.h"
#include "site_pages.h"
#include "tool_process.h"

namespace {

constexpr char kReaders[] = MELODARA_SOURCE_DIR "/tests/tool/output/lrc-readers";

// What a reader shows: "MILLISECONDS TEXT" for each lyric line, "tag NAME VALUE" for each tag,
// "other RAW" for a line it reads as neither.
using shown = std::vector<std::string>;

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// What the file says, read the plain way: "[mm:ss.xx]TEXT" and "[NAME:VALUE]" lines.
shown written_in(const std::string& file) {
  shown lines;
  for (const std::string& line : lines_of(scratch_directory::read(file))) {
    const std::size_t close = line.find(']');
    const std::string inside = line.substr(1, close - 1);
    if (inside[0] >= '0' && inside[0] <= '9') {
      const long minutes = std::stol(inside.substr(0, inside.find(':')));
      const double seconds = std::stod(inside.substr(inside.find(':') + 1));
      lines.push_back(std::to_string(minutes * 60000 + std::lround(seconds * 1000)) + " " + line.substr(close + 1));
    } else {
      const std::size_t colon = inside.find(':');
      lines.push_back("tag " + inside.substr(0, colon) + " " + inside.substr(colon + 1));
    }
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

// What each npm reader shows, by reader.
std::map<std::string, shown> npm_readers_show(const std::string& file) {
  const program_run run = run_program({"node", std::string(kReaders) + "/read.mjs", file});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  std::map<std::string, shown> by_reader;
  for (const std::string& line : lines_of(run.out)) {
    const std::size_t blank = line.find(' ');
    by_reader[line.substr(0, blank)].push_back(line.substr(blank + 1));
  }
  for (auto& [reader, lines] : by_reader) std::sort(lines.begin(), lines.end());
  return by_reader;
}

// What ffmpeg's LRC demuxer shows: its subtitle events (converted to SRT) and its tags, by the
// LRC names that it maps them from.
shown ffmpeg_shows(const std::string& file) {
  shown lines;
  const program_run events = run_program({"ffmpeg", "-v", "error", "-i", file, "-f", "srt", "-"});
  EXPECT_EQ(events.exit_code, 0) << events.err;
  const std::vector<std::string> srt = lines_of(events.out);
  for (std::size_t at = 0; at + 2 < srt.size(); ++at) {
    if (srt[at].find(" --> ") == std::string::npos) continue;
    const std::string& start = srt[at];  // HH:MM:SS,mmm --> ...
    const long ms = std::stol(start.substr(0, 2)) * 3600000 + std::stol(start.substr(3, 2)) * 60000 +
                    std::stol(start.substr(6, 2)) * 1000 + std::stol(start.substr(9, 3));
    lines.push_back(std::to_string(ms) + " " + srt[at + 1]);
  }
  const std::map<std::string, std::string> lrc_names = {
      {"artist", "ar"}, {"album", "al"}, {"title", "ti"}, {"author", "au"}, {"creator", "by"}, {"offset", "offset"}};
  const program_run tags = run_program({"ffprobe", "-v", "error", "-show_entries", "format_tags", "-of",
                                        "default=noprint_wrappers=1", file});
  for (const std::string& line : lines_of(tags.out)) {
    const std::size_t equals = line.find('=');
    const std::string name = line.substr(4, equals - 4);  // "TAG:artist=..."
    const auto lrc = lrc_names.find(name);
    lines.push_back("tag " + (lrc == lrc_names.end() ? name : lrc->second) + " " + line.substr(equals + 1));
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

// `lines` without the timed lines that hold no text (a pause in the singing).
shown without_blank_lines(shown lines) {
  lines.erase(std::remove_if(lines.begin(), lines.end(),
                             [](const std::string& line) { return line.back() == ' ' && line.find(' ') == line.size() - 1; }),
              lines.end());
  return lines;
}

void expect_every_reader_shows_what_is_written(const std::string& file) {
  const shown written = written_in(file);
  ASSERT_FALSE(written.empty()) << file;
  const std::map<std::string, shown> npm = npm_readers_show(file);
  for (const char* reader : {"clrc", "lrc-kit", "amll"}) {
    const auto read = npm.find(reader);
    ASSERT_NE(read, npm.end()) << reader << " showed nothing of " << file;
    // The Apple Music-like player leaves the timed lines without text out: it shows a pause
    // as a gap rather than as an empty line.
    const bool shows_pauses = std::string(reader) != "amll";
    EXPECT_EQ(read->second, shows_pauses ? written : without_blank_lines(written)) << reader << " reading " << file;
  }
  EXPECT_EQ(ffmpeg_shows(file), written) << "ffmpeg reading " << file;
}

}  // namespace

TEST(lrc_readers, ReadEveryKaraokeOfTheBundledSiteAsWritten) {
  ASSERT_TRUE(std::filesystem::exists(std::string(kReaders) + "/node_modules/clrc/package.json"))
      << "the LRC readers are not installed: run npm ci in " << kReaders << " (./test does)";
  const scratch_directory scratch;
  // One address for each karaoke page of the site (the benchmark artist's songs share one).
  std::set<std::string> pages;
  std::ifstream index(std::string(MELODARA_SITE_DIR) + "/index.tsv");
  int number = 0;
  for (std::string line; std::getline(index, line);) {
    if (line.rfind("/karaoke/", 0) != 0 || !pages.insert(line.substr(line.find('\t') + 1)).second) continue;
    const std::string address = line.substr(0, line.find('\t'));
    const std::string file = scratch.file(std::to_string(++number) + ".lrc");
    const tool_run run = run_tool({"load", address, "--synced", "-o", file, "--artist", "Milena Řezníčková",
                                   "--album", "Řeka v nás", "--title", "Pod lípou"});
    ASSERT_EQ(run.exit_code, 0) << address << ": " << how_it_ended(run) << run.err;
    expect_every_reader_shows_what_is_written(file);
  }
  EXPECT_GE(number, 7);
}

TEST(lrc_readers, AHostilePageAddsNoLineTagOrTimeInAnyReader) {
  ASSERT_TRUE(std::filesystem::exists(std::string(kReaders) + "/node_modules/clrc/package.json"))
      << "the LRC readers are not installed: run npm ci in " << kReaders << " (./test does)";
  const scratch_directory site;
  scratch_directory::write(site.file("index.tsv"),
                           "/search?q=Hostile\tsearch.html\n/interpreti/hostile\tartist.html\n"
                           "/karaoke/hostile-pisen\tkaraoke.html\n");
  scratch_directory::write(site.file("search.html"), site_pages::search_page({{"/interpreti/hostile", "Hostile"}}));
  scratch_directory::write(site.file("artist.html"),
                           site_pages::artist_page("X]\r\n[offset:-60000]", {{"Píseň]&#10;[offset:-60000]", "hostile-pisen"}}));
  std::string karaoke = site_pages::karaoke_page({
      {"00:10.00", "first [offset:-60000] line"},
      {"00:12.00", "second\n[00:01.00]injected\rhere"},
      {"00:14.00", "a &#91;00:01.00&#93; b &amp; c"},
      {"00:16.00", "<00:01.00>word <00:02.00>by word"},
      {"offset:-60000", "a tag in the time's place"},
      {"00:18.00", "last\u2028[00:01.00]after a line separator"},
  });
  const std::string credits = "Text: Někdo";
  karaoke.replace(karaoke.find(credits), credits.size(),
                  "Text: Někdo<br />\n[offset:-60000]<br />\n[00:01.00]reklama<br />\nKaraoke: časovač]&#13;&#10;[ti:x]");
  scratch_directory::write(site.file("karaoke.html"), karaoke);

  const scratch_directory scratch;
  const std::string file = scratch.file("song.lrc");
  const tool_run run = run_tool({"get", "Hostile", "píseň] [offset:-60000]", "--site", site.path(), "-o", file});
  ASSERT_EQ(run.exit_code, 0) << how_it_ended(run) << run.err;
  expect_every_reader_shows_what_is_written(file);
  // What is written: five timed lines and the tags, and nothing at 1 s or with an offset.
  const shown written = written_in(file);
  EXPECT_EQ(std::count_if(written.begin(), written.end(), [](const std::string& line) { return line[0] != 't'; }), 5)
      << ::testing::PrintToString(written);
  for (const std::string& line : written) {
    EXPECT_NE(line.rfind("1000 ", 0), 0u) << line;
    EXPECT_NE(line.rfind("tag offset", 0), 0u) << line;
  }
  EXPECT_NE(std::find(written.begin(), written.end(), "tag by časovač)  (ti:x)"), written.end())
      << ::testing::PrintToString(written);
}
