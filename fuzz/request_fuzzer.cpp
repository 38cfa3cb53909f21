// The API server's reading of a request as a hostile client sends it: the head's end and its
// RFC 9112 checks on raw bytes, and the target's path and parameters, decoded strictly. Every
// input ends in an answer (a refusal is a 400, a head that outgrew its limit a 414 or 431),
// and what is accepted holds no byte that the server promised to refuse.
//
// Input: the raw bytes of a request (its head, or anything); the target is the request line's
// second word when there is one, else the whole input.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/fuzz_input.h"
#include "http/request_head.h"
#include "serve/api_error.h"
#include "serve/api_query.h"

namespace {

bool clean(std::string_view text) {
  if (!serve::is_utf8(text)) return false;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return false;
  }
  return true;
}

bool has_parent_segment(std::string_view path) {
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    if (path.substr(start, end - start) == "..") return true;
    start = end + 1;
  }
  return false;
}

// The request line's target: what lies between its first two blanks.
std::string_view target_of(std::string_view input) {
  const std::string_view line = input.substr(0, input.find_first_of("\r\n"));
  const std::size_t first = line.find(' ');
  if (first == std::string_view::npos) return input;
  const std::size_t second = line.find(' ', first + 1);
  return line.substr(first + 1, second == std::string_view::npos ? std::string_view::npos : second - first - 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  const std::optional<std::size_t> end = http::head_end(input);
  fuzz::Check(!end || (*end >= 2 && *end <= input.size()), "a head's end lies within the input");
  if (end) {
    const std::string_view head = input.substr(0, *end);
    fuzz::Check(head.back() == '\n', "a head ends with a line end");
    const std::optional<std::string_view> why = http::head_refusal(head);
    fuzz::Check(!why || !why->empty(), "a refusal says why");
  }
  const int oversized = http::oversized_head_status(input);
  fuzz::Check(oversized == 414 || oversized == 431, "an oversized head is 414 or 431");

  try {
    const serve::api_target parsed = serve::parse_target(target_of(input));
    fuzz::Check(clean(parsed.path), "an accepted path is UTF-8 without control characters");
    fuzz::Check(!has_parent_segment(parsed.path), "an accepted path has no \"..\" segment");
    for (const auto& [name, value] : parsed.params) {
      fuzz::Check(clean(name) && clean(value), "an accepted parameter is UTF-8 without control characters");
    }
    const auto duration = parsed.params.find("duration");
    if (duration != parsed.params.end()) {
      const std::optional<double> seconds = serve::parse_duration(duration->second);
      fuzz::Check(!seconds || (*seconds >= 0 && *seconds <= 86400), "a duration is within a day");
    }
  } catch (const serve::api_error& error) {
    fuzz::Check(error.status() == 400, "a refused target is a 400");
  }
  return 0;
}
