// A web server on 127.0.0.1 for the tool's tests: it serves the bundled offline site at the
// site's own paths, as a mirror would, and a few pages that misbehave in the ways a real
// server or network can. It listens on a free port from construction to destruction.
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host/site_directory.h"

// The misbehaving pages, by path. Text pages lie under /texty-pisni/ and karaoke pages
// under /karaoke/, since the component tells the kinds apart by the address.
namespace test_pages {
inline constexpr char kRedirectSameHost[] = "/texty-pisni/redirect-same-host";      // -> the text page below
inline constexpr char kRedirectOtherHost[] = "/texty-pisni/redirect-other-host";    // -> the same page on "localhost"
inline constexpr char kRedirectLoop[] = "/texty-pisni/redirect-loop";              // -> itself, forever
inline constexpr char kRedirectOtherPort[] = "/texty-pisni/redirect-other-port";    // -> the text page on another port
inline constexpr char kRedirectOtherScheme[] = "/texty-pisni/redirect-other-scheme";  // -> the text page over https
inline constexpr char kRedirectWithUser[] = "/texty-pisni/redirect-with-user";      // -> user:secret@ this server
inline constexpr char kRedirectBadPort[] = "/texty-pisni/redirect-bad-port";        // -> port 99999
inline constexpr char kRedirectWithSpace[] = "/texty-pisni/redirect-with-space";    // -> a target with a raw space
inline constexpr char kSpacedPage[] = "/texty-pisni/with%20space";                   // where that one arrives
inline constexpr char kGzip[] = "/karaoke/gzip";                                    // the karaoke page below, gzip-encoded
inline constexpr char kSlow[] = "/texty-pisni/slow";                                // answers after 5 s
inline constexpr char kUnavailable[] = "/texty-pisni/unavailable";                  // always 503
inline constexpr char kFlaky[] = "/texty-pisni/flaky";                              // 503 once, then the text page
inline constexpr char kWithNul[] = "/texty-pisni/with-nul";                         // a NUL byte after the lyric
inline constexpr char kHuge[] = "/texty-pisni/huge";                                // 80 MB
inline constexpr char kLastModifiedOnly[] = "/texty-pisni/last-modified-only";      // the text page, no ETag
inline constexpr char kNewTagEachTime[] = "/texty-pisni/new-tag-each-time";         // ETag "1", "2", ..., never 304
// The pages of the site carry an ETag and a Last-Modified, and are answered with 304 and no
// body when a request names them (If-None-Match, or If-Modified-Since alone); the
// misbehaving pages carry neither unless said above.
inline constexpr char kLastModified[] = "Thu, 10 Dec 2026 08:00:00 GMT";
// The real pages that the misbehaving ones stand for.
inline constexpr char kTextPage[] = "/texty-pisni/milena-reznickova-pod-lipou";
inline constexpr char kKaraokePage[] = "/karaoke/milena-reznickova-pod-lipou";
// A search page of the site that lists no artist.
inline constexpr char kNothingFoundSearch[] = "/search?q=Ond%C5%99ej+%C5%BDlut%C3%BD";
}  // namespace test_pages

struct served_request {
  std::string target;  // path and query as sent
  std::string user_agent;
  std::string accept_encoding;
  std::string if_none_match;
  std::string if_modified_since;
  int status = 0;  // as answered
  std::string authorization;
  std::chrono::steady_clock::time_point at;  // arrival
};

class self_signed_certificate;

class site_server {
 public:
  // Plain HTTP; with `tls`, HTTPS with that certificate (which must outlive the server).
  explicit site_server(const std::string& site_directory, const self_signed_certificate* tls = nullptr);
  ~site_server();
  site_server(const site_server&) = delete;
  site_server& operator=(const site_server&) = delete;

  int port() const noexcept { return port_; }
  // "http://127.0.0.1:PORT", or https for a TLS server
  std::string base() const;
  std::vector<served_request> requests() const;
  // How many requests asked for `target`.
  std::size_t hits(const std::string& target) const;
  // Answers the next `times` requests for `target` with `status` (429 or 503, a server too
  // busy for now) and a Retry-After of `retry_after_seconds`, instead of the page.
  void answer_busy(const std::string& target, int status, int retry_after_seconds, std::size_t times);

  // From now on, answers a search that the offline site does not list as the site itself
  // does, with its search page that lists no artist, instead of 404.
  void answer_every_search() { answers_every_search_ = true; }

  // Serves `content` at `target` (path and query, as the tool sends it) from now on, after
  // `delay`: pages made up by a test.
  void serve(const std::string& target, const std::string& content,
             std::chrono::milliseconds delay = std::chrono::milliseconds(0));

 private:
  void answer(const httplib::Request& request, httplib::Response& response);
  std::string page(const std::string& target) const;

  struct made_up_page {
    std::string content;
    std::chrono::milliseconds delay;
  };

  host::page_source site_;  // the offline site's pages, by target
  std::map<std::string, made_up_page> made_up_;
  std::unique_ptr<httplib::Server> server_;
  bool tls_ = false;
  std::atomic<bool> answers_every_search_{false};
  int port_ = -1;
  std::thread listener_;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::vector<served_request> requests_;
  struct busy_answer {
    int status;
    int retry_after_seconds;
    std::size_t times;
  };
  std::map<std::string, busy_answer> busy_;
  std::optional<busy_answer> take_busy_answer(const std::string& target);
};
