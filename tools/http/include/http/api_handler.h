// What the server asks of the API behind it: the JSON answer to a GET of a request target, and
// a quick one for the event loop when the API already keeps it. The server knows HTTP; the
// API knows its paths, parameters and lookups.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace http {

struct api_answer {
  int status = 200;
  std::string body;  // JSON
  std::optional<int> retry_after_seconds;
};

class api_handler {
 public:
  virtual ~api_handler() = default;

  // The answer to a GET of `target` (path and query as the request line has them). Called on
  // the lookup threads, several at once; every failure becomes an answer, it never raises.
  [[nodiscard]] virtual api_answer answer(std::string_view target) = 0;
  // The answer to a GET of `target` when it is kept and quick to give; nothing when it needs
  // answer(). Called on the event loop's threads, so it must not wait.
  [[nodiscard]] virtual std::optional<api_answer> kept_answer(std::string_view target) = 0;
};

}  // namespace http
