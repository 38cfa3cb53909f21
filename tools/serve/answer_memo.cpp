#include "serve/answer_memo.h"

namespace serve {

answer_memo::answer_memo(clock::duration keep, std::size_t most_entries, std::size_t most_bytes)
    : keep_for_(keep), most_entries_(most_entries), most_bytes_(most_bytes) {}

std::optional<memo_answer> answer_memo::find(const std::string& key) {
  if (keep_for_ <= clock::duration::zero()) return std::nullopt;
  const std::lock_guard<std::mutex> lock(mutex_);
  const auto found = by_key_.find(key);
  if (found == by_key_.end()) return std::nullopt;
  if (found->second->until <= clock::now()) {
    bytes_ -= found->second->answer.body.size();
    recent_.erase(found->second);
    by_key_.erase(found);
    return std::nullopt;
  }
  recent_.splice(recent_.begin(), recent_, found->second);
  return found->second->answer;
}

void answer_memo::keep(const std::string& key, const memo_answer& answer) {
  if (keep_for_ <= clock::duration::zero() || answer.body.size() > most_bytes_) return;
  const std::lock_guard<std::mutex> lock(mutex_);
  const auto found = by_key_.find(key);
  if (found != by_key_.end()) {
    bytes_ -= found->second->answer.body.size();
    recent_.erase(found->second);
    by_key_.erase(found);
  }
  recent_.push_front({key, answer, clock::now() + keep_for_});
  by_key_.emplace(key, recent_.begin());
  bytes_ += answer.body.size();
  while (by_key_.size() > most_entries_ || bytes_ > most_bytes_) drop_least_recent();
}

void answer_memo::drop_least_recent() {
  const entry& last = recent_.back();
  bytes_ -= last.answer.body.size();
  by_key_.erase(last.key);
  recent_.pop_back();
}

}  // namespace serve
