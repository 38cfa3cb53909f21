/*
 * Builds the server's HTTP responses. Every answer starts from bare_answer, which sets the status,
 * the version, the CORS origin and Connection. json_answer adds the JSON type, Retry-After, Allow
 * on 405 and the length. Error and preflight answers are built on those two. Error bodies carry
 * the status twice, with an LRCLIB name chosen from it.
 */
#include "http/http_answers.h"

#include <nlohmann/json.hpp>

namespace http {
namespace {

namespace beast_http = boost::beast::http;

// LRCLIB's names for the errors that the HTTP side answers itself.
const char* error_name(int status) {
  switch (status) {
    case 404: return "NotFound";
    case 405: return "MethodNotAllowed";
    case 408: return "RequestTimeout";
    case 413: return "PayloadTooLarge";
    case 414: return "URITooLong";
    case 431: return "RequestHeaderFieldsTooLarge";
    case 503: return "ServiceUnavailable";
    // Unlisted statuses get a name by class: 429 becomes BadRequest and 502 UnknownError.
    default: return status >= 500 ? "UnknownError" : "BadRequest";
  }
}

http_answer bare_answer(int status, unsigned minor_version, bool keep_alive) {
  // Beast encodes the version as major times ten plus minor, so minor 1 gives 11 for HTTP/1.1 and
  // minor 0 gives 10.
  http_answer answer{static_cast<beast_http::status>(status), 10 + minor_version};
  answer.set(beast_http::field::access_control_allow_origin, "*");
  // Beast writes Connection: keep-alive for HTTP/1.0 and Connection: close for HTTP/1.1 only
  // where they differ from the version's default.
  answer.keep_alive(keep_alive);
  return answer;
}

}  // namespace

http_answer json_answer(int status, std::string body, unsigned minor_version, bool keep_alive,
                        std::optional<int> retry_after_seconds, bool with_body) {
  http_answer answer = bare_answer(status, minor_version, keep_alive);
  answer.set(beast_http::field::content_type, "application/json");
  if (retry_after_seconds) answer.set(beast_http::field::retry_after, std::to_string(*retry_after_seconds));
  if (status == 405) answer.set(beast_http::field::allow, kAllowedMethods);
  // The length comes from the body before the body is dropped, so a HEAD answer states the length
  // that a GET would get.
  answer.content_length(body.size());
  if (with_body) answer.body() = std::move(body);
  return answer;
}

http_answer json_answer(api_answer answered, unsigned minor_version, bool keep_alive, bool with_body) {
  return json_answer(answered.status, std::move(answered.body), minor_version, keep_alive,
                     answered.retry_after_seconds, with_body);
}

http_answer error_answer(int status, std::string_view message, unsigned minor_version, bool keep_alive,
                         bool with_body) {
  return json_answer(status, error_body(status, error_name(status), message), minor_version, keep_alive,
                     status == 503 ? std::optional<int>(1) : std::nullopt, with_body);
}

std::string error_body(int code, std::string_view name, std::string_view message) {
  nlohmann::ordered_json object;
  // LRCLIB's own server names the status statusCode, and clients read that; code stays for
  // those that read it.
  object["code"] = code;
  object["statusCode"] = code;
  object["name"] = name;
  object["message"] = message;
  // Compact output. Text that is not valid UTF-8 gets replacement characters instead of making
  // dump throw.
  return object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

http_answer preflight_answer(unsigned minor_version, bool keep_alive) {
  http_answer answer = bare_answer(204, minor_version, keep_alive);
  answer.set(beast_http::field::access_control_allow_methods, kAllowedMethods);
  answer.set(beast_http::field::access_control_allow_headers, "Content-Type, X-User-Agent, Lrclib-Client, User-Agent");
  answer.set(beast_http::field::access_control_max_age, "86400");
  return answer;
}

}  // namespace http
