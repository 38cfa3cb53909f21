// Text from pages on its way to a terminal, to JSON and to files: a terminal is shown the
// control characters as escapes, JSON keeps every byte, and an .lrc file holds none of the
// page's, so that its tags and lines cannot be made to carry tags or lines of their own.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

#include "scratch_directory.h"
#include "site_pages.h"
#include "tool_process.h"
#include "output/terminal_text.h"

namespace {

using output::escaped_for_terminal;
using output::line_breaks;

// What a hostile site puts where the tool shows it: set the window title, write the
// clipboard, clear the screen, overwrite the line, and forge .lrc tags and timed lines.
const std::string kAlbum = "X]\r\n[offset:-60000]\r\n[00:00.00]INJECTED LINE\x1b]0;pwned\x07";
const std::string kTitle = "Song\x1b[2J\rOVER";
const std::string kLine = "line one\x1b]52;c;ZXZpbA==\x07";
const std::string kBareCr = "bare\rCR";
// The .lrc file of that song: every control character a blank, every bracket a parenthesis.
const std::string kLrcFile =
    "[ar:Hostile]\n"
    "[al:X)  (offset:-60000)  (00:00.00)INJECTED LINE )0;pwned]\n"
    "[ti:Song (2J OVER]\n"
    "[au:Text: Někdo]\n"
    "[00:01.00]line one )52;c;ZXZpbA==\n"
    "[00:02.00]bare CR\n";

// A folder site with one artist, "Hostile", and one song whose texts are the ones above.
class hostile_site {
 public:
  hostile_site() {
    scratch_directory::write(folder_.file("index.tsv"),
                             "/search?q=Hostile\tsearch.html\n"
                             "/interpreti/hostile\tartist.html\n"
                             "/karaoke/hostile-song\tkaraoke.html\n");
    scratch_directory::write(folder_.file("search.html"),
                             site_pages::search_page({{"/interpreti/hostile", "Hostile"}}));
    scratch_directory::write(folder_.file("artist.html"), site_pages::artist_page(kAlbum, {{kTitle, "hostile-song"}}));
    scratch_directory::write(folder_.file("karaoke.html"),
                             site_pages::karaoke_page({{"00:01.00", kLine}, {"00:02.00", kBareCr}}));
  }
  std::string path() const { return folder_.file(""); }

 private:
  scratch_directory folder_;
};

bool has_control_bytes(const std::string& text) {
  for (std::size_t at = 0; at < text.size(); ++at) {
    const auto c = static_cast<unsigned char>(text[at]);
    if (c == '\r' && at + 1 < text.size() && text[at + 1] == '\n') continue;
    if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7F) return true;
  }
  return false;
}

}  // namespace

TEST(terminal_text, ControlCharactersAreShownAsEscapes) {
  struct escape_case {
    std::string text;
    std::string kept;     // with line_breaks::keep
    std::string escaped;  // with line_breaks::escape
  };
  const escape_case cases[] = {
      {"Řeka v nás", "Řeka v nás", "Řeka v nás"},
      {"a\x1b]0;title\x07z", "a\\x1b]0;title\\x07z", "a\\x1b]0;title\\x07z"},
      {"line\r\nnext\rover", "line\r\nnext\\rover", "line\\r\\nnext\\rover"},
      {"tab\there\nend", "tab\there\nend", "tab\\there\\nend"},
      {std::string("nul\0del\x7f", 8), "nul\\x00del\\x7f", "nul\\x00del\\x7f"},
      // C1 controls as UTF-8, and bytes that are no UTF-8 (0x9B alone reads as CSI to some terminals).
      {"c1\xc2\x9b" "2J", "c1\\u009b2J", "c1\\u009b2J"},
      {"lone\x9b" "2J\xff", "lone\\x9b2J\\xff", "lone\\x9b2J\\xff"},
      {"overlong\xc0\xaf surrogate\xed\xa0\x80", "overlong\\xc0\\xaf surrogate\\xed\\xa0\\x80",
       "overlong\\xc0\\xaf surrogate\\xed\\xa0\\x80"},
      {"cut at the end \xc5", "cut at the end \\xc5", "cut at the end \\xc5"},
      {"\xc2\xa0no-break, \xf0\x9f\x8e\xb5 note", "\xc2\xa0no-break, \xf0\x9f\x8e\xb5 note",
       "\xc2\xa0no-break, \xf0\x9f\x8e\xb5 note"},
  };
  for (const escape_case& one : cases) {
    EXPECT_EQ(escaped_for_terminal(one.text, line_breaks::keep), one.kept) << one.kept;
    EXPECT_EQ(escaped_for_terminal(one.text, line_breaks::escape), one.escaped) << one.escaped;
  }
  EXPECT_EQ(output::message_line("bad\r\nvalue\x1b[2J\n"), "bad value\\x1b[2J");
}

TEST(terminal_text, ATerminalSeesEscapesWherePipesJsonAndFilesKeepTheBytes) {
  const hostile_site site;
  run_setup at_terminal;
  at_terminal.output = output_to::terminal;

  const tool_run table = run_tool({"search", "Hostile", "*", "--site", site.path()}, at_terminal);
  EXPECT_EQ(table.exit_code, 0) << how_it_ended(table) << table.err;
  EXPECT_FALSE(has_control_bytes(table.out)) << table.out;
  EXPECT_NE(table.out.find("X]\\r\\n[offset:-60000]\\r\\n[00:00.00]INJECTED LINE\\x1b]0;pwned\\x07"), std::string::npos)
      << table.out;
  EXPECT_NE(table.out.find("Song\\x1b[2J\\rOVER"), std::string::npos) << table.out;

  // The lyric file that `get` prints holds no control character of the page's: pipes and a
  // terminal get the same bytes.
  const tool_run lyric = run_tool({"get", "Hostile", "*", "--pick", "1", "--site", site.path()}, at_terminal);
  EXPECT_EQ(lyric.exit_code, 0) << how_it_ended(lyric) << lyric.err;
  EXPECT_EQ(lyric.out, kLrcFile);
  const tool_run piped = run_tool({"get", "Hostile", "*", "--pick", "1", "--site", site.path()});
  EXPECT_EQ(piped.out, kLrcFile);

  const tool_run as_json =
      run_tool({"--json", "get", "Hostile", "*", "--pick", "1", "--site", site.path()}, at_terminal);
  EXPECT_FALSE(has_control_bytes(as_json.out));
  const nlohmann::json report = nlohmann::json::parse(as_json.out);
  EXPECT_EQ(report["lyric"]["album"], kAlbum);
  EXPECT_EQ(report["lyric"]["title"], kTitle);
}

TEST(terminal_text, LrcTagsCannotCarryTagsOrTimedLinesOfTheirOwn) {
  const hostile_site site;
  const scratch_directory output;
  const tool_run run =
      run_tool({"get", "Hostile", "*", "--pick", "1", "--site", site.path(), "-o", output.file("song.lrc")});
  EXPECT_EQ(run.exit_code, 0) << how_it_ended(run) << run.err;
  EXPECT_EQ(scratch_directory::read(output.file("song.lrc")), kLrcFile);
}

TEST(terminal_text, MessagesAreOneLineWithTheirControlCharactersEscaped) {
  const tool_run run = run_tool({"load", "/texty-pisni/\x1b]0;pwned\x07\r\nsecond"});
  EXPECT_EQ(run.exit_code, 1) << how_it_ended(run);
  EXPECT_EQ(run.err, "melodara: no lyric at https://www.melodara.com/texty-pisni/\\x1b]0;pwned\\x07 second: the site's "
                     "index lists no page at this address\n");
}
