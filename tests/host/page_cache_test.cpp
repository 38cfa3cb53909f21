// The page cache's file: what it keeps and gives back, the files it refuses, and that it
// stays whole and sound when threads and processes share it and when a writer is killed.
#include "host/page_cache.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/tool/scratch_directory.h"
#include "tests/tool/sqlite_file.h"

namespace {

using host::cache_clock;
using host::cached_page;
using host::page_cache;
using host::page_cache_error;
using std::chrono::hours;
using std::chrono::seconds;

// Times as the file keeps them: whole seconds.
cache_clock::time_point at(std::int64_t unix_seconds) { return cache_clock::time_point(seconds(unix_seconds)); }

std::string address(std::size_t number) { return "http://127.0.0.1:8080/texty-pisni/page-" + std::to_string(number); }

// A page whose bytes say which page it is and whose size varies, up to `largest`: a page cut
// short or mixed with another cannot pass for it.
std::string body_of(std::size_t number, std::size_t largest = 4096) {
  const std::string mark = "<page " + std::to_string(number) + ">";
  std::string body;
  const std::size_t size = mark.size() + (number * 7919) % largest;
  while (body.size() < size) body += mark;
  body.resize(size);
  return body;
}

void expect_same(const std::optional<cached_page>& found, const cached_page& stored) {
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->body, stored.body);
  EXPECT_EQ(found->fetched, stored.fetched);
  EXPECT_EQ(found->validators.etag, stored.validators.etag);
  EXPECT_EQ(found->validators.last_modified, stored.validators.last_modified);
}

class page_cache_file : public ::testing::Test {
 protected:
  scratch_directory scratch;
  const std::string file = scratch.file("pages.sqlite");
};

}  // namespace

TEST_F(page_cache_file, KeepsEachPageByAddressAcrossObjects) {
  const std::vector<cached_page> pages = {
      {"<p class=\"text\">Pod lípou</p>", at(1'700'000'000), {"\"a1\"", "Thu, 10 Dec 2026 08:00:00 GMT"}},
      {std::string("NUL\0in the middle, and \xff\xfe bytes that are not UTF-8", 45),
       at(1'700'000'001),
       {"W/\"b\"", ""}},
      {"", at(1'700'000'002), {"", "Fri, 11 Dec 2026 09:30:00 GMT"}},
      {"no validators at all", at(1'700'000'003), {}},
  };
  {
    page_cache cache(file);
    for (std::size_t i = 0; i < pages.size(); ++i) cache.store(address(i), pages[i]);
  }
  page_cache reopened(file);
  for (std::size_t i = 0; i < pages.size(); ++i) {
    SCOPED_TRACE(i);
    expect_same(reopened.find(address(i)), pages[i]);
  }
  EXPECT_FALSE(reopened.find(address(99)).has_value());
  EXPECT_FALSE(reopened.find("http://127.0.0.1:8081/texty-pisni/page-0").has_value()) << "another mirror's address";

  const cached_page newer{"the page as it is now", at(1'800'000'000), {"\"a2\"", ""}};
  reopened.store(address(0), newer);
  expect_same(reopened.find(address(0)), newer);
}

TEST_F(page_cache_file, ConfirmingAPageMovesItsTimeAndTakesTheValidatorsSent) {
  struct confirm_case {
    host::page_validators sent;
    host::page_validators kept;
  };
  const host::page_validators stored{"\"old\"", "Thu, 10 Dec 2026 08:00:00 GMT"};
  const std::vector<confirm_case> cases = {
      {{}, stored},
      {{"\"new\"", ""}, {"\"new\"", stored.last_modified}},
      {{"", "Sat, 12 Dec 2026 10:00:00 GMT"}, {stored.etag, "Sat, 12 Dec 2026 10:00:00 GMT"}},
  };
  page_cache cache(file);
  for (const confirm_case& one : cases) {
    SCOPED_TRACE(one.sent.etag + one.sent.last_modified);
    cache.store(address(1), {"body", at(1'000), stored});
    cache.confirm(address(1), at(2'000), one.sent);
    expect_same(cache.find(address(1)), {"body", at(2'000), one.kept});
  }
  cache.confirm(address(2), at(3'000), {});
  EXPECT_FALSE(cache.find(address(2)).has_value()) << "a confirmation makes no page";
}

TEST_F(page_cache_file, SummaryForgetAndClear) {
  page_cache cache(file);
  EXPECT_EQ(cache.summary(at(0)).pages, 0);
  EXPECT_FALSE(cache.summary(at(0)).oldest.has_value());
  const std::string large(std::size_t{4} * 1024 * 1024, 'x');
  cache.store(address(1), {"12345", at(1'000), {}});
  cache.store(address(2), {"1234567890", at(5'000), {}});
  cache.store(address(3), {large, at(3'000), {}});

  const host::cache_summary summary = cache.summary(at(4'000));
  EXPECT_EQ(summary.pages, 3);
  EXPECT_EQ(summary.page_bytes, static_cast<std::int64_t>(15 + large.size()));
  EXPECT_EQ(summary.older_than_cutoff, 2);
  EXPECT_EQ(summary.oldest, at(1'000));
  EXPECT_EQ(summary.newest, at(5'000));

  cache.forget(address(2));
  cache.forget(address(2));
  EXPECT_FALSE(cache.find(address(2)).has_value());
  EXPECT_EQ(cache.summary(at(0)).pages, 2);

  const auto before = std::filesystem::file_size(file) + std::filesystem::file_size(file + "-wal");
  EXPECT_EQ(cache.clear(), 2);
  EXPECT_EQ(cache.summary(at(0)).pages, 0);
  const auto after = std::filesystem::file_size(file) + std::filesystem::file_size(file + "-wal");
  EXPECT_LT(after, before / 16) << "the space of the pages goes back to the file system";
  EXPECT_EQ(integrity_of(file), "ok");
}

TEST_F(page_cache_file, IsWrittenAheadSoThatReadersNeverWaitForAWriter) {
  const page_cache cache(file);
  EXPECT_EQ(sqlite_value(file, "PRAGMA journal_mode"), "wal");
}

TEST_F(page_cache_file, RefusesAFileThatIsNotACacheAndLeavesItAsItWas) {
  struct refused {
    const char* what;
    std::string file;
    std::string message;
  };
  const std::string text_file = scratch.file("notes.txt");
  scratch_directory::write(text_file,
                           "not a database, and long enough to be told from one............................");
  const std::string other_database = scratch.file("other.sqlite");
  sqlite_value(other_database, "CREATE TABLE songs (title TEXT)", true);
  const std::string other_version = scratch.file("later.sqlite");
  { const page_cache made(other_version); }
  sqlite_value(other_version, "PRAGMA user_version = 2");
  const std::vector<refused> cases = {
      {"TextFile", text_file, "page cache " + text_file + ": file is not a database"},
      {"AnotherProgramsDatabase", other_database,
       "page cache " + other_database + ": the file is a database of something else"},
      {"AnotherLayout", other_version,
       "page cache " + other_version + ": the file was made by another version of melodara (layout 2)"},
      {"NoSuchDirectory", scratch.file("missing/pages.sqlite"),
       "page cache " + scratch.file("missing/pages.sqlite") + ": cannot open or make it in the folder " + scratch.file("missing") + ": No such file or directory (make the folder, or name another file with --cache)"},
  };
  for (const refused& one : cases) {
    SCOPED_TRACE(one.what);
    const std::string before = scratch_directory::read(one.file);
    try {
      const page_cache cache(one.file);
      ADD_FAILURE() << "opened";
    } catch (const page_cache_error& error) {
      EXPECT_EQ(std::string(error.what()), one.message);
    }
    EXPECT_TRUE(scratch_directory::read(one.file) == before) << "the file was changed";
  }
  EXPECT_EQ(sqlite_value(other_database, "PRAGMA journal_mode"), "delete");
}

TEST_F(page_cache_file, ThreadsSharingOneObjectEachSeeWholePages) {
  constexpr std::size_t kThreads = 8;
  constexpr std::size_t kPagesEach = 60;
  page_cache cache(file);
  std::atomic<std::size_t> wrong{0};
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (std::size_t i = 0; i < kPagesEach; ++i) {
        const std::size_t mine = t * kPagesEach + i;
        cache.store(address(mine),
                    {body_of(mine), at(static_cast<std::int64_t>(mine)), {"\"" + std::to_string(mine) + "\"", ""}});
        // Another thread's page: there whole, or not yet there.
        const std::size_t theirs = ((t + 1) % kThreads) * kPagesEach + i;
        const std::optional<cached_page> found = cache.find(address(theirs));
        if (found && found->body != body_of(theirs)) ++wrong;
        if (cache.find(address(mine))->body != body_of(mine)) ++wrong;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong, 0u);
  EXPECT_EQ(cache.summary(at(0)).pages, static_cast<std::int64_t>(kThreads * kPagesEach));
}

TEST_F(page_cache_file, ProcessesWritingAtOnceAllCommit) {
  constexpr std::size_t kProcesses = 4;
  constexpr std::size_t kPagesEach = 150;
  std::vector<pid_t> children;
  for (std::size_t p = 0; p < kProcesses; ++p) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      int status = 0;
      try {
        page_cache cache(file);  // several processes open the new file together
        for (std::size_t i = 0; i < kPagesEach; ++i) {
          const std::size_t number = p * kPagesEach + i;
          cache.store(address(number), {body_of(number), at(1), {}});
          if (cache.find(address(number))->body != body_of(number)) status = 1;
        }
      } catch (const page_cache_error& error) {
        std::fprintf(stderr, "writer %zu: %s\n", p, error.what());
        status = 1;
      }
      ::_exit(status);
    }
    children.push_back(child);
  }
  for (const pid_t child : children) {
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a writer failed";
  }
  page_cache cache(file);
  for (std::size_t number = 0; number < kProcesses * kPagesEach; ++number) {
    const std::optional<cached_page> found = cache.find(address(number));
    ASSERT_TRUE(found.has_value()) << number;
    EXPECT_EQ(found->body, body_of(number));
  }
  EXPECT_EQ(integrity_of(file), "ok");
}

// A child writes pages of up to 1 MB one after another, removes every third again, and
// reports each change that it committed; it is killed with SIGKILL at a moment that moves
// from round to round. Every change that it reported must be there, every page whole, and
// SQLite must find the file sound.
TEST_F(page_cache_file, WriterKilledAtAnyMomentLosesNothingItCommitted) {
  constexpr std::size_t kLargest = 1024 * 1024;
  const auto removed = [](std::size_t number) { return number % 3 == 0; };
  std::mt19937 random(20261211);
  std::vector<std::size_t> reported;
  std::size_t next = 0;
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(report[0]);
      page_cache cache(file);
      for (std::size_t number = next;; ++number) {
        cache.store(address(number), {body_of(number, kLargest), at(static_cast<std::int64_t>(number)), {"\"t\"", ""}});
        if (removed(number)) cache.forget(address(number));
        if (::write(report[1], &number, sizeof(number)) != static_cast<ssize_t>(sizeof(number))) ::_exit(1);
      }
    }
    ::close(report[1]);
    std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(5, 150)(random)));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    std::size_t number = 0;
    while (::read(report[0], &number, sizeof(number)) == static_cast<ssize_t>(sizeof(number))) {
      reported.push_back(number);
      next = number + 1;
    }
    ::close(report[0]);
    // The page that was being written when the child died may or may not be there; the
    // next round starts after it.
    ++next;

    ASSERT_EQ(integrity_of(file), "ok");
    page_cache cache(file);
    for (const std::size_t kept : reported) {
      const std::optional<cached_page> found = cache.find(address(kept));
      if (removed(kept)) {
        ASSERT_FALSE(found.has_value()) << "page " << kept << " was removed";
      } else {
        ASSERT_TRUE(found.has_value()) << "page " << kept << " was committed";
        ASSERT_EQ(found->body, body_of(kept, kLargest)) << "page " << kept;
      }
    }
  }
  EXPECT_GT(reported.size(), 12u);
}
