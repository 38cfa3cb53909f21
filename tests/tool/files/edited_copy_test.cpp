// Changing a file through a copy beside it: the file is the old one or the new one, whole,
// and no copy is left behind, whatever the change does or another program does meanwhile.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "open_paths.h"
#include "scratch_directory.h"
#include "files/edited_copy.h"

namespace {

namespace fs = std::filesystem;

mode_t mode_of(const std::string& path) {
  struct stat status {};
  ::lstat(path.c_str(), &status);
  return status.st_mode & 07777;
}

std::string read_fd(int fd) {
  std::string content(4096, '\0');
  const ssize_t got = ::pread(fd, content.data(), content.size(), 0);
  content.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  return content;
}

void write_fd(int fd, const std::string& content) {
  ASSERT_EQ(::ftruncate(fd, 0), 0);
  ASSERT_EQ(::pwrite(fd, content.data(), content.size(), 0), static_cast<ssize_t>(content.size()));
}

// Edits `name` in `folder` and returns the error's message, or "" when it went through.
std::string edit_in(const std::string& folder, const std::string& name, const std::function<void(int)>& edit) {
  try {
    files::replace_with_edited_copy(open_folder(folder).get(), name, edit);
    return "";
  } catch (const std::runtime_error& error) {
    return error.what();
  }
}

}  // namespace

TEST(edited_copy, CopyBesideTheFileTakesItsPlaceWithItsMode) {
  const scratch_directory scratch;
  const std::string file = scratch.file("01 Žár.m4a");
  scratch_directory::write(file, "old bytes");
  ::chmod(file.c_str(), 0604);
  std::string copy_name;
  EXPECT_EQ(edit_in(scratch.path(), "01 Žár.m4a",
                    [&](int copy) {
                      for (const std::string& name : scratch.entries()) {
                        if (name != "01 Žár.m4a") copy_name = name;
                      }
                      EXPECT_EQ(read_fd(copy), "old bytes");
                      write_fd(copy, "new bytes");
                      EXPECT_EQ(scratch_directory::read(file), "old bytes");  // untouched until the end
                    }),
            "");
  EXPECT_EQ(copy_name.rfind(".01 Žár.melodara-", 0), 0u) << copy_name;  // hidden, beside it
  EXPECT_EQ(fs::path(copy_name).extension(), ".m4a");
  EXPECT_EQ(scratch_directory::read(file), "new bytes");
  EXPECT_EQ(mode_of(file), 0604u);
  EXPECT_EQ(scratch.entries(), std::set<std::string>{"01 Žár.m4a"});
}

TEST(edited_copy, FailedEditLeavesTheFileAndNoCopy) {
  const scratch_directory scratch;
  const std::string file = scratch.file("a.flac");
  scratch_directory::write(file, "old bytes");
  EXPECT_EQ(edit_in(scratch.path(), "a.flac",
                    [&](int copy) {
                      write_fd(copy, "half");
                      throw std::runtime_error("the edit failed");
                    }),
            "the edit failed");
  EXPECT_EQ(scratch_directory::read(file), "old bytes");
  EXPECT_EQ(scratch.entries(), std::set<std::string>{"a.flac"});
}

// Whatever stands at the name that is no regular file of the folder is never opened for
// writing, nor followed, and nothing is made beside it.
TEST(edited_copy, WhatCannotBeChangedIsRefused) {
  const scratch_directory scratch;
  fs::create_directory(scratch.file("folder.mp3"));
  scratch_directory::write(scratch.file("victim"), "precious");
  fs::create_symlink("victim", scratch.file("link.mp3"));
  ASSERT_EQ(::mkfifo(scratch.file("fifo.mp3").c_str(), 0600), 0);
  const std::pair<std::string, std::string> cases[] = {
      {"missing.mp3", "cannot open it: No such file or directory"},
      {"folder.mp3", "it is not a regular file; left alone"},
      {"link.mp3", "it is a symbolic link; left alone"},
      {"fifo.mp3", "it is not a regular file; left alone"},
  };
  for (const auto& [name, message] : cases) {
    EXPECT_EQ(edit_in(scratch.path(), name, [](int) { ADD_FAILURE() << "edited"; }), message) << name;
  }
  EXPECT_EQ(scratch_directory::read(scratch.file("victim")), "precious");
  EXPECT_EQ(scratch.entries(), (std::set<std::string>{"fifo.mp3", "folder.mp3", "link.mp3", "victim"}));
}

// A file or folder that nobody may write is read-only on purpose: root leaves it alone too.
TEST(edited_copy, ReadOnlyFileOrFolderIsLeftAsItIs) {
  const scratch_directory scratch;
  const std::string file = scratch.file("a.ogg");
  scratch_directory::write(file, "old bytes");
  ::chmod(file.c_str(), 0444);
  EXPECT_EQ(edit_in(scratch.path(), "a.ogg", [](int) { ADD_FAILURE() << "edited"; }),
            "cannot change it: Permission denied");
  EXPECT_EQ(scratch_directory::read(file), "old bytes");

  fs::create_directory(scratch.file("closed"));
  scratch_directory::write(scratch.file("closed/b.ogg"), "old bytes");
  ::chmod(scratch.file("closed").c_str(), 0555);
  EXPECT_EQ(edit_in(scratch.file("closed"), "b.ogg", [](int) { ADD_FAILURE() << "edited"; }),
            "cannot change it: Permission denied");
  ::chmod(scratch.file("closed").c_str(), 0755);
  EXPECT_EQ(scratch_directory::entries_of(scratch.file("closed")), std::set<std::string>{"b.ogg"});
}

// Another program that writes the file, or puts another in its place, while the copy is
// made: its change stays, and the edit is given up.
TEST(edited_copy, ChangeByAnotherProgramMeanwhileIsKept) {
  const scratch_directory scratch;
  const std::string file = scratch.file("a.mp3");
  const std::pair<const char*, std::function<void()>> others[] = {
      {"written", [&] { std::ofstream(file, std::ios::app) << " and a tag"; }},
      {"replaced",
       [&] {
         scratch_directory::write(scratch.file("other"), "another file");
         fs::rename(scratch.file("other"), file);
       }},
  };
  for (const auto& [what, change] : others) {
    scratch_directory::write(file, "old bytes");
    const std::string seen = scratch_directory::read(file);
    std::string after;
    EXPECT_EQ(edit_in(scratch.path(), "a.mp3",
                      [&](int copy) {
                        write_fd(copy, "new bytes");
                        change();
                        after = scratch_directory::read(file);
                      }),
              "it changed while its copy was made; left as it is")
        << what;
    EXPECT_EQ(scratch_directory::read(file), after) << what;
    EXPECT_EQ(scratch.entries(), std::set<std::string>{"a.mp3"}) << what;
  }
}

// The folder moved away during the edit and a link planted where the copy was: the edit
// goes on in the folder it began in, through the descriptor, and nothing else is written.
TEST(edited_copy, FolderMovedAndLinkPlantedMeanwhileChangeNothingElse) {
  const scratch_directory scratch;
  fs::create_directory(scratch.file("album"));
  scratch_directory::write(scratch.file("album/a.flac"), "old bytes");
  scratch_directory::write(scratch.file("precious.flac"), "precious");
  EXPECT_EQ(edit_in(scratch.file("album"), "a.flac",
                    [&](int copy) {
                      std::string copy_name;
                      for (const std::string& name : scratch_directory::entries_of(scratch.file("album"))) {
                        if (name != "a.flac") copy_name = name;
                      }
                      fs::rename(scratch.file("album"), scratch.file("moved"));
                      fs::create_directory(scratch.file("album"));
                      fs::create_symlink(scratch.file("precious.flac"), scratch.file("album/" + copy_name));
                      fs::create_symlink(scratch.file("precious.flac"), scratch.file("album/a.flac"));
                      write_fd(copy, "new bytes");
                    }),
            "");
  EXPECT_EQ(scratch_directory::read(scratch.file("moved/a.flac")), "new bytes");
  EXPECT_EQ(scratch_directory::read(scratch.file("precious.flac")), "precious");
  EXPECT_EQ(scratch_directory::entries_of(scratch.file("moved")), std::set<std::string>{"a.flac"});
}

// Extended attributes, and the ACL that lets a media server's account read the track, stay.
TEST(edited_copy, ExtendedAttributesAndAclsAreKept) {
  const scratch_directory scratch;
  const std::string file = scratch.file("a.opus");
  scratch_directory::write(file, "old bytes");
  ::chmod(file.c_str(), 0640);
  // user::rw-, user:65534:r--, group::r--, mask::r--, other::---, as setfacl would write it.
  struct entry {
    std::uint16_t tag, perm;
    std::uint32_t id;
  };
  const std::uint32_t version = 2;
  const entry entries[] = {{0x01, 6, ~0u}, {0x02, 4, 65534}, {0x04, 4, ~0u}, {0x10, 4, ~0u}, {0x20, 0, ~0u}};
  std::string acl(reinterpret_cast<const char*>(&version), sizeof(version));
  acl.append(reinterpret_cast<const char*>(entries), sizeof(entries));
  if (::setxattr(file.c_str(), "user.melodara.test", "kept", 4, 0) != 0 ||
      ::setxattr(file.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0) {
    GTEST_SKIP() << "this file system keeps no extended attributes or ACLs: " << std::strerror(errno);
  }
  EXPECT_EQ(edit_in(scratch.path(), "a.opus", [](int copy) { write_fd(copy, "new bytes"); }), "");
  EXPECT_EQ(scratch_directory::read(file), "new bytes");
  char value[256];
  ssize_t size = ::getxattr(file.c_str(), "user.melodara.test", value, sizeof(value));
  EXPECT_EQ(std::string(value, size > 0 ? static_cast<std::size_t>(size) : 0), "kept");
  size = ::getxattr(file.c_str(), "system.posix_acl_access", value, sizeof(value));
  EXPECT_EQ(std::string(value, size > 0 ? static_cast<std::size_t>(size) : 0), acl);
  EXPECT_EQ(mode_of(file), 0640u);
}
