// A say over every request that goes out to a web site: a caller that serves many lookups at
// once paces the site with it and holds each lookup to its own time limit.
#pragma once

#include <chrono>
#include <string>

namespace host {

class request_gate {
 public:
  // Called before each request to `address`, redirects and the retry included. Waits until the
  // request may go and returns the time by which it must be done; raises to refuse it, and the
  // error reaches the caller of the download unchanged.
  virtual std::chrono::steady_clock::time_point before_request(const std::string& address) = 0;

 protected:
  ~request_gate() = default;
};

}  // namespace host
