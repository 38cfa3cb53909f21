#include "site_server.h"

#include "self_signed_certificate.h"

#include <signal.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>
#include <utility>

namespace {

constexpr std::size_t kHugeBytes = std::size_t{80} * 1024 * 1024;
// Bodies that the server library must send as they are: it compresses every text/* body
// for clients that accept it, which would encode an encoded body twice and would make the
// 80 MB page cost seconds of compression.
constexpr char kUntouchedType[] = "application/octet-stream";
constexpr char kHtmlType[] = "text/html; charset=utf-8";

std::string gzip(const std::string& data) {
  z_stream stream{};
  constexpr int kGzipWindow = 15 + 16;  // 16 asks zlib for a gzip header and trailer
  if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, kGzipWindow, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflateInit2 failed");
  }
  std::string packed(deflateBound(&stream, static_cast<uLong>(data.size())), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(packed.data());
  stream.avail_out = static_cast<uInt>(packed.size());
  const int result = deflate(&stream, Z_FINISH);
  deflateEnd(&stream);
  if (result != Z_STREAM_END) throw std::runtime_error("deflate failed");
  packed.resize(stream.total_out);
  return packed;
}

// A text page as big as the limit and more: one lyric element of repeated lines.
const std::string& huge_page() {
  static const std::string page = [] {
    const std::string head = "<p class=\"text\">";
    const std::string line = "Tahle píseň nemá konce,<br />\n";
    std::string text = head;
    text.reserve(kHugeBytes);
    while (text.size() + line.size() < kHugeBytes) text += line;
    text.append(kHugeBytes - text.size(), ' ');
    return text;
  }();
  return page;
}

// Answers with `body` and its validators (an ETag only when `tag` is given), or with 304 and
// no body when the request names them.
void answer_with_validators(const httplib::Request& request, httplib::Response& response, const std::string& body,
                            const std::string& tag) {
  if (!tag.empty()) response.set_header("ETag", tag);
  response.set_header("Last-Modified", test_pages::kLastModified);
  const bool unchanged = request.has_header("If-None-Match")
                             ? !tag.empty() && request.get_header_value("If-None-Match") == tag
                             : request.get_header_value("If-Modified-Since") == test_pages::kLastModified;
  if (unchanged) {
    response.status = 304;
  } else {
    response.set_content(body, kHtmlType);
  }
}

std::unique_ptr<httplib::Server> make_server(const self_signed_certificate* tls) {
  if (tls == nullptr) return std::make_unique<httplib::Server>();
  return std::make_unique<httplib::SSLServer>(tls->certificate(), tls->key());
}

}  // namespace

site_server::site_server(const std::string& site_directory, const self_signed_certificate* tls)
    : site_(host::pages_from_site_directory(site_directory, "")), server_(make_server(tls)), tls_(tls != nullptr) {
  // A client that gives up on the huge page closes its end while the server still writes.
  ::signal(SIGPIPE, SIG_IGN);
  server_->Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
    std::size_t number = 0;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      number = requests_.size();
      requests_.push_back({request.target, request.get_header_value("User-Agent"),
                           request.get_header_value("Accept-Encoding"), request.get_header_value("If-None-Match"),
                           request.get_header_value("If-Modified-Since"), 0,
                           request.get_header_value("Authorization"), std::chrono::steady_clock::now()});
    }
    answer(request, response);
    const std::lock_guard<std::mutex> lock(mutex_);
    // The library sends 200 for a response whose status the handler left unset (-1).
    requests_[number].status = response.status == -1 ? 200 : response.status;
  });
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("the test server found no free port");
  listener_ = std::thread([this] { server_->listen_after_bind(); });
  while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

site_server::~site_server() {
  stopping_ = true;
  server_->stop();
  listener_.join();
}

std::string site_server::base() const {
  return (tls_ ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(port_);
}

std::vector<served_request> site_server::requests() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

std::size_t site_server::hits(const std::string& target) const {
  const std::vector<served_request> served = requests();
  return static_cast<std::size_t>(std::count_if(served.begin(), served.end(),
                                                [&](const served_request& request) { return request.target == target; }));
}

std::string site_server::page(const std::string& target) const {
  std::optional<std::string> found = site_(target);
  if (!found) throw std::runtime_error("the offline site has no page " + target);
  return std::move(*found);
}

void site_server::answer_busy(const std::string& target, int status, int retry_after_seconds, std::size_t times) {
  const std::lock_guard<std::mutex> lock(mutex_);
  busy_[target] = {status, retry_after_seconds, times};
}

// The planned busy answer for `target`, if one is left.
std::optional<site_server::busy_answer> site_server::take_busy_answer(const std::string& target) {
  const std::lock_guard<std::mutex> lock(mutex_);
  const auto planned = busy_.find(target);
  if (planned == busy_.end() || planned->second.times == 0) return std::nullopt;
  --planned->second.times;
  return planned->second;
}

void site_server::serve(const std::string& target, const std::string& content, std::chrono::milliseconds delay) {
  const std::lock_guard<std::mutex> lock(mutex_);
  made_up_[target] = made_up_page{content, delay};
}

void site_server::answer(const httplib::Request& request, httplib::Response& response) {
  const std::string& target = request.target;
  std::optional<made_up_page> made_up;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    const auto found = made_up_.find(target);
    if (found != made_up_.end()) made_up = found->second;
  }
  if (made_up) {
    const auto until = std::chrono::steady_clock::now() + made_up->delay;
    while (std::chrono::steady_clock::now() < until && !stopping_) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    response.set_content(made_up->content, kHtmlType);
    return;
  }
  using namespace test_pages;
  if (const std::optional<busy_answer> busy = take_busy_answer(target)) {
    response.status = busy->status;
    response.set_header("Retry-After", std::to_string(busy->retry_after_seconds));
    response.set_content("<h1>Příliš mnoho dotazů</h1>", kHtmlType);
  } else if (target == kRedirectSameHost) {
    response.set_redirect(kTextPage, 302);
  } else if (target == kRedirectOtherHost) {
    response.set_redirect("http://localhost:" + std::to_string(port_) + kTextPage, 302);
  } else if (target == kRedirectLoop) {
    response.set_redirect(kRedirectLoop, 301);
  } else if (target == kRedirectOtherPort) {
    response.set_redirect("http://127.0.0.1:" + std::to_string(port_ == 65535 ? 1 : port_ + 1) + kTextPage, 302);
  } else if (target == kRedirectOtherScheme) {
    response.set_redirect("https://127.0.0.1:" + std::to_string(port_) + kTextPage, 302);
  } else if (target == kRedirectWithUser) {
    response.set_redirect("http://user:secret@127.0.0.1:" + std::to_string(port_) + kTextPage, 302);
  } else if (target == kRedirectBadPort) {
    response.set_redirect("http://127.0.0.1:99999/texty-pisni/x", 302);
  } else if (target == kRedirectWithSpace) {
    response.set_redirect("http://127.0.0.1:" + std::to_string(port_) + "/texty-pisni/with space", 302);
  } else if (target == kSpacedPage) {
    response.set_content(page(kTextPage), kHtmlType);
  } else if (target == kGzip) {
    response.set_header("Content-Encoding", "gzip");
    response.set_content(gzip(page(kKaraokePage)), kUntouchedType);
  } else if (target == kSlow) {
    for (int waited = 0; waited < 100 && !stopping_; ++waited) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    response.set_content(page(kTextPage), kHtmlType);
  } else if (target == kUnavailable || (target == kFlaky && hits(kFlaky) == 1)) {
    response.status = 503;
    response.set_content("<h1>Služba není dostupná</h1>", kHtmlType);
  } else if (target == kFlaky) {
    response.set_content(page(kTextPage), kHtmlType);
  } else if (target == kWithNul) {
    std::string text = page(kTextPage);
    text.insert(text.find("</p>") + 4, 1, '\0');
    response.set_content(text, kUntouchedType);
  } else if (target == kHuge) {
    response.set_content_provider(kHugeBytes, kUntouchedType,
                                  [](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                    return sink.write(huge_page().data() + offset, std::min<std::size_t>(length, 1 << 20));
                                  });
  } else if (target == kLastModifiedOnly) {
    answer_with_validators(request, response, page(kTextPage), "");
  } else if (target == kNewTagEachTime) {
    response.set_header("ETag", "\"" + std::to_string(hits(kNewTagEachTime)) + "\"");
    response.set_content(page(kTextPage), kHtmlType);
  } else if (const std::optional<std::string> body = site_(target)) {
    answer_with_validators(request, response, *body, "\"" + std::to_string(std::hash<std::string>{}(*body)) + "\"");
  } else if (target.rfind("/search?q=", 0) == 0 && answers_every_search_) {
    response.set_content(page(kNothingFoundSearch), kHtmlType);
  } else {
    response.status = 404;
    response.set_content("<h1>Stránka nenalezena</h1>", kHtmlType);
  }
}
