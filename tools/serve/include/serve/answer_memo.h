// Answers that the API server gave a moment ago, kept for a short time so that a client (or
// many) asking the same again gets them without a lookup: the lookups behind them read the
// same pages from the page cache anyway. Bounded in entries and bytes; the least recently
// used go first.
#pragma once

#include <chrono>
#include <cstddef>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace serve {

struct memo_answer {
  int status = 0;
  std::string body;
};

class answer_memo {
 public:
  using clock = std::chrono::steady_clock;

  // Keeps answers for `keep` (0: keeps nothing), at most `most_entries` of them and
  // `most_bytes` of bodies.
  answer_memo(clock::duration keep, std::size_t most_entries, std::size_t most_bytes);

  [[nodiscard]] std::optional<memo_answer> find(const std::string& key);
  void keep(const std::string& key, const memo_answer& answer);

 private:
  struct entry {
    std::string key;
    memo_answer answer;
    clock::time_point until;
  };
  void drop_least_recent();

  clock::duration keep_for_;
  std::size_t most_entries_;
  std::size_t most_bytes_;
  std::mutex mutex_;
  std::list<entry> recent_;  // most recently used first
  std::unordered_map<std::string, std::list<entry>::iterator> by_key_;
  std::size_t bytes_ = 0;
};

}  // namespace serve
