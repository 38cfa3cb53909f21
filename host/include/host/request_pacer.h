// Keeps a pause between the requests that one lookup sends to the site, so that a walk over
// a whole music library asks the site for one page at a time and no faster than allowed.
#pragma once

#include <chrono>
#include <optional>
#include <thread>

namespace host {

class request_pacer {
 public:
  explicit request_pacer(std::chrono::milliseconds pause) : pause_(pause) {}

  // Waits until `pause` has passed since the end of the previous request.
  void wait_turn() const {
    if (pause_.count() > 0 && last_end_) std::this_thread::sleep_until(*last_end_ + pause_);
  }
  // Marks the end of a request, answered or failed.
  void request_done() { last_end_ = std::chrono::steady_clock::now(); }

 private:
  std::chrono::milliseconds pause_;
  std::optional<std::chrono::steady_clock::time_point> last_end_;
};

}  // namespace host
