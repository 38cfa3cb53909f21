// The answers of `melodara serve` as HTTP messages: every one with its JSON type and length,
// the CORS header that lets a page in a browser read it, and Connection as the client's
// version needs it; the errors that the HTTP side answers itself in LRCLIB's error shape.
#pragma once

#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>

#include <optional>
#include <string>
#include <string_view>

#include "http/api_handler.h"

namespace http {

using http_answer = boost::beast::http::response<boost::beast::http::string_body>;

// What the methods' refusal and the preflight name.
constexpr char kAllowedMethods[] = "GET, HEAD, OPTIONS";

// `body` (JSON) with `status`, for a request of HTTP/1.`minor_version`. `keep_alive` false
// closes the connection after it. For HEAD, `with_body` false keeps the length and drops the
// body.
[[nodiscard]] http_answer json_answer(int status, std::string body, unsigned minor_version, bool keep_alive,
                                      std::optional<int> retry_after_seconds = {}, bool with_body = true);
// The same for what the API answered.
[[nodiscard]] http_answer json_answer(api_answer answered, unsigned minor_version, bool keep_alive, bool with_body);

// An error that the HTTP side answers itself: LRCLIB's name for `status`, and `message`.
[[nodiscard]] http_answer error_answer(int status, std::string_view message, unsigned minor_version,
                                       bool keep_alive, bool with_body = true);

// The JSON text of an error answer in LRCLIB's error shape, which the API's own errors share.
[[nodiscard]] std::string error_body(int code, std::string_view name, std::string_view message);

// 204 to a browser's CORS preflight for an /api/ path: any origin, our methods, the headers
// that LRCLIB asks its clients to send, kept for a day.
[[nodiscard]] http_answer preflight_answer(unsigned minor_version, bool keep_alive);

}  // namespace http
