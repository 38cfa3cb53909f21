// The API server's workers: a fixed number of threads, each serving one connection at a time,
// and a bound on the connections held at once, served or waiting. A connection past the bound
// is not queued: its job runs at once on the accepting thread, marked as refused, to answer
// 503 and close.
#pragma once

#include <httplib.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace serve {

class connection_pool : public httplib::TaskQueue {
 public:
  connection_pool(std::size_t threads, std::size_t most_connections);
  ~connection_pool() override;
  connection_pool(const connection_pool&) = delete;
  connection_pool& operator=(const connection_pool&) = delete;

  void enqueue(std::function<void()> job) override;
  // Serves the connections already accepted, then ends the threads.
  void shutdown() override;

  // True while connections wait for a worker: a worker then ends its connection after the
  // current request instead of keeping it open for more.
  [[nodiscard]] bool others_waiting() const;

  // True inside a job that runs as a refusal.
  [[nodiscard]] static bool refusing() noexcept;

 private:
  void work();

  std::size_t most_connections_;
  mutable std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> waiting_;
  std::size_t serving_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace serve
