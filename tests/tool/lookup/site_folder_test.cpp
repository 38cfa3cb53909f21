// A copy of the site in a folder, read as --site DIR reads it: the index as people write it,
// and every page held to the folder, to regular files and to the page size limit.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <stdexcept>
#include <string>

#include "host/site_directory.h"
#include "scratch_directory.h"
#include "tool_process.h"

namespace {

// Every address asked for begins with this base, which is also passed to
// pages_from_site_directory, so only the path after it is looked up in the index.
constexpr char kBase[] = "https://www.melodara.com";

// The page at `path` of the site, or the message of the error that reading it raised.
std::string read_page(const host::page_source& pages, const std::string& path) {
  // Page, no page and error each become a string, so a test checks any of the three outcomes with
  // one EXPECT_EQ.
  try {
    const std::optional<std::string> page = pages(kBase + path);
    // The "page: " prefix keeps a page's content apart from "no page" and from error text.
    return page ? "page: " + *page : "no page";
  } catch (const std::runtime_error& error) {
    return error.what();
  }
}

std::string error_of_index(const std::string& folder) {
  try {
    (void)host::pages_from_site_directory(folder, kBase);
  } catch (const std::runtime_error& error) {
    return error.what();
  }
  // An empty string means the index was read without error.
  return {};
}

}  // namespace

TEST(site_folder, IndexAsPeopleWriteItWithAByteOrderMarkCrLfAndTrailingBlanks) {
  const scratch_directory site;
  // The index covers a leading byte order mark, CRLF endings, a comment, blanks around fields, an
  // empty line and an entry with no file name.
  scratch_directory::write(site.file("index.tsv"),
                           "\xEF\xBB\xBF/first\tfirst.html\r\n"
                           "# a comment\r\n"
                           "/second\t second.html\t \r\n"
                           "/third \tthird.html\n"
                           "\r\n"
                           "/no-file\t\n");
  // Each page's content is its own file name, so a page served for the wrong path shows up in the
  // comparison.
  for (const char* name : {"first.html", "second.html", "third.html"}) scratch_directory::write(site.file(name), name);

  const host::page_source pages = host::pages_from_site_directory(site.file(""), kBase);

  EXPECT_EQ(read_page(pages, "/first"), "page: first.html");
  // Blanks around a field are dropped: " second.html\t " still finds second.html.
  EXPECT_EQ(read_page(pages, "/second"), "page: second.html");
  // The same holds for the path field: "/third " matches "/third".
  EXPECT_EQ(read_page(pages, "/third"), "page: third.html");
  // An entry with an empty file name gives no page, not an error.
  EXPECT_EQ(read_page(pages, "/no-file"), "no page");
  EXPECT_EQ(read_page(pages, "/fourth"), "no page");
}

TEST(site_folder, PagesMustBeRegularFilesInsideTheFolderAndWithinTheLimit) {
  const scratch_directory outside;
  scratch_directory::write(outside.file("secret.txt"), "not part of the site");
  const scratch_directory site;
  const std::string root = site.file("");
  // Reading a FIFO would block until a writer appears, so this case expects an error instead of a
  // wait.
  ASSERT_EQ(::mkfifo(site.file("fifo").c_str(), 0600), 0);
  ASSERT_EQ(::mkdir(site.file("folder").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(site.file("pages").c_str(), 0755), 0);
  scratch_directory::write(site.file("pages/song.html"), "a song");
  ASSERT_EQ(::symlink("pages/song.html", site.file("inside-link").c_str()), 0);
  ASSERT_EQ(::symlink(outside.file("secret.txt").c_str(), site.file("outside-link").c_str()), 0);
  // Sparse: 64 MB and one byte, without writing them.
  scratch_directory::write(site.file("huge.html"), "");
  // 64 * 1024 * 1024 + 1 = 67108865 bytes, one over the limit that the message below names,
  // without any data being written.
  ASSERT_EQ(::truncate(site.file("huge.html").c_str(), 64 * 1024 * 1024 + 1), 0);
  scratch_directory::write(site.file("index.tsv"),
                           "/fifo\tfifo\n"
                           "/zero\t/dev/zero\n"
                           "/random\t../../../../../../../../dev/urandom\n"
                           "/folder\tfolder\n"
                           "/inside-link\tinside-link\n"
                           "/outside-link\toutside-link\n"
                           "/huge\thuge.html\n"
                           "/missing\tpages/missing.html\n");

  const host::page_source pages = host::pages_from_site_directory(root, kBase);

  // Each message joins the folder, "/" and the file exactly as the index gives it.
  const std::string cannot = "cannot read " + root + "/";
  const std::string outside_folder = ": it lies outside the site's folder " + root;
  EXPECT_EQ(read_page(pages, "/fifo"), cannot + "fifo: it is a FIFO, not a file");
  // "/dev/zero" is read under the folder as root + "//dev/zero", which does not exist, so the
  // device itself is never opened.
  EXPECT_EQ(read_page(pages, "/zero"), cannot + "/dev/zero: No such file or directory");
  // A path that climbs out of the folder is refused because of where it leads, not because the
  // file is missing.
  EXPECT_EQ(read_page(pages, "/random"), cannot + "../../../../../../../../dev/urandom" + outside_folder);
  EXPECT_EQ(read_page(pages, "/folder"), cannot + "folder: Is a directory");
  // A link whose target stays inside the folder is followed and read.
  EXPECT_EQ(read_page(pages, "/inside-link"), "page: a song");
  // A link to a file outside the folder is refused even though its target exists.
  EXPECT_EQ(read_page(pages, "/outside-link"), cannot + "outside-link" + outside_folder);
  // The size is checked and the page refused without reading its 64 MB.
  EXPECT_EQ(read_page(pages, "/huge"), cannot + "huge.html: the page is larger than 64 MB");
  EXPECT_EQ(read_page(pages, "/missing"), cannot + "pages/missing.html: No such file or directory");
}

TEST(site_folder, AnIndexThatCannotBeReadSaysWhy) {
  const scratch_directory site;
  // With no index the whole source fails at once, naming index.tsv.
  EXPECT_EQ(error_of_index(site.file("")), "cannot read " + site.file("") + "/index.tsv: No such file or directory");
  ASSERT_EQ(::mkfifo(site.file("index.tsv").c_str(), 0600), 0);
  // A FIFO at the index's name is reported, not waited on.
  EXPECT_EQ(error_of_index(site.file("")), "cannot read " + site.file("") + "/index.tsv: it is a FIFO, not a file");
  // A missing folder is named itself, not the index inside it.
  EXPECT_EQ(error_of_index(site.file("nowhere")),
            "cannot read " + site.file("nowhere") + ": No such file or directory");
}

TEST(site_folder, TheToolReportsAPageThatIsNoFileAndDoesNotWaitForIt) {
  const scratch_directory site;
  ASSERT_EQ(::mkfifo(site.file("fifo").c_str(), 0600), 0);
  scratch_directory::write(site.file("index.tsv"), "/texty-pisni/fifo\tfifo\n");
  const tool_run run = run_tool({"load", "/texty-pisni/fifo", "--site", site.file("")});
  // A page that cannot be read ends the tool with exit code 3; how_it_ended adds the run's details
  // if the check fails.
  EXPECT_EQ(run.exit_code, 3) << how_it_ended(run);
  // The tool prints the same reader message, with "melodara: " in front and a newline after it.
  EXPECT_EQ(run.err, "melodara: cannot read " + site.file("") + "/fifo: it is a FIFO, not a file\n");
}
