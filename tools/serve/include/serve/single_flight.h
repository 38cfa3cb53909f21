// Work that callers asking for the same thing at the same time share: the first runs it, the
// others wait for its outcome, value or error.
#pragma once

#include <chrono>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace serve {

template <typename Value>
class single_flight {
 public:
  using outcome = std::shared_ptr<const Value>;

  // The outcome of `work()` for `key`: run here when no run for `key` is under way, else the
  // outcome of the run under way, waited for until `deadline`. An error of `work` reaches every
  // caller that shares it. A wait that reaches `deadline` raises what `on_timeout()` returns.
  template <typename Work, typename Timeout>
  outcome run(const std::string& key, std::chrono::steady_clock::time_point deadline, Work&& work,
              Timeout&& on_timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    const auto under_way = flights_.find(key);
    if (under_way != flights_.end()) {
      const std::shared_future<outcome> shared = under_way->second;
      lock.unlock();
      if (shared.wait_until(deadline) != std::future_status::ready) throw on_timeout();
      return shared.get();
    }
    std::promise<outcome> promise;
    flights_.emplace(key, promise.get_future().share());
    lock.unlock();
    try {
      outcome result = std::make_shared<const Value>(work());
      promise.set_value(result);
      finish(key);
      return result;
    } catch (...) {
      promise.set_exception(std::current_exception());
      finish(key);
      throw;
    }
  }

 private:
  void finish(const std::string& key) {
    const std::lock_guard<std::mutex> lock(mutex_);
    flights_.erase(key);
  }

  std::mutex mutex_;
  std::map<std::string, std::shared_future<outcome>> flights_;
};

}  // namespace serve
