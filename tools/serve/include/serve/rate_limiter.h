// Paces requests to the site: at most a given number per second, over every thread.
#pragma once

#include <chrono>
#include <mutex>
#include <optional>

namespace serve {

class rate_limiter {
 public:
  using clock = std::chrono::steady_clock;

  // `per_second` above 0.
  explicit rate_limiter(double per_second);

  // Reserves the earliest free time for one request and returns it; the caller waits until
  // then. Nothing when that time would be after `deadline`: then nothing is reserved, and
  // `next_free` tells when to come back.
  [[nodiscard]] std::optional<clock::time_point> reserve(clock::time_point deadline);

  // True when no request was reserved after the one reserved for `slot`.
  [[nodiscard]] bool latest_was(clock::time_point slot) const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return next_ == slot + interval_;
  }

  // The earliest time that a request could be reserved for now.
  [[nodiscard]] clock::time_point next_free() const;

 private:
  clock::duration interval_;
  mutable std::mutex mutex_;
  clock::time_point next_;
};

}  // namespace serve
