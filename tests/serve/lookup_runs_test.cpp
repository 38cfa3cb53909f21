// The pool that lookups run on, apart from the server: a run outlives the request that gave up
// on it, the requests that come meanwhile share it (its failure too, as an answer) whether they
// wait for it or have it handed to them, a full pool makes no queue, and a stop waits for runs
// no longer than it is told.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "http/http_answers.h"
#include "serve/lookup_runs.h"

namespace {

using std::chrono::milliseconds;
using clock_type = serve::lookup_runs::clock;

http::api_answer answer_with(std::string body) { return {200, std::move(body), std::nullopt}; }

}  // namespace

TEST(lookup_runs, ARunOutlivesItsRequestAndIsSharedAndAFullPoolMakesNoQueue) {
  serve::lookup_runs runs(1);
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<int> started{0};
  const auto slow = [&](clock_type::time_point) {
    ++started;
    released.wait();
    return answer_with("slow");
  };
  const clock_type::time_point now = clock_type::now();
  const serve::lookup_runs::awaited cut_off = runs.await("a", now + milliseconds(50), now + milliseconds(5000), slow);
  EXPECT_FALSE(cut_off.answer);
  EXPECT_EQ(cut_off.run_ends_by, now + milliseconds(5000));
  // The one thread is taken by the run whose request has gone: another key is looked up on the
  // caller's thread, held to the caller's deadline alone.
  const clock_type::time_point other_deadline = clock_type::now() + milliseconds(300);
  clock_type::time_point given_limit;
  std::thread::id ran_on;
  const serve::lookup_runs::awaited inline_run =
      runs.await("b", other_deadline, other_deadline + milliseconds(5000), [&](clock_type::time_point limit) {
        given_limit = limit;
        ran_on = std::this_thread::get_id();
        return answer_with("b");
      });
  ASSERT_TRUE(inline_run.answer);
  EXPECT_EQ(inline_run.answer->body, "b");
  EXPECT_EQ(given_limit, other_deadline);
  EXPECT_EQ(ran_on, std::this_thread::get_id());
  // A stop does not wait past its time for the run under way...
  EXPECT_FALSE(runs.stop(clock_type::now() + milliseconds(50)));
  // ...and a request for the same key meanwhile waits for that run rather than starting one.
  auto joined = std::async(std::launch::async, [&] {
    return runs.await("a", clock_type::now() + milliseconds(5000), clock_type::now() + milliseconds(9000), slow);
  });
  std::this_thread::sleep_for(milliseconds(200));
  release.set_value();
  const serve::lookup_runs::awaited shared = joined.get();
  ASSERT_TRUE(shared.answer);
  EXPECT_EQ(shared.answer->body, "slow");
  EXPECT_EQ(started, 1);
  EXPECT_TRUE(runs.stop(clock_type::now() + milliseconds(5000)));
}

TEST(lookup_runs, AFailedRunsAnswerReachesEveryRequestThatWaitsAndIsNotKept) {
  serve::lookup_runs runs(2);
  std::atomic<int> tries{0};
  const auto failing = [&](clock_type::time_point) -> http::api_answer {
    ++tries;
    std::this_thread::sleep_for(milliseconds(200));
    // What a run raises is answered, never handed to several threads as one error object.
    throw std::runtime_error("site down");
  };
  const auto ask = [&] {
    return runs.await("k", clock_type::now() + milliseconds(5000), clock_type::now() + milliseconds(9000), failing);
  };
  auto first = std::async(std::launch::async, ask);
  std::this_thread::sleep_for(milliseconds(50));
  for (const serve::lookup_runs::awaited& got : {ask(), first.get()}) {
    ASSERT_TRUE(got.answer);
    EXPECT_EQ(got.answer->status, 500);
    EXPECT_EQ(got.answer->body, http::error_body(500, "UnknownError", "site down"));
  }
  EXPECT_EQ(tries, 1);
  // Once it has failed, the next request runs it again.
  EXPECT_EQ(ask().answer->status, 500);
  EXPECT_EQ(tries, 2);
}

// Without a thread that waits: each request that started or joined the run has the answer
// handed to it once; when no run can start, none is handed.
TEST(lookup_runs, StartHandsTheAnswerToEveryRequestOnceAndAFullPoolStartsNothing) {
  serve::lookup_runs runs(1);
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  const auto slow = [&](clock_type::time_point) {
    released.wait();
    return answer_with("slow");
  };
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> handed;
  const auto keep = [&](http::api_answer answered) {
    const std::lock_guard<std::mutex> lock(mutex);
    handed.push_back(answered.body);
    changed.notify_all();
  };
  const clock_type::time_point ends_by = clock_type::now() + milliseconds(5000);
  EXPECT_EQ(runs.start("a", ends_by, slow, keep), ends_by);
  EXPECT_EQ(runs.start("a", ends_by + milliseconds(1), slow, keep), ends_by);
  bool other_handed = false;
  EXPECT_EQ(runs.start("b", ends_by, slow, [&](http::api_answer) { other_handed = true; }), std::nullopt);
  release.set_value();
  std::unique_lock<std::mutex> lock(mutex);
  changed.wait_for(lock, milliseconds(5000), [&] { return handed.size() == 2; });
  EXPECT_EQ(handed, (std::vector<std::string>{"slow", "slow"}));
  EXPECT_FALSE(other_handed);
}
