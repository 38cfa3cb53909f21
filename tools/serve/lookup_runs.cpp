/*
 * Lets requests with the same key share one lookup run on a pool of most_running threads. start
 * adds a request's callback to the key's run, or records a new run and posts its work. When the
 * work ends, ended removes the key under the mutex and returns the callbacks to answer. await
 * blocks on start up to a deadline, and stop refuses new runs and waits until none remain.
 */
#include "serve/lookup_runs.h"

#include <boost/asio/post.hpp>

#include <exception>
#include <future>
#include <memory>

#include "http/http_answers.h"

namespace serve {

lookup_runs::lookup_runs(std::size_t most_running) : most_running_(most_running), pool_(most_running) {}

lookup_runs::~lookup_runs() { pool_.join(); }

std::optional<lookup_runs::clock::time_point> lookup_runs::start(const std::string& key, clock::time_point ends_by,
                                                                 const work& run, http::answer_callback done) {
  const std::lock_guard<std::mutex> lock(mutex_);
  const auto under_way = runs_.find(key);
  // A run under way takes the callback even once stopping, and the caller learns that run's end
  // time, not its own ends_by.
  if (under_way != runs_.end()) {
    under_way->second.waiting.push_back(std::move(done));
    return under_way->second.ends_by;
  }
  if (stopping_ || runs_.size() >= most_running_) return std::nullopt;
  runs_.emplace(key, run_under_way{ends_by, {std::move(done)}});
  boost::asio::post(pool_, [this, key, ends_by, run] {
    http::api_answer answered;
    try {
      answered = run(ends_by);
    } catch (const std::exception& error) {
      answered = {500, http::error_body(500, "UnknownError", error.what()), std::nullopt};
    }
    // Gone from the runs before its requests have the answer, so that a request sent after
    // that answer starts a run of its own rather than taking this one's. Each request has a
    // copy of its own: no object is shared between their threads.
    for (const http::answer_callback& waiting : ended(key)) waiting(answered);
  });
  return ends_by;
}

lookup_runs::awaited lookup_runs::await(const std::string& key, clock::time_point deadline, clock::time_point ends_by,
                                        const work& run) {
  auto promise = std::make_shared<std::promise<http::api_answer>>();
  std::future<http::api_answer> answer = promise->get_future();
  const std::optional<clock::time_point> run_ends_by =
      start(key, ends_by, run, [promise](http::api_answer answered) { promise->set_value(std::move(answered)); });
  // With no room for a run, the work runs on the caller's thread, bounded by the request's
  // deadline instead of ends_by.
  if (!run_ends_by) return {run(deadline), {}};
  if (answer.wait_until(deadline) != std::future_status::ready) return {std::nullopt, *run_ends_by};
  return {answer.get(), {}};
}

std::vector<http::answer_callback> lookup_runs::ended(const std::string& key) {
  const std::lock_guard<std::mutex> lock(mutex_);
  const auto run = runs_.find(key);
  // The key is present here, since only the run posted for it erases it.
  std::vector<http::answer_callback> waiting = std::move(run->second.waiting);
  runs_.erase(run);
  if (runs_.empty()) all_ended_.notify_all();
  return waiting;
}

bool lookup_runs::stop(clock::time_point until) {
  std::unique_lock<std::mutex> lock(mutex_);
  stopping_ = true;
  return all_ended_.wait_until(lock, until, [this] { return runs_.empty(); });
}

}  // namespace serve
