// Lookups that may outlive the request that asked for them. Each runs on a thread of a bounded
// pool; its request has its answer when it comes (a callback), or waits for it until the
// request's own deadline, and requests for the same answer at the same time share the run. A run that a request's deadline cut off goes
// on to the limit of its own, so that what it finds is kept (the answer memo, the page cache)
// for the retry.
#pragma once

#include <boost/asio/thread_pool.hpp>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "http/api_handler.h"

namespace serve {

class lookup_runs {
 public:
  using clock = std::chrono::steady_clock;
  // The work of one run, held to `limit`: its answer, errors included. What it raises
  // instead is answered 500.
  using work = std::function<http::api_answer(clock::time_point limit)>;

  struct awaited {
    std::optional<http::api_answer> answer;  // nothing: the run goes on past the request's deadline
    clock::time_point run_ends_by{};         // then: the time by which it ends, whatever it finds
  };

  // At most `most_running` runs at once, those whose requests were answered included.
  explicit lookup_runs(std::size_t most_running);
  // Waits for the runs under way.
  ~lookup_runs();
  lookup_runs(const lookup_runs&) = delete;
  lookup_runs& operator=(const lookup_runs&) = delete;

  // Hands the answer of the run for `key` to `done` when it comes, on the run's thread: the run
  // under way for it, or a new one of `run` held to `ends_by`. Returns the time by which that
  // run ends; nothing when every thread is taken (by runs whose requests have gone, at most) or
  // after stop(), and then `done` is never called, so that no run waits in a queue.
  [[nodiscard]] std::optional<clock::time_point> start(const std::string& key, clock::time_point ends_by,
                                                       const work& run, http::answer_callback done);
  // The same, waited for until `deadline`; when no run can start, `run` is done here, held to
  // `deadline` alone.
  [[nodiscard]] awaited await(const std::string& key, clock::time_point deadline, clock::time_point ends_by,
                              const work& run);

  // From now on, no run starts on the pool; then waits until the runs under way have ended or
  // `until` comes. True when they have ended.
  [[nodiscard]] bool stop(clock::time_point until);

 private:
  struct run_under_way {
    clock::time_point ends_by;
    std::vector<http::answer_callback> waiting;  // the requests that want its answer
  };

  // Takes the run for `key` out, with the requests that want its answer.
  std::vector<http::answer_callback> ended(const std::string& key);

  const std::size_t most_running_;
  std::mutex mutex_;
  std::condition_variable all_ended_;
  std::map<std::string, run_under_way> runs_;
  bool stopping_ = false;
  boost::asio::thread_pool pool_;
};

}  // namespace serve
