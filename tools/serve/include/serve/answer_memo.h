// Answers that the API server gave a moment ago, kept for a short time so that a client (or
// many) asking the same again gets them without a lookup: the lookups behind them read the
// same pages from the page cache anyway. Bounded in entries and bytes (keys, bodies and each
// entry's own share, so that long keys of small answers count as well); the least recently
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
  std::chrono::steady_clock::time_point until{};  // as find() gives it: when it goes
};

class answer_memo {
 public:
  using clock = std::chrono::steady_clock;

  // Keeps answers for `keep` (0: keeps nothing), at most `most_entries` of them and
  // `most_bytes` of keys and bodies.
  answer_memo(clock::duration keep, std::size_t most_entries, std::size_t most_bytes);

  // False when it keeps nothing: then there is no key worth making.
  [[nodiscard]] bool keeps() const { return keep_for_ > clock::duration::zero(); }
  [[nodiscard]] std::optional<memo_answer> find(const std::string& key);
  void keep(const std::string& key, const memo_answer& answer);
  // Keeps `found`, as find() gave it, under `key` as well, until the same time.
  void keep_also(const std::string& key, const memo_answer& found);

 private:
  struct entry {
    std::string key;
    memo_answer answer;
    clock::time_point until;
  };
  void keep_until(const std::string& key, const memo_answer& answer, clock::time_point until);
  void drop_least_recent();
  // The bytes that an entry is counted for: its key twice (the list's and the map's copies),
  // its body and its share of the containers.
  static std::size_t cost_of(const entry& kept);

  clock::duration keep_for_;
  std::size_t most_entries_;
  std::size_t most_bytes_;
  std::mutex mutex_;
  std::list<entry> recent_;  // most recently used first
  std::unordered_map<std::string, std::list<entry>::iterator> by_key_;
  std::size_t bytes_ = 0;
};

}  // namespace serve
