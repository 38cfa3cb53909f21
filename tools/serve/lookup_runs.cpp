#include "serve/lookup_runs.h"

#include <boost/asio/post.hpp>

#include <exception>
#include <memory>

#include "http/http_answers.h"

namespace serve {

lookup_runs::lookup_runs(std::size_t most_running) : most_running_(most_running), pool_(most_running) {}

lookup_runs::~lookup_runs() { pool_.join(); }

lookup_runs::awaited lookup_runs::await(const std::string& key, clock::time_point deadline, clock::time_point ends_by,
                                        const work& run) {
  std::unique_lock<std::mutex> lock(mutex_);
  std::shared_future<http::api_answer> answer;
  const auto under_way = runs_.find(key);
  if (under_way != runs_.end()) {
    answer = under_way->second.answer;
    ends_by = under_way->second.ends_by;
  } else if (stopping_ || runs_.size() >= most_running_) {
    lock.unlock();
    return {run(deadline), {}};
  } else {
    auto promise = std::make_shared<std::promise<http::api_answer>>();
    answer = promise->get_future().share();
    runs_.emplace(key, run_under_way{answer, ends_by});
    boost::asio::post(pool_, [this, key, ends_by, promise, run] {
      http::api_answer answered;
      try {
        answered = run(ends_by);
      } catch (const std::exception& error) {
        // Only an answer goes to the requests: one error object rethrown on several threads
        // is freed by the last of them through libstdc++'s own count, which ThreadSanitizer
        // cannot see, so it reports a race there.
        answered = {500, http::error_body(500, "UnknownError", error.what()), std::nullopt};
      }
      // Gone from the runs before its requests have the answer, so that a request sent after
      // that answer starts a run of its own rather than taking this one's.
      ended(key);
      promise->set_value(std::move(answered));
    });
  }
  lock.unlock();
  if (answer.wait_until(deadline) != std::future_status::ready) return {std::nullopt, ends_by};
  return {answer.get(), {}};
}

void lookup_runs::ended(const std::string& key) {
  const std::lock_guard<std::mutex> lock(mutex_);
  runs_.erase(key);
  if (runs_.empty()) all_ended_.notify_all();
}

bool lookup_runs::stop(clock::time_point until) {
  std::unique_lock<std::mutex> lock(mutex_);
  stopping_ = true;
  return all_ended_.wait_until(lock, until, [this] { return runs_.empty(); });
}

}  // namespace serve
