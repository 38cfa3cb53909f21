/*
 * Keeps recent answers under one mutex. A list ordered by last use holds the entries, and a hash
 * map points from each key to its list node, so lookup, moving an entry to the front and evicting
 * from the back each take constant time. bytes_ holds the sum of cost_of over all entries, so each
 * removal subtracts the cost before erasing the node.
 */
#include "serve/answer_memo.h"

namespace serve {
namespace {

// What one entry holds beyond its key and body: its list node, its map node and the map's
// copy of the key's header; an estimate, so that many small answers are counted too.
constexpr std::size_t kEntryOverhead = 160;

}  // namespace

answer_memo::answer_memo(clock::duration keep, std::size_t most_entries, std::size_t most_bytes)
    : keep_for_(keep), most_entries_(most_entries), most_bytes_(most_bytes) {}

std::optional<memo_answer> answer_memo::find(const std::string& key) {
  // A memo built to keep nothing answers without taking the lock.
  if (keep_for_ <= clock::duration::zero()) return std::nullopt;
  const std::lock_guard<std::mutex> lock(mutex_);
  const auto found = by_key_.find(key);
  if (found == by_key_.end()) return std::nullopt;
  // An expired entry is dropped only when it is looked up or evicted; nothing else sweeps it.
  if (found->second->until <= clock::now()) {
    bytes_ -= cost_of(*found->second);
    recent_.erase(found->second);
    by_key_.erase(found);
    return std::nullopt;
  }
  // splice moves the node to the front without invalidating the iterator that the map holds.
  recent_.splice(recent_.begin(), recent_, found->second);
  memo_answer kept = found->second->answer;
  kept.until = found->second->until;
  return kept;
}

void answer_memo::keep(const std::string& key, const memo_answer& answer) {
  keep_until(key, answer, clock::now() + keep_for_);
}

void answer_memo::keep_also(const std::string& key, const memo_answer& found) { keep_until(key, found, found.until); }

void answer_memo::keep_until(const std::string& key, const memo_answer& answer, clock::time_point until) {
  const std::size_t cost = 2 * key.size() + answer.body.size() + kEntryOverhead;
  // Checked before locking: an answer costing more than the whole byte bound would evict
  // everything and still not fit.
  if (keep_for_ <= clock::duration::zero() || cost > most_bytes_ || until <= clock::now()) return;
  const std::lock_guard<std::mutex> lock(mutex_);
  const auto found = by_key_.find(key);
  if (found != by_key_.end()) {
    bytes_ -= cost_of(*found->second);
    recent_.erase(found->second);
    by_key_.erase(found);
  }
  // The stored answer's own until is left empty; find() fills it in from the entry.
  recent_.push_front({key, {answer.status, answer.body, {}}, until});
  by_key_.emplace(key, recent_.begin());
  bytes_ += cost;
  while (by_key_.size() > most_entries_ || bytes_ > most_bytes_) drop_least_recent();
}

std::size_t answer_memo::cost_of(const entry& kept) {
  return 2 * kept.key.size() + kept.answer.body.size() + kEntryOverhead;
}

void answer_memo::drop_least_recent() {
  const entry& last = recent_.back();
  bytes_ -= cost_of(last);
  by_key_.erase(last.key);
  recent_.pop_back();
}

}  // namespace serve
