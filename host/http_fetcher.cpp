#include "host/http_fetcher.h"

#include <curl/curl.h>

#include <cstring>
#include <new>
#include <thread>
#include <utility>

#include "host/message_text.h"
#include "host/site_address.h"

namespace host {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// A server error is asked again after this pause, which gives a briefly overloaded server
// a moment without making a person wait noticeably.
constexpr milliseconds kRetryPause{250};

void initialise_curl_once() {
  static const CURLcode initialised = curl_global_init(CURL_GLOBAL_DEFAULT);
  if (initialised != CURLE_OK) throw download_error(std::string("cannot start libcurl: ") + curl_easy_strerror(initialised));
}

bool is_server_error(long status) { return status >= 500 && status <= 599; }

// The answers with which a server says that it is too busy for now.
bool is_busy(long status) { return status == 429 || status == 503; }

bool is_redirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool starts_with(std::string_view text, std::string_view start) { return text.substr(0, start.size()) == start; }

// Where a transfer's bytes go: into one buffer of the fetcher's own, so that the page
// reaches the caller's string in a single call at the end.
struct page_sink {
  std::string body;
  std::size_t limit = 0;
  bool too_large = false;
  download_observer* observer = nullptr;
};

std::size_t collect_body(char* data, std::size_t size, std::size_t count, void* sink_address) {
  auto& sink = *static_cast<page_sink*>(sink_address);
  const std::size_t bytes = size * count;
  if (bytes > sink.limit - sink.body.size()) {
    sink.too_large = true;
    return 0;  // anything but `bytes` makes libcurl abandon the transfer
  }
  sink.body.append(data, bytes);
  if (sink.observer != nullptr) sink.observer->page_received(sink.body.size());
  return bytes;
}

// What the answer's header lines showed, for messages about an answer that went wrong.
struct header_sink {
  std::size_t bytes = 0;
  std::size_t limit = 0;
  bool too_large = false;
  bool complete = false;     // the blank line after a final answer's header arrived
  long interim_status = 0;   // the last 1xx status line, if one came
};

std::size_t count_header(char* data, std::size_t size, std::size_t count, void* sink_address) {
  auto& sink = *static_cast<header_sink*>(sink_address);
  const std::string_view line(data, size * count);
  sink.bytes += line.size();
  if (sink.bytes > sink.limit) {
    sink.too_large = true;
    return 0;
  }
  if (starts_with(line, "HTTP/")) {
    sink.complete = false;
    const std::size_t space = line.find(' ');
    if (space != std::string_view::npos && line.size() > space + 3 && line[space + 1] == '1') {
      sink.interim_status = std::strtol(std::string(line.substr(space + 1, 3)).c_str(), nullptr, 10);
    }
  } else if (line == "\r\n" || line == "\n") {
    sink.complete = true;
  }
  return line.size();
}

std::string megabytes(std::size_t bytes) { return std::to_string(bytes / (1024 * 1024)) + " MB"; }
std::string kilobytes(std::size_t bytes) { return std::to_string(bytes / 1024) + " kB"; }

// Reports the end of a page on every way out of `fetch`.
class page_scope {
 public:
  page_scope(download_observer* observer, const std::string& address) : observer_(observer) {
    if (observer_ != nullptr) observer_->page_started(address);
  }
  ~page_scope() {
    if (observer_ != nullptr) observer_->page_finished();
  }
  page_scope(const page_scope&) = delete;
  page_scope& operator=(const page_scope&) = delete;

 private:
  download_observer* observer_;
};

// The address that a redirect from `from` to `location` leads to, when it may be followed:
// on the scheme, host and port of `home`, with no credentials to send along.
std::string checked_redirect(const std::string& from, const std::string& location, const web_origin& home) {
  const std::string redirected = shortened(from) + ": redirected to ";
  const followable_address target = followable(location);
  if (target.address.empty()) throw download_error(redirected + shortened(location) + ", which is " + target.problem);
  if (has_user_info(target.address)) {
    throw download_error(redirected + shortened(without_user_info(target.address)) +
                         " with a user name or password, which are not sent anywhere");
  }
  const web_origin there = *origin_of(target.address);
  const std::string shown = redirected + shortened(target.address);
  if (there.host != home.host) throw download_error(shown + ", off the site's host " + home.host);
  if (there.scheme != home.scheme) {
    throw download_error(shown + ", which changes the scheme from " + home.scheme + " to " + there.scheme);
  }
  if (there.port != home.port) {
    throw download_error(shown + ", which changes the port from " + home.port + " to " + there.port);
  }
  return target.address;
}

// The request headers that make a request conditional on the kept copy's validators.
class header_list {
 public:
  explicit header_list(const page_validators& known) {
    if (!known.etag.empty()) add("If-None-Match: " + known.etag);
    if (!known.last_modified.empty()) add("If-Modified-Since: " + known.last_modified);
  }
  ~header_list() { curl_slist_free_all(list_); }
  header_list(const header_list&) = delete;
  header_list& operator=(const header_list&) = delete;
  curl_slist* get() const noexcept { return list_; }

 private:
  void add(const std::string& line) {
    curl_slist* longer = curl_slist_append(list_, line.c_str());
    if (longer == nullptr) throw std::bad_alloc();
    list_ = longer;
  }
  curl_slist* list_ = nullptr;
};

// The value of the response header `name` of the latest request, empty when it had none.
std::string header_value(CURL* curl, const char* name) {
  curl_header* header = nullptr;
  if (curl_easy_header(curl, name, 0, CURLH_HEADER, -1, &header) != CURLHE_OK || header == nullptr) return {};
  return header->value;
}

}  // namespace

struct http_fetcher::easy_handle {
  CURL* curl = curl_easy_init();
  ~easy_handle() { curl_easy_cleanup(curl); }
};

struct http_fetcher::response {
  long status = 0;
  std::string body;
  std::string location;  // the absolute target of a redirect; empty otherwise
  page_validators validators;
  std::chrono::seconds retry_after{0};  // the server's Retry-After; 0 when it named none
};

// When the requests for a page must be done, and what set that time, for the message.
struct http_fetcher::deadline {
  steady_clock::time_point at;
  std::string allowance;  // "the 5 s allowed for a page"
};

http_fetcher::http_fetcher(http_limits limits, download_observer* observer)
    : limits_(std::move(limits)), observer_(observer), pacer_(limits_.pause_between_requests) {
  initialise_curl_once();
  handle_ = std::make_unique<easy_handle>();
  if (handle_->curl == nullptr) throw download_error("cannot start a libcurl transfer");
}

http_fetcher::~http_fetcher() = default;

http_fetcher::deadline http_fetcher::page_deadline() const {
  deadline page{steady_clock::now() + limits_.total_timeout,
                "the " + seconds_text(limits_.total_timeout) + " allowed for a page"};
  const std::optional<time_budget>& command = limits_.command_budget;
  if (command && command->deadline() < page.at) {
    return {command->deadline(), "the " + seconds_text(command->allowed()) + " allowed " + command->scope()};
  }
  return page;
}

std::optional<std::string> http_fetcher::fetch(const std::string& address, const std::string& user_agent) {
  fetched_page page = fetch_unless_unchanged(address, user_agent, {});
  if (page.what == fetched_page::state::missing) return std::nullopt;
  return std::move(page.body);
}

fetched_page http_fetcher::fetch_unless_unchanged(const std::string& address, const std::string& user_agent,
                                                  const page_validators& known) {
  const std::optional<web_origin> home = origin_of(address);
  if (!home) throw download_error(shortened(address) + ": not an http or https address");
  // The pause before the first request is the site's due, not part of the page's time.
  pacer_.wait_turn();
  const page_scope scope(observer_, address);
  const deadline cut = page_deadline();
  std::string current = address;
  for (std::size_t redirects = 0;; ++redirects) {
    response answer = request_with_retry(current, user_agent, known, cut);
    // Gone for good (410) is as missing as not found.
    if (answer.status == 404 || answer.status == 410) return {};
    if (answer.status == 304 && !known.empty()) {
      return {fetched_page::state::unchanged, {}, std::move(answer.validators)};
    }
    if (answer.status >= 200 && answer.status < 300) {
      return {fetched_page::state::fetched, std::move(answer.body), std::move(answer.validators)};
    }
    const std::string status = std::to_string(answer.status);
    if (!is_redirect(answer.status)) {
      throw download_error(shortened(current) + ": the server answered with HTTP status " + status);
    }
    if (answer.location.empty()) {
      throw download_error(shortened(current) + ": redirect (HTTP " + status + ") without a target");
    }
    if (redirects == limits_.max_redirects) {
      throw download_error(shortened(address) + ": more than " + std::to_string(limits_.max_redirects) + " redirects");
    }
    current = checked_redirect(current, answer.location, *home);
  }
}

http_fetcher::response http_fetcher::request_with_retry(const std::string& address, const std::string& user_agent,
                                                        const page_validators& known, const deadline& cut) {
  std::optional<long> first_error;
  for (;;) {
    response answer = request_once(address, user_agent, known, cut);
    const bool unwelcome = is_server_error(answer.status) || answer.status == 429;
    if (!unwelcome) return answer;
    if (is_busy(answer.status) && answer.retry_after.count() > 0) {
      if (steady_clock::now() + answer.retry_after >= cut.at) {
        throw site_busy_error(shortened(address) + ": the server is busy (HTTP " + std::to_string(answer.status) +
                                  ") and asks to wait " + seconds_text(answer.retry_after) + ", beyond " + cut.allowance,
                              answer.retry_after);
      }
      std::this_thread::sleep_for(answer.retry_after);
      continue;
    }
    if (first_error) {
      // 429 says the server is busy, not that it failed.
      const char* what = *first_error == 429 && answer.status == 429 ? ": the server is busy (HTTP " : ": server error (HTTP ";
      throw download_error(shortened(address) + what + std::to_string(*first_error) + ", then HTTP " +
                           std::to_string(answer.status) + " when asked again)");
    }
    first_error = answer.status;
    std::this_thread::sleep_for(kRetryPause);
  }
}

http_fetcher::response http_fetcher::request_once(const std::string& address, const std::string& user_agent,
                                                  const page_validators& known, const deadline& page_cut) {
  pacer_.wait_turn();
  deadline cut = page_cut;
  if (gate_ != nullptr) {
    const steady_clock::time_point gate_cut = gate_->before_request(address);
    if (gate_cut < cut.at) cut = {gate_cut, "the time that the caller allowed"};
  }
  const auto remaining = std::chrono::duration_cast<milliseconds>(cut.at - steady_clock::now());
  if (remaining.count() <= 0) throw download_error(shortened(address) + ": no whole answer within " + cut.allowance);
  CURL* curl = handle_->curl;
  curl_easy_reset(curl);
  page_sink sink;
  sink.limit = limits_.max_page_bytes;
  sink.observer = observer_;
  header_sink headers;
  headers.limit = limits_.max_header_bytes;
  char error[CURL_ERROR_SIZE] = "";
  curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
  curl_easy_setopt(curl, CURLOPT_USERAGENT, user_agent.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  // Redirects are followed here rather than by libcurl, which could not hold them to the
  // scheme, host and port.
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");  // every encoding this libcurl decodes
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits_.connect_timeout.count()));
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(remaining.count()));
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect_body);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, count_header);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &headers);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
  const header_list conditions(known);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, conditions.get());
  const CURLcode result = curl_easy_perform(curl);
  pacer_.request_done();
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, static_cast<curl_slist*>(nullptr));
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, static_cast<char*>(nullptr));
  const std::string failed = shortened(address) + ": ";
  if (sink.too_large) throw download_error(failed + "the page is larger than " + megabytes(sink.limit));
  // libcurl reports a single header line beyond its own limit as running out of memory.
  if (headers.too_large || (result == CURLE_OUT_OF_MEMORY && !headers.complete)) {
    throw download_error(failed + "the answer's header is larger than " + kilobytes(headers.limit));
  }
  if (result == CURLE_OPERATION_TIMEDOUT) {
    const bool connecting = starts_with(error, "Connection timed out") || starts_with(error, "Resolving timed out");
    if (connecting && limits_.connect_timeout < remaining) {
      throw download_error(failed + "could not connect within " + seconds_text(limits_.connect_timeout));
    }
    throw download_error(failed + "no whole answer within " + cut.allowance);
  }
  // An answer without a status line is what libcurl calls HTTP/0.9.
  if (result == CURLE_UNSUPPORTED_PROTOCOL || result == CURLE_WEIRD_SERVER_REPLY) {
    std::string after;
    if (headers.interim_status != 0) after = " after an interim HTTP " + std::to_string(headers.interim_status);
    throw download_error(failed + "the server's answer is not HTTP (no valid status line" + after + ")");
  }
  if (result != CURLE_OK) throw download_error(failed + (error[0] != '\0' ? error : curl_easy_strerror(result)));
  response answer;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
  char* location = nullptr;
  if (curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location != nullptr) {
    answer.location = location;
  } else {
    // A target that libcurl could not make absolute: kept as sent, for the message.
    answer.location = header_value(curl, "Location");
  }
  answer.validators.etag = header_value(curl, "ETag");
  answer.validators.last_modified = header_value(curl, "Last-Modified");
  curl_off_t retry_after = 0;
  if (curl_easy_getinfo(curl, CURLINFO_RETRY_AFTER, &retry_after) == CURLE_OK && retry_after > 0) {
    answer.retry_after = std::chrono::seconds(retry_after);
  }
  answer.body = std::move(sink.body);
  return answer;
}

}  // namespace host
