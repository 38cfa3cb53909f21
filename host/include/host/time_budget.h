// The time that one command may take over all the pages it fetches.
#pragma once

#include <chrono>

namespace host {

class time_budget {
 public:
  // Starts now.
  explicit time_budget(std::chrono::milliseconds allowed)
      : allowed_(allowed), deadline_(std::chrono::steady_clock::now() + allowed) {}

  std::chrono::milliseconds allowed() const noexcept { return allowed_; }
  std::chrono::steady_clock::time_point deadline() const noexcept { return deadline_; }
  bool spent() const noexcept { return std::chrono::steady_clock::now() >= deadline_; }

 private:
  std::chrono::milliseconds allowed_;
  std::chrono::steady_clock::time_point deadline_;
};

}  // namespace host
