// The API in LRCLIB's shapes, answered from the component's lookups: /api/get, /api/get/{id},
// /api/search and /api/get-cached. It knows nothing of HTTP beyond the request target and the
// answer's status.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "http/api_handler.h"
#include "serve/answer_memo.h"
#include "serve/api_query.h"
#include "serve/lookup_runs.h"
#include "serve/lyric_lookups.h"
#include "serve/record_index.h"

namespace serve {

using http::api_answer;

class lyrics_api : public http::api_handler {
 public:
  // `deadline` is the time that one request may take; successful answers are kept in `memo`.
  // With `most_runs_on_after` above 0, each lookup runs on a pool of that many threads, and one
  // that its request's deadline cut off goes on (to two deadlines after it) to keep its answer
  // for the retry, which the 504 asks for with a Retry-After; with 0, a lookup ends with its
  // request. The objects must outlive the API.
  lyrics_api(lyric_lookups& lookups, record_index& records, answer_memo& memo, std::chrono::milliseconds deadline,
             std::size_t most_runs_on_after);

  // The answer to a GET of `target` (path and query as the request line has them). Every
  // failure becomes an answer in LRCLIB's error shape; it never raises.
  [[nodiscard]] api_answer answer(std::string_view target) override;
  // The answer to a GET of `target` when the memo holds it; nothing when it needs a lookup (or
  // is an error: those are made by answer()). Quick enough for the server's event loop.
  [[nodiscard]] std::optional<api_answer> kept_answer(std::string_view target) override;
  // With the pool of runs: starts the lookup on it (or joins the one under way for the same
  // answer); the later answer is the 504 that the deadline gives. Nothing without the pool,
  // when it is full, or for a malformed request.
  [[nodiscard]] std::optional<http::later_answer> start_answer(std::string_view target,
                                                               http::answer_callback done) override;

  // At the server's stop, once no request waits: lookups are refused further pages, none
  // starts on the pool, and those under way are waited for until `until`. True when they
  // have all ended (else they are still running, and must be left to end with the process).
  [[nodiscard]] bool stop_lookups(deadline_clock::time_point until);

 private:
  // The answer to `parsed` (memo key `key`), kept in the memo when it is 200: what the
  // request waits for until `deadline`, looked up within `limit`.
  api_answer looked_up(const api_target& parsed, const std::string& key, deadline_clock::time_point deadline,
                       deadline_clock::time_point limit);
  // The answer in LRCLIB's error shape to the error being handled, for a request held to
  // `deadline`; called in a catch block.
  static api_answer answer_to_error(deadline_clock::time_point deadline);
  // The 504 for a request cut off at `at` from a run that goes on until `run_ends_by`.
  [[nodiscard]] api_answer cut_off(deadline_clock::time_point run_ends_by, deadline_clock::time_point at) const;

  lyric_lookups& lookups_;
  record_index& records_;
  answer_memo& memo_;
  std::chrono::milliseconds deadline_;
  std::optional<lookup_runs> runs_;  // last, so that its runs end before the rest goes
};

}  // namespace serve
