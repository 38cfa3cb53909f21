// Fetching one page over HTTP or HTTPS, with the limits that keep a lookup from hanging or
// filling memory: timeouts, a bounded number of redirects that stay on the page's own host,
// one retry after a server error, and a cap on the page size; and with the manners that keep
// it from burdening the site: a pause between requests, and the wait that a busy server asks
// for with Retry-After.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "host/page_limits.h"
#include "host/request_gate.h"
#include "host/time_budget.h"
#include "host/request_pacer.h"

namespace host {

struct http_limits {
  // Time allowed for opening the connection, and for the whole page: every request that
  // it takes, redirects and the retry included.
  std::chrono::milliseconds connect_timeout{10'000};
  std::chrono::milliseconds total_timeout{30'000};
  // The time left to the whole command, when it has a limit: no request runs past it.
  std::optional<time_budget> command_budget;
  std::size_t max_redirects = 5;
  // A page beyond this many bytes (as received, after decompression) is abandoned.
  std::size_t max_page_bytes = kMaxPageBytes;
  // An answer whose header lines add up to more is abandoned (libcurl itself refuses a
  // single line of more than 100 kB).
  std::size_t max_header_bytes = std::size_t{100} * 1024;
  // The least time between the end of one request and the start of the next.
  std::chrono::milliseconds pause_between_requests{0};
};

// A page that could not be had. The message names the address and the cause, in one line:
// "http://127.0.0.1:8080/x: Failed to connect to 127.0.0.1 port 8080 ...: Couldn't connect".
class download_error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The server is too busy for now (429 or 503) and asks to be asked again after
// `retry_after`, later than the page or the caller allows: a busy site, not a failing one.
class site_busy_error : public download_error {
 public:
  site_busy_error(const std::string& message, std::chrono::seconds retry_after)
      : download_error(message), retry_after_(retry_after) {}
  std::chrono::seconds retry_after() const noexcept { return retry_after_; }

 private:
  std::chrono::seconds retry_after_;
};

// What a server said about a page that lets a kept copy of it be checked later with a
// conditional request instead of fetched again: the headers as sent, empty when absent.
struct page_validators {
  std::string etag;
  std::string last_modified;

  [[nodiscard]] bool empty() const noexcept { return etag.empty() && last_modified.empty(); }
};

// The outcome of a fetch that may be conditional.
struct fetched_page {
  enum class state { fetched, missing, unchanged };
  state what = state::missing;
  std::string body;             // for `fetched`
  page_validators validators;   // as the final answer (200 or 304) carried them
};

// Told about each page while it arrives, to show a person that something is happening.
// Its calls come from inside the transfer, so they must not raise.
class download_observer {
 public:
  virtual void page_started(const std::string& address) = 0;
  // `bytes` is the count received so far for the page.
  virtual void page_received(std::size_t bytes) = 0;
  // Called once per started page, whether it arrived or failed.
  virtual void page_finished() = 0;

 protected:
  ~download_observer() = default;
};

class http_fetcher {
 public:
  // `observer` may be null; when given it must outlive the fetcher.
  explicit http_fetcher(http_limits limits, download_observer* observer = nullptr);
  ~http_fetcher();
  http_fetcher(const http_fetcher&) = delete;
  http_fetcher& operator=(const http_fetcher&) = delete;

  // The body of the page at `address` (an http or https address), fetched with `user_agent`,
  // decompressed when the server compressed it; nothing when the server answers 404.
  // A redirect is followed only to the same scheme, host and port, and never to an address
  // with a user name or password in it. A 429 or 503 answer with a Retry-After is asked
  // again after the wait it names, as long as the wait ends within the page's time and the
  // command's; any other 5xx answer, and a 429 without Retry-After, is asked again once.
  // Raises download_error for every other failure, with a message that names the address
  // and says what went wrong ("no whole answer within the 5 s allowed for a page").
  [[nodiscard]] std::optional<std::string> fetch(const std::string& address, const std::string& user_agent);

  // As `fetch`, asking the server to answer 304 (`unchanged`, no body) when the page still
  // matches `known`, the validators of a copy kept from an earlier fetch. With no validators
  // known the request is a plain one, and a 304 is an error.
  [[nodiscard]] fetched_page fetch_unless_unchanged(const std::string& address, const std::string& user_agent,
                                                    const page_validators& known);

  // The time left to the whole command from now on: a command made of many lookups (a walk
  // over a music library) gives each lookup the whole limit again.
  void set_command_budget(const time_budget& budget) { limits_.command_budget = budget; }

  // Asks `gate` (null: none) before every request from now on; it must outlive its use.
  void set_gate(request_gate* gate) noexcept { gate_ = gate; }

 private:
  struct easy_handle;
  struct response;
  struct deadline;
  response request_once(const std::string& address, const std::string& user_agent, const page_validators& known,
                        const deadline& cut);
  response request_with_retry(const std::string& address, const std::string& user_agent, const page_validators& known,
                              const deadline& cut);
  // The nearer of the page's own deadline, starting now, and the command's.
  deadline page_deadline() const;

  http_limits limits_;
  download_observer* observer_;
  request_pacer pacer_;
  request_gate* gate_ = nullptr;
  // One handle for every page, so that consecutive pages reuse the connection.
  std::unique_ptr<easy_handle> handle_;
};

}  // namespace host
