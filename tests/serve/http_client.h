// Requests to the API server as a client makes them, with libcurl: one request per call, on
// a connection of its own, or several on one kept-alive connection.
#pragma once

#include <map>
#include <string>

struct http_answer {
  long status = 0;  // 0 when no answer came
  std::string body;
  std::map<std::string, std::string> headers;  // names in lower case
  std::string error;                           // libcurl's, when no answer came

  // The value of header `name` (lower case); empty when it is not there.
  std::string header(const std::string& name) const {
    const auto found = headers.find(name);
    return found == headers.end() ? std::string() : found->second;
  }
};

// `method` "GET", "HEAD", "POST", ... on `url`, waiting up to `timeout_ms`.
http_answer http_request(const std::string& url, const std::string& method = "GET", long timeout_ms = 30'000);

// `url` with every byte outside unreserved ASCII percent-encoded, for query values.
std::string query_encoded(const std::string& text);
