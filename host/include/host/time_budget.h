// The time that one command may take over all the pages it fetches.
#pragma once

#include <chrono>
#include <string>
#include <utility>

namespace host {

class time_budget {
 public:
  // Starts now. `scope` says what the time is allowed for, as messages put it after "the N s
  // allowed": the whole command, or each of the lookups that a command is made of.
  explicit time_budget(std::chrono::milliseconds allowed, std::string scope = "for the whole command")
      : allowed_(allowed), deadline_(std::chrono::steady_clock::now() + allowed), scope_(std::move(scope)) {}

  std::chrono::milliseconds allowed() const noexcept { return allowed_; }
  std::chrono::steady_clock::time_point deadline() const noexcept { return deadline_; }
  bool spent() const noexcept { return std::chrono::steady_clock::now() >= deadline_; }
  const std::string& scope() const noexcept { return scope_; }

 private:
  std::chrono::milliseconds allowed_;
  std::chrono::steady_clock::time_point deadline_;
  std::string scope_;
};

}  // namespace host
