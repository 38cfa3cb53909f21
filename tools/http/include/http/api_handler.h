// What the server asks of the API behind it: the JSON answer to a GET of a request target, and
// a quick one for the event loop when the API already keeps it. The server knows HTTP; the
// API knows its paths, parameters and lookups.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace http {

struct api_answer {
  int status = 200;
  std::string body;  // JSON
  std::optional<int> retry_after_seconds;
};

// An answer that is being looked up: if `due` comes before it, the server gives what `late`
// makes instead (made only then, on the event loop: it must not wait).
struct later_answer {
  std::chrono::steady_clock::time_point due;
  std::function<api_answer()> late;
};

// Takes an answer once, on any thread; it must not wait.
using answer_callback = std::function<void(api_answer)>;

class api_handler {
 public:
  virtual ~api_handler() = default;

  // The answer to a GET of `target` (path and query as the request line has them). Called on
  // the lookup threads, several at once; every failure becomes an answer, it never raises.
  [[nodiscard]] virtual api_answer answer(std::string_view target) = 0;
  // The answer to a GET of `target` when it is kept and quick to give; nothing when it needs
  // answer(). Called on the event loop's threads, so it must not wait.
  [[nodiscard]] virtual std::optional<api_answer> kept_answer(std::string_view target) = 0;
  // Starts looking up the answer to a GET of `target` without a thread waiting for it. Called
  // on the event loop's threads, so it must not wait. When it returns a later_answer, `done` is
  // called once with the answer, from any thread (possibly before this returns); nothing: the
  // server asks answer() on a lookup thread instead, and `done` is never called.
  [[nodiscard]] virtual std::optional<later_answer> start_answer(std::string_view target, answer_callback done) = 0;
};

}  // namespace http
