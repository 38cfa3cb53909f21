// The answers that end an API request early, in LRCLIB's error shape:
// {"code": 404, "name": "TrackNotFound", "message": "Failed to find specified track"}.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "http/http_answers.h"

namespace serve {

class api_error : public std::runtime_error {
 public:
  api_error(int status, std::string name, const std::string& message, std::optional<int> retry_after_seconds = {})
      : std::runtime_error(message), status_(status), name_(std::move(name)), retry_after_(retry_after_seconds) {}

  int status() const noexcept { return status_; }
  const std::string& name() const noexcept { return name_; }
  // Seconds for a Retry-After header, for an answer that asks the client to come back.
  std::optional<int> retry_after() const noexcept { return retry_after_; }

 private:
  int status_;
  std::string name_;
  std::optional<int> retry_after_;
};

// 400: a parameter that is missing, repeated or malformed; `message` says which and why.
[[nodiscard]] inline api_error validation_error(const std::string& message) {
  return api_error(400, "ValidationError", message);
}

// 404 for a track (or an id) that the site, or the cache for /api/get-cached, does not have.
[[nodiscard]] inline api_error track_not_found() {
  return api_error(404, "TrackNotFound", "Failed to find specified track");
}

// 503 with Retry-After: the lookup would have to wait for the site past its deadline, since
// the site is already asked as often as allowed.
[[nodiscard]] inline api_error site_busy(int retry_after_seconds) {
  return api_error(503, "SiteBusy", "The lyrics site is asked as often as allowed; try again later",
                   retry_after_seconds);
}

// 504: the site did not answer within the request's deadline.
[[nodiscard]] inline api_error site_timeout() {
  return api_error(504, "SiteTimeout", "The lyrics site did not answer in the time allowed for the request");
}

// 504 with no Retry-After: with no page cache, the request needs more requests to the site than
// its time allows at the site's rate, so asking again would end the same way.
[[nodiscard]] inline api_error site_requests_beyond_deadline() {
  return api_error(504, "SiteTimeout",
                   "The lookup needs more pages of the lyrics site than the time allowed for a request lets it ask "
                   "for at the site's rate (--deadline, --site-rate)");
}

// The JSON text of an error answer, in the shape that the server's own refusals have.
using http::error_body;

}  // namespace serve
