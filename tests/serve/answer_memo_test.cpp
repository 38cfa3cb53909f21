// The memo of answers: an answer kept under a second key goes when the first does, and every
// key counts against the budget.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "serve/answer_memo.h"

using std::chrono::milliseconds;

TEST(answer_memo, AnAnswerKeptUnderASecondKeyGoesWithTheFirst) {
  serve::answer_memo memo(milliseconds(2000), 10, 1 << 20);
  memo.keep("by meaning", {200, "{}", {}});
  std::this_thread::sleep_for(milliseconds(500));
  const std::optional<serve::memo_answer> found = memo.find("by meaning");
  ASSERT_TRUE(found);
  memo.keep_also("as sent", *found);
  ASSERT_TRUE(memo.find("as sent"));
  EXPECT_EQ(memo.find("as sent")->body, "{}");
  std::this_thread::sleep_for(milliseconds(1600));
  EXPECT_FALSE(memo.find("by meaning"));
  EXPECT_FALSE(memo.find("as sent")) << "kept past the time of the answer it was found as";
}

TEST(answer_memo, EveryKeyCountsAgainstTheBudget) {
  // Room for about two entries of a 1,000-byte key: the third drops the least recently used.
  serve::answer_memo memo(std::chrono::seconds(60), 10, 2 * (2 * 1000 + 2 + 160) + 100);
  const std::string long_key(999, 'k');
  memo.keep(long_key + "1", {200, "{}", {}});
  memo.keep_also(long_key + "2", *memo.find(long_key + "1"));
  memo.keep(long_key + "3", {200, "{}", {}});
  EXPECT_FALSE(memo.find(long_key + "1"));
  EXPECT_TRUE(memo.find(long_key + "2"));
  EXPECT_TRUE(memo.find(long_key + "3"));
}
