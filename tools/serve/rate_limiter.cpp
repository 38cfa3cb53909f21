/*
 * Spaces out reservations so that about per_second of them go ahead each second. Each reserve
 * takes the later of now and the next free slot, then moves that slot one interval on.
 */
#include "serve/rate_limiter.h"

#include <algorithm>

namespace serve {

rate_limiter::rate_limiter(double per_second)
    : interval_(std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(1.0 / per_second))),
      next_(clock::now()) {}

std::optional<rate_limiter::clock::time_point> rate_limiter::reserve(clock::time_point deadline) {
  const std::lock_guard<std::mutex> lock(mutex_);
  const clock::time_point at = std::max(clock::now(), next_);
  // A slot past the deadline is refused without being taken.
  if (at > deadline) return std::nullopt;
  next_ = at + interval_;
  return at;
}

rate_limiter::clock::time_point rate_limiter::next_free() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return std::max(clock::now(), next_);
}

}  // namespace serve
