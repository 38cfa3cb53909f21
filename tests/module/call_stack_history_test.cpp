// The stand-in for the player's shared library keeps the labels of the scopes opened, for the
// tests to read, but only the latest ones: a process that opens scopes for weeks (the API
// server runs a search per request) must not grow without end.
#include <gtest/gtest.h>

#include <string>

#include "uCallStackTracker.h"

TEST(call_stack_history, KeepsTheLatest4096LabelsInOrder) {
  shared_history_clear();
  const std::string labels[] = {"first", "second", "third"};
  constexpr std::size_t kOpened = 5000;
  for (std::size_t i = 0; i < kOpened; ++i) {
    const uCallStackTracker scope(labels[i % 3].c_str());
  }
  ASSERT_EQ(shared_history_size(), 4096u);
  // The oldest kept is scope number 5000 - 4096 = 904, the newest number 4999.
  EXPECT_EQ(std::string(shared_history_label(0)), labels[904 % 3]);
  EXPECT_EQ(std::string(shared_history_label(4095)), labels[4999 % 3]);
  EXPECT_EQ(shared_history_label(4096), nullptr);
  EXPECT_EQ(shared_stack_depth(), 0u);
  shared_history_clear();
}
