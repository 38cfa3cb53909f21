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
#include "serve/lyric_lookups.h"
#include "serve/record_index.h"

namespace serve {

using http::api_answer;

class lyrics_api : public http::api_handler {
 public:
  // `deadline` is the time that one request may take; successful answers are kept in `memo`.
  // The objects must outlive the API.
  lyrics_api(lyric_lookups& lookups, record_index& records, answer_memo& memo, std::chrono::milliseconds deadline)
      : lookups_(lookups), records_(records), memo_(memo), deadline_(deadline) {}

  // The answer to a GET of `target` (path and query as the request line has them). Every
  // failure becomes an answer in LRCLIB's error shape; it never raises.
  [[nodiscard]] api_answer answer(std::string_view target) override;
  // The answer to a GET of `target` when the memo holds it; nothing when it needs a lookup (or
  // is an error: those are made by answer()). Quick enough for the server's event loop.
  [[nodiscard]] std::optional<api_answer> kept_answer(std::string_view target) override;

 private:
  lyric_lookups& lookups_;
  record_index& records_;
  answer_memo& memo_;
  std::chrono::milliseconds deadline_;
};

}  // namespace serve
