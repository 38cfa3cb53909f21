// The whole-file writer over everything that a path can name: what it writes, what it keeps
// of the file it replaces, what it refuses, and that it never leaves a temporary file.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <set>
#include <string>

#include "scratch_directory.h"
#include "files/safe_file.h"

namespace {

using files::write_whole_file;

constexpr char kOld[] = "the old content, longer than the new one";
// Non-ASCII UTF-8 and CR LF line ends make the byte-for-byte read-backs show that the content goes
// out untranslated.
constexpr char kNew[] = "[ar:Milena Řezníčková]\r\n[00:12.40]Pod lípou\r\n";

// The message of the file_write_error that the write raises; empty when it succeeds.
std::string write_error(const std::string& path, const std::string& content = kNew) {
  // Only files::file_write_error is turned into its message; any other exception, such as the
  // std::invalid_argument for an empty path, leaves this helper and reaches the test itself.
  try {
    write_whole_file(path, content);
  } catch (const files::file_write_error& error) {
    return error.what();
  }
  return {};
}

// lstat, not stat, so a symbolic link is described itself and not its target; on failure the
// expectation records errno's text and the zeroed struct comes back, so later checks fail instead
// of reading garbage.
struct stat status_of(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path << ": " << std::strerror(errno);
  return info;
}

// Sets the file size limit for the life of the object, with SIGXFSZ ignored as the tool
// ignores it, so that a write beyond the limit fails with EFBIG.
class file_size_limit {
 public:
  // Old limit and SIGXFSZ action are saved first so the destructor can restore both; the signal is
  // ignored before the limit drops, and only the soft limit is lowered, so raising it again needs
  // no privilege.
  explicit file_size_limit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &previous_);
    previous_action_ = ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limited{bytes, previous_.rlim_max};
    ::setrlimit(RLIMIT_FSIZE, &limited);
  }
  // The limit goes back up before the signal action is restored, so a write over the low limit
  // never meets the default action, which ends the process.
  ~file_size_limit() {
    ::setrlimit(RLIMIT_FSIZE, &previous_);
    ::signal(SIGXFSZ, previous_action_);
  }

 private:
  rlimit previous_{};
  sighandler_t previous_action_;
};

}  // namespace

TEST(safe_file, NewFileGetsTheContentAndTheUsualPermissions) {
  const scratch_directory folder;
  // umask 027 clears group write and every bit for others, so a creation mode such as 0666 ends at
  // 0666 & ~027 = 0640, the mode checked below; the old mask is put back at once.
  const mode_t mask = ::umask(027);
  EXPECT_EQ(write_error(folder.file("new.lrc")), "");
  ::umask(mask);
  EXPECT_EQ(scratch_directory::read(folder.file("new.lrc")), kNew);
  EXPECT_EQ(status_of(folder.file("new.lrc")).st_mode & 07777, 0640u);
  // The only entry is the file itself, so no temporary file was left beside it.
  EXPECT_EQ(folder.entries(), std::set<std::string>{"new.lrc"});

  // Empty content is a valid write and yields an empty file, not an error.
  EXPECT_EQ(write_error(folder.file("empty.txt"), ""), "");
  EXPECT_EQ(scratch_directory::read(folder.file("empty.txt")), "");
}

TEST(safe_file, ReplacedFileKeepsItsPermissionsAndOwner) {
  const scratch_directory folder;
  const std::string path = folder.file("private.lrc");
  scratch_directory::write(path, kOld);
  ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
  // Only root may give a file to another owner, so ownership is set and checked only then; the
  // mode check runs for everyone.
  const bool as_root = ::geteuid() == 0;
  if (as_root) {
    ASSERT_EQ(::chown(path.c_str(), 4321, 4322), 0);
  }
  // With the different inode seen afterwards, this shows the file was replaced by a new one, so
  // its 0600 mode and owner had to be carried over.
  const ino_t old_inode = status_of(path).st_ino;

  EXPECT_EQ(write_error(path), "");

  const struct stat replaced = status_of(path);
  EXPECT_EQ(scratch_directory::read(path), kNew);
  EXPECT_EQ(replaced.st_mode & 07777, 0600u);
  EXPECT_NE(replaced.st_ino, old_inode) << "replaced by a rename, not rewritten";
  if (as_root) {
    EXPECT_EQ(replaced.st_uid, 4321u);
    EXPECT_EQ(replaced.st_gid, 4322u);
  }
  EXPECT_EQ(folder.entries(), std::set<std::string>{"private.lrc"});
}

TEST(safe_file, SymbolicLinksAreFollowedAndStayLinks) {
  const scratch_directory folder;
  ASSERT_EQ(::mkdir(folder.file("music").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(folder.file("links").c_str(), 0755), 0);
  const std::string target = folder.file("music/song.lrc");
  scratch_directory::write(target, kOld);
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  // A relative link, read from its own folder, through a second link.
  ASSERT_EQ(::symlink("../music/song.lrc", folder.file("links/first").c_str()), 0);
  // second points at first, which points at ../music/song.lrc; that relative target resolves only
  // when read against links/, not the working directory.
  ASSERT_EQ(::symlink("first", folder.file("links/second").c_str()), 0);
  // A link to a file that does not exist yet creates the file.
  ASSERT_EQ(::symlink("../music/new.lrc", folder.file("links/dangling").c_str()), 0);

  EXPECT_EQ(write_error(folder.file("links/second")), "");
  EXPECT_EQ(write_error(folder.file("links/dangling"), "new"), "");

  EXPECT_EQ(scratch_directory::read(target), kNew);
  EXPECT_EQ(status_of(target).st_mode & 07777, 0640u);
  EXPECT_EQ(scratch_directory::read(folder.file("music/new.lrc")), "new");
  for (const char* link : {"links/first", "links/second", "links/dangling"}) {
    EXPECT_TRUE(S_ISLNK(status_of(folder.file(link)).st_mode)) << link;
  }
  // Both folders are listed, since a temporary file could be left beside the link or beside the
  // file it leads to.
  EXPECT_EQ(scratch_directory::entries_of(folder.file("music")), (std::set<std::string>{"new.lrc", "song.lrc"}));
  EXPECT_EQ(scratch_directory::entries_of(folder.file("links")),
            (std::set<std::string>{"dangling", "first", "second"}));

  // A link naming itself cannot be resolved; the message ends in strerror's text for ELOOP.
  ASSERT_EQ(::symlink("loop", folder.file("loop").c_str()), 0);
  EXPECT_EQ(write_error(folder.file("loop")),
            "cannot write " + folder.file("loop") + ": Too many levels of symbolic links");
}

TEST(safe_file, HardLinkedFileIsRewrittenSoThatEveryNameSeesTheNewContent) {
  const scratch_directory folder;
  const std::string first = folder.file("first.lrc");
  const std::string second = folder.file("second.lrc");
  scratch_directory::write(first, kOld);
  // Two names for one inode: replacing first.lrc by a new file would leave second.lrc on the old
  // inode with the old content.
  ASSERT_EQ(::link(first.c_str(), second.c_str()), 0);
  const ino_t inode = status_of(first).st_ino;

  EXPECT_EQ(write_error(first), "");

  EXPECT_EQ(scratch_directory::read(first), kNew);
  EXPECT_EQ(scratch_directory::read(second), kNew);
  // Same inode and still two links: the file was rewritten where it was, not replaced.
  EXPECT_EQ(status_of(second).st_ino, inode);
  EXPECT_EQ(status_of(second).st_nlink, 2u);
  EXPECT_EQ(folder.entries(), (std::set<std::string>{"first.lrc", "second.lrc"}));
}

TEST(safe_file, WriteBeyondTheSizeLimitFailsAndChangesNothing) {
  const scratch_directory folder;
  const std::string single = folder.file("single.lrc");
  const std::string linked = folder.file("linked.lrc");
  scratch_directory::write(single, kOld);
  scratch_directory::write(linked, kOld);
  // The second name makes linked.lrc a hard-linked file like the one in the previous test, while
  // single.lrc has one name; a failed write must spare both.
  ASSERT_EQ(::link(linked.c_str(), folder.file("other-name.lrc").c_str()), 0);
  // 4096 bytes against a 1024-byte limit: at most 1024 bytes get in before EFBIG, whose strerror
  // text is "File too large".
  const std::string large(4096, 'x');
  std::string single_error;
  std::string linked_error;
  {
    const file_size_limit limit(1024);
    single_error = write_error(single, large);
    linked_error = write_error(linked, large);
  }
  EXPECT_EQ(single_error, "cannot write " + single + ": File too large");
  EXPECT_EQ(linked_error, "cannot write " + linked + ": File too large");
  // Old content on both: a failed write leaves neither a shortened nor a partly new file.
  EXPECT_EQ(scratch_directory::read(single), kOld);
  EXPECT_EQ(scratch_directory::read(linked), kOld);
  EXPECT_EQ(folder.entries(), (std::set<std::string>{"linked.lrc", "other-name.lrc", "single.lrc"}));
}

TEST(safe_file, LongestFileNameWorks) {
  const scratch_directory folder;
  // The name is exactly NAME_MAX bytes, so any temporary name made by lengthening it would be
  // refused as too long.
  const std::string name = std::string(NAME_MAX - 4, 'n') + ".lrc";
  EXPECT_EQ(write_error(folder.file(name)), "");
  // The second write replaces an existing file of that length instead of creating one.
  EXPECT_EQ(write_error(folder.file(name), "again"), "");
  EXPECT_EQ(scratch_directory::read(folder.file(name)), "again");
  EXPECT_EQ(folder.entries(), std::set<std::string>{name});
}

TEST(safe_file, FifoIsWrittenThroughWhenReadAndRefusedOtherwise) {
  const scratch_directory folder;
  const std::string fifo = folder.file("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

  // With no process reading the FIFO, the writer reports it instead of waiting for a reader.
  EXPECT_EQ(write_error(fifo), "cannot write " + fifo + ": no process reads from it");

  // O_NONBLOCK lets this open return at once instead of waiting for a writer.
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_EQ(write_error(fifo), "");
  char received[256] = {};
  // All 50 bytes of kNew now sit in the pipe, so one read of up to 256 takes them; a failed read
  // counts as nothing received.
  const ssize_t count = ::read(reader, received, sizeof(received));
  ::close(reader);
  EXPECT_EQ(std::string(received, count > 0 ? static_cast<std::size_t>(count) : 0), kNew);
  EXPECT_TRUE(S_ISFIFO(status_of(fifo).st_mode));
  EXPECT_EQ(folder.entries(), std::set<std::string>{"pipe"});
}

TEST(safe_file, CharacterDeviceIsWrittenThroughAndNeverReplaced) {
  const scratch_directory folder;
  const std::string device = folder.file("null");
  // The null device's numbers, on a node of our own: a fault here cannot harm /dev/null.
  if (::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) GTEST_SKIP() << "mknod: " << std::strerror(errno);
  ASSERT_EQ(::symlink("null", folder.file("to-null").c_str()), 0);

  EXPECT_EQ(write_error(device), "");
  EXPECT_EQ(write_error(folder.file("to-null")), "");

  EXPECT_TRUE(S_ISCHR(status_of(device).st_mode));
  // Type and device numbers are unchanged, so neither the direct write nor the one through the
  // link replaced the node.
  EXPECT_EQ(status_of(device).st_rdev, makedev(1, 3));
  EXPECT_EQ(folder.entries(), (std::set<std::string>{"null", "to-null"}));
}

TEST(safe_file, WhatIsNoFileIsRefusedAndLeftAsItIs) {
  const scratch_directory folder;
  ASSERT_EQ(::mkdir(folder.file("folder").c_str(), 0755), 0);
  const std::string socket_path = folder.file("socket");
  const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // sun_path must hold the path and its terminating NUL, hence strictly less; the memcpy copies
  // size() + 1 bytes.
  ASSERT_LT(socket_path.size(), sizeof(address.sun_path));
  std::memcpy(address.sun_path, socket_path.c_str(), socket_path.size() + 1);
  ASSERT_EQ(::bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);

  struct refusal {
    std::string path;
    std::string reason;
  };
  const refusal refusals[] = {
      {folder.file("folder"), "Is a directory"},
      {folder.file("folder/"), "Is a directory"},
      {socket_path, "it is a socket, not a file"},
      {folder.file("missing/x.lrc"), "No such file or directory"},
  };
  for (const refusal& one : refusals) {
    EXPECT_EQ(write_error(one.path), "cannot write " + one.path + ": " + one.reason);
  }
  ::close(listening);
  EXPECT_TRUE(S_ISSOCK(status_of(socket_path).st_mode));
  std::set<std::string> left{"folder", "socket"};

  // A loop device that is not set up: a fault here writes nowhere.
  const std::string disk = folder.file("disk");
  // Making a block node can fail without privilege; then this case is skipped and disk is not
  // expected in the listing.
  if (::mknod(disk.c_str(), S_IFBLK | 0600, makedev(7, 250)) == 0) {
    EXPECT_EQ(write_error(disk), "cannot write " + disk + ": it is a block device; a disk is not overwritten");
    EXPECT_TRUE(S_ISBLK(status_of(disk).st_mode));
    left.insert("disk");
  }
  EXPECT_EQ(folder.entries(), left);
  EXPECT_TRUE(scratch_directory::entries_of(folder.file("folder")).empty());

  // An empty path raises std::invalid_argument instead, which is why it is called directly and not
  // through write_error.
  EXPECT_THROW(write_whole_file("", kNew), std::invalid_argument);
}

TEST(safe_file, ReadOnlyFileIsRefusedAsTheShellWouldRefuseIt) {
  const scratch_directory folder;
  const std::string path = folder.file("read-only.lrc");
  scratch_directory::write(path, kOld);
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  const std::string expected = "cannot write " + path + ": Permission denied";
  if (::geteuid() != 0) {
    EXPECT_EQ(write_error(path), expected);
  } else {
    // Root may write any file: the write is tried as another user, in a child process, in a
    // folder that user may write to.
    ASSERT_EQ(::chmod(folder.file("").c_str(), 0777), 0);
    // Owned by that user, so only the mode denies the write, not another owner.
    ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The group goes first, since once the user is no longer root setgid would fail.
      const bool as_other = ::setgid(65534) == 0 && ::setuid(65534) == 0;
      ::_exit(as_other && write_error(path) == expected ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child's failed expectation would not reach this process's results, so the verdict travels
    // in the exit status: 0 only if both drops worked and the message matched.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the write was not refused as " << expected;
  }
  EXPECT_EQ(scratch_directory::read(path), kOld);
  EXPECT_EQ(folder.entries(), std::set<std::string>{"read-only.lrc"});
}
