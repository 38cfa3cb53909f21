// Changing a file through a copy beside it: the file is the old one or the new one, whole,
// and no copy is left behind, whatever the change does.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <stdexcept>
#include <string>

#include "scratch_directory.h"
#include "files/edited_copy.h"

namespace {

mode_t mode_of(const std::string& path) {
  struct stat status {};
  ::stat(path.c_str(), &status);
  return status.st_mode & 07777;
}

}  // namespace

TEST(edited_copy, CopyBesideTheFileTakesItsPlaceWithItsMode) {
  const scratch_directory scratch;
  const std::string file = scratch.file("01 Žár.m4a");
  scratch_directory::write(file, "old bytes");
  ::chmod(file.c_str(), 0604);
  std::string copy_seen;
  files::replace_with_edited_copy(file, [&](const std::string& copy) {
    copy_seen = copy;
    EXPECT_EQ(scratch_directory::read(copy), "old bytes");
    scratch_directory::write(copy, "new bytes");
    EXPECT_EQ(scratch_directory::read(file), "old bytes");  // untouched until the end
  });
  const std::string copy_name = std::filesystem::path(copy_seen).filename().string();
  EXPECT_EQ(copy_name.rfind(".01 Žár.melodara-", 0), 0u) << copy_name;  // hidden, beside it
  EXPECT_EQ(std::filesystem::path(copy_name).extension(), ".m4a");
  EXPECT_EQ(scratch_directory::read(file), "new bytes");
  EXPECT_EQ(mode_of(file), 0604u);
  EXPECT_EQ(scratch.entries(), std::set<std::string>{"01 Žár.m4a"});
}

TEST(edited_copy, FailedEditLeavesTheFileAndNoCopy) {
  const scratch_directory scratch;
  const std::string file = scratch.file("a.flac");
  scratch_directory::write(file, "old bytes");
  try {
    files::replace_with_edited_copy(file, [&](const std::string& copy) {
      scratch_directory::write(copy, "half");
      throw std::runtime_error("the edit failed");
    });
    ADD_FAILURE() << "the error did not pass";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "the edit failed");
  }
  EXPECT_EQ(scratch_directory::read(file), "old bytes");
  EXPECT_EQ(scratch.entries(), std::set<std::string>{"a.flac"});
}

TEST(edited_copy, WhatCannotBeChangedIsRefused) {
  const scratch_directory scratch;
  std::filesystem::create_directory(scratch.file("folder.mp3"));
  const std::pair<std::string, std::string> cases[] = {
      {scratch.file("missing.mp3"), scratch.file("missing.mp3") + ": cannot find the file: No such file or directory"},
      {scratch.file("folder.mp3"), scratch.file("folder.mp3") + ": not a regular file"},
  };
  for (const auto& [path, message] : cases) {
    try {
      files::replace_with_edited_copy(path, [](const std::string&) { ADD_FAILURE() << "edited"; });
      ADD_FAILURE() << path;
    } catch (const std::runtime_error& error) {
      EXPECT_EQ(error.what(), message);
    }
  }
  EXPECT_EQ(scratch.entries(), std::set<std::string>{"folder.mp3"});
}

TEST(edited_copy, ReadOnlyFileIsLeftAsItIs) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may write every file";
  const scratch_directory scratch;
  const std::string file = scratch.file("a.ogg");
  scratch_directory::write(file, "old bytes");
  ::chmod(file.c_str(), 0444);
  EXPECT_THROW(files::replace_with_edited_copy(file, [](const std::string&) {}), std::runtime_error);
  EXPECT_EQ(scratch_directory::read(file), "old bytes");
  EXPECT_EQ(scratch.entries(), std::set<std::string>{"a.ogg"});
}
