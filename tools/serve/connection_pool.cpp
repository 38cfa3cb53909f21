/*
 * Runs a fixed set of worker threads that take jobs from a queue. enqueue admits a job only while
 * running plus queued jobs stay below most_connections. Otherwise it runs the job at once on the
 * caller's thread with a thread-local flag set, which refusing() reports so the job can turn the
 * connection away.
 */
#include "serve/connection_pool.h"

namespace serve {
namespace {

thread_local bool t_refusing = false;

}  // namespace

connection_pool::connection_pool(std::size_t threads, std::size_t most_connections)
    : most_connections_(most_connections) {
  threads_.reserve(threads);
  for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
}

connection_pool::~connection_pool() { shutdown(); }

void connection_pool::enqueue(std::function<void()> job) {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    if (serving_ + waiting_.size() < most_connections_) {
      waiting_.push_back(std::move(job));
      lock.unlock();
      ready_.notify_one();
      return;
    }
  }
  // api_server::process_and_close_socket reads this flag through refusing() and sends a 503
  // instead of serving the connection.
  t_refusing = true;
  job();
  t_refusing = false;
}

void connection_pool::shutdown() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  ready_.notify_all();
  for (std::thread& thread : threads_) {
    if (thread.joinable()) thread.join();
  }
}

bool connection_pool::others_waiting() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return !waiting_.empty();
}

bool connection_pool::refusing() noexcept { return t_refusing; }

void connection_pool::work() {
  while (true) {
    std::function<void()> job;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      ready_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
      // When stopping, workers still drain the queued jobs; each worker returns only once the
      // queue is empty.
      if (waiting_.empty()) return;
      job = std::move(waiting_.front());
      waiting_.pop_front();
      ++serving_;
    }
    job();
    const std::lock_guard<std::mutex> lock(mutex_);
    --serving_;
  }
}

}  // namespace serve
