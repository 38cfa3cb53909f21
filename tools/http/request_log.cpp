#include "http/request_log.h"

#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <thread>

namespace http {

std::string escaped_for_log(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F && c != '\\' && c != '"') {
      out += c;
    } else {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    }
  }
  return out;
}

// Shared by the log and its writer thread, so that a writer left behind at exit still has it.
struct request_log::queue {
  int to = -1;
  std::size_t most_waiting = 0;
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<std::string> waiting;
  std::size_t dropped = 0;
  bool writing = false;  // the writer holds lines taken from `waiting`
  bool ending = false;

  void write_out(const std::string& text) const {
    std::size_t done = 0;
    while (done < text.size()) {
      const ssize_t count = ::write(to, text.data() + done, text.size() - done);
      if (count < 0 && errno == EINTR) continue;
      if (count <= 0) return;  // the output is gone: the line is lost, as it would be anyway
      done += static_cast<std::size_t>(count);
    }
  }

  void run() {
    std::unique_lock<std::mutex> lock(mutex);
    while (true) {
      changed.wait(lock, [this] { return ending || !waiting.empty(); });
      if (waiting.empty()) return;
      std::string batch;
      while (!waiting.empty()) {
        batch += waiting.front();
        waiting.pop_front();
      }
      writing = true;
      lock.unlock();
      write_out(batch);
      lock.lock();
      writing = false;
      if (dropped != 0) {
        // The output took lines again: how many it missed, so that a reader knows of the gap.
        const std::string note =
            "melodara: " + std::to_string(dropped) + " log lines dropped while the log's output was not taking them\n";
        dropped = 0;
        lock.unlock();
        write_out(note);
        lock.lock();
      }
      changed.notify_all();
    }
  }

  void push(std::string line) {
    {
      const std::lock_guard<std::mutex> lock(mutex);
      if (waiting.size() >= most_waiting) {
        ++dropped;
        return;
      }
      waiting.push_back(std::move(line));
    }
    changed.notify_all();
  }
};

request_log::request_log(int to, std::size_t most_waiting) : queue_(std::make_shared<queue>()) {
  queue_->to = to;
  queue_->most_waiting = most_waiting;
  std::thread([kept = queue_] { kept->run(); }).detach();
}

request_log::~request_log() {
  std::unique_lock<std::mutex> lock(queue_->mutex);
  queue_->ending = true;
  queue_->changed.notify_all();
  queue_->changed.wait_for(lock, std::chrono::seconds(1),
                           [this] { return queue_->waiting.empty() && !queue_->writing; });
}

void request_log::drain(std::chrono::milliseconds most) {
  std::unique_lock<std::mutex> lock(queue_->mutex);
  queue_->changed.wait_for(lock, most, [this] { return queue_->waiting.empty() && !queue_->writing; });
}

void request_log::write(std::string_view client, std::string_view method, std::string_view target, int status,
                        std::size_t body_bytes, std::chrono::steady_clock::duration took) {
  const double milliseconds = std::chrono::duration<double, std::milli>(took).count();
  char tail[96];
  std::snprintf(tail, sizeof(tail), "\" %d %zu B %.1f ms\n", status, body_bytes, milliseconds);
  queue_->push(escaped_for_log(client) + " \"" + escaped_for_log(method) + " " + escaped_for_log(target) + tail);
}

void request_log::say(std::string line) { queue_->push(std::move(line)); }

}  // namespace http
